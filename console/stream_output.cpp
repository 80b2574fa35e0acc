#include "console/stream_output.h"

#include <unistd.h>

#include "screen/glyph_encoding.h"
#include "screen/sequences.h"
#include "console/terminal.h"

namespace {

// What the far end (a PC-ANSI console) draws for a cell's glyph: the byte
// itself, or for a byte it would act on instead (a zero, TAB, BS...), the
// nearest ASCII character, so that what follows stays in its place.
char streamGlyph(uint8_t ch) {
    return pcControlByte(ch) ? asciiGlyph(ch) : static_cast<char>(ch);
}

// Stream output is written out at the latest when this much is pending.
constexpr size_t STREAM_CHUNK = 1 << 16;

class StreamOutput : public ScreenOutput {
public:
    explicit StreamOutput(StreamWriter write) : write_(write) {
        for (std::string* s : {&pending_, &writing_, &windowBytes_}) s->reserve(OUTPUT_BUFFER_RESERVE);
    }

    void streamWritten(const char* text, size_t count) override {
        forEachStreamPiece(text, count, [this](const char* bytes, size_t n) { emit(bytes, n); });
    }

    bool followsWindows() const override { return true; }

    void windowChanged(const Frame& before, const ScreenModel& after) override {
        windowChangeBytes(windowBytes_, before, after.frame(), after.streamAttr());
        // A BEL written in a window sounds and draws nothing.
        for (; bellsSent_ < after.bellCount(); ++bellsSent_) windowBytes_ += '\a';
        emit(windowBytes_.data(), windowBytes_.size());
    }

    void flush(const ScreenModel&) override { writeOut(); }

private:
    void emit(const char* bytes, size_t count) {
        pending_.append(bytes, count);
        if (pending_.size() >= STREAM_CHUNK) writeOut();
    }

    void writeOut() {
        if (pending_.empty()) return;
        // Taken out of pending first: a failed write ends the process, whose
        // exit processing flushes again.
        writing_.swap(pending_);
        write_(writing_.data(), writing_.size());
        writing_.clear();
    }

    StreamWriter write_;

    // Kept from one flush to the next, so that reading needs no free store
    // once they have grown: bytes pending, being written, and a window
    // operation's bytes.
    std::string pending_, writing_, windowBytes_;
    int bellsSent_ = 0;
};

}  // namespace

void windowChangeBytes(std::string& target, const Frame& before, const Frame& after, uint8_t streamAttr) {
    target.clear();
    Out out(target);
    int row = before.cursorRow, col = before.cursorCol;  // where the far console stands
    uint8_t attr = streamAttr;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int k = 0; k < SCREEN_COLS; ++k) {
            const Cell& cell = after.at(r, k);
            if (cell == before.at(r, k)) continue;
            // A glyph in the last cell would scroll the far console.
            if (r == SCREEN_ROWS - 1 && k == SCREEN_COLS - 1) continue;
            if (r != row || k != col) appendMove(out, r, k);
            if (cell.attr != attr) {
                appendStreamSgr(out, cell.attr);
                attr = cell.attr;
            }
            out.put(streamGlyph(cell.ch));
            row = r;
            col = k + 1;
            if (col == SCREEN_COLS) {  // the glyph in column 80 wraps at once
                col = 0;
                ++row;
            }
        }
    }
    if (attr != streamAttr) appendStreamSgr(out, streamAttr);
    if (row != after.cursorRow || col != after.cursorCol) appendMove(out, after.cursorRow, after.cursorCol);
}

std::unique_ptr<ScreenOutput> makeStreamOutput(StreamWriter write) {
    return std::make_unique<StreamOutput>(write);
}

std::unique_ptr<ScreenOutput> makeStdoutStream() {
    return makeStreamOutput(
        [](const char* bytes, size_t count) { terminal::writeAll(STDOUT_FILENO, bytes, count); });
}
