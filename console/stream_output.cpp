#include "console/stream_output.h"

#include <unistd.h>

#include "screen/glyph_encoding.h"
#include "screen/sequences.h"

namespace {

// What the far end (a PC-ANSI console) draws for a cell's glyph: the byte
// itself, or for a byte it would act on instead (a zero, TAB, BS...), the
// nearest ASCII character, so that what follows stays in its place.
char streamGlyph(uint8_t ch) {
    return pcControlByte(ch) ? asciiGlyph(ch) : static_cast<char>(ch);
}

class StreamOutput : public ScreenOutput {
public:
    StreamOutput(Sink& sink, size_t chunk, StreamFarEnd farEnd) : sink_(sink), chunk_(chunk), farEnd_(farEnd) {
        for (std::string* s : {&pending_, &writing_, &windowBytes_}) s->reserve(OUTPUT_BUFFER_RESERVE);
    }

    // The text between line feeds, and CR LF for each; for a caller, the
    // cursor home after each clear.
    void streamWritten(const char* text, size_t count) override {
        size_t start = 0;
        for (size_t i = 0; i < count; ++i) {
            const bool clear = farEnd_ == StreamFarEnd::caller && endsClear(text, i);
            if (text[i] != '\n' && !clear) continue;
            emit(text + start, i + (clear ? 1 : 0) - start);
            emit(clear ? "\x1b[H" : "\r\n", clear ? 3 : 2);
            start = i + 1;
        }
        emit(text + start, count - start);
    }

    void forget() override { repaint_ = farEnd_ == StreamFarEnd::caller; }

    bool followsWindows() const override { return true; }

    void windowChanged(const Frame& before, const ScreenModel& after) override {
        windowChangeBytes(windowBytes_, before, after.frame(), after.streamAttr());
        // A BEL written in a window sounds and draws nothing.
        for (; bellsSent_ < after.bellCount(); ++bellsSent_) windowBytes_ += '\a';
        emit(windowBytes_.data(), windowBytes_.size());
    }

    Delivered flush(const ScreenModel& model) override {
        if (repaint_) repaintInto(model);
        return writeOut();
    }

private:
    // ESC [ 2 J ends at text[i].
    static bool endsClear(const char* text, size_t i) {
        return i >= 3 && text[i] == 'J' && text[i - 1] == '2' && text[i - 2] == '[' && text[i - 3] == '\x1b';
    }

    // The far screen is not known: what waits is replaced by the whole model
    // drawn on a cleared screen, unless it clears the screen itself.
    void repaintInto(const ScreenModel& model) {
        repaint_ = false;
        if (pending_.find("\x1b[2J") != std::string::npos) return;
        // A cleared PC screen: blanks in light grey on black, the cursor home.
        static const Frame blank = ScreenModel().frame();
        windowChangeBytes(windowBytes_, blank, model.frame(), model.streamAttr());
        pending_ = "\x1b[0m\x1b[2J\x1b[H";
        {
            Out out(pending_);
            appendStreamSgr(out, model.streamAttr());  // the colours windowChangeBytes starts from
        }
        pending_ += windowBytes_;
    }

    void emit(const char* bytes, size_t count) {
        pending_.append(bytes, count);
        if (pending_.size() >= chunk_) failed_ = writeOut();
    }

    // A failure met while the stream was written between flushes is the next flush's answer.
    Delivered writeOut() {
        const Delivered earlier = failed_;
        failed_ = Delivered::all;
        if (pending_.empty()) return earlier;
        writing_.swap(pending_);
        const Delivered d = sink_.write(writing_.data(), writing_.size());
        writing_.clear();
        return earlier != Delivered::all ? earlier : d;
    }

    Sink& sink_;
    size_t chunk_;
    StreamFarEnd farEnd_;
    bool repaint_ = false;
    Delivered failed_ = Delivered::all;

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

std::unique_ptr<ScreenOutput> makeStreamOutput(Sink& sink, size_t chunk, StreamFarEnd farEnd) {
    return std::make_unique<StreamOutput>(sink, chunk, farEnd);
}
