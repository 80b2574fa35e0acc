#include "console/painted_output.h"

#include <unistd.h>

#include <cstring>

#include "console/terminal.h"

void PaintState::paint(std::string& bytes, const ScreenModel& model, const PaintOptions& options) {
    const Frame& next = model.frame();
    const RowWrites& writes = model.rowWrites();
    RowMask written = 0;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        if (writes[static_cast<size_t>(r)] != paintedWrites_[static_cast<size_t>(r)])
            written |= RowMask{1} << r;
    paintFrameInto(bytes, havePainted_ ? &painted_ : nullptr, next, options, written, &colors_);
    if (model.bellCount() != bellsSent_) {
        bellsSent_ = model.bellCount();
        bytes += '\a';
    }
    // Only the rows written since are copied: the rest are as painted.
    if (!havePainted_) written = ALL_ROWS;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        if (written & (RowMask{1} << r))
            std::memcpy(&painted_.at(r, 0), &next.at(r, 0), SCREEN_COLS * sizeof(Cell));
    painted_.cursorRow = next.cursorRow;
    painted_.cursorCol = next.cursorCol;
    paintedWrites_ = writes;
    havePainted_ = true;
}

namespace {

class TerminalPainter : public ScreenOutput {
public:
    explicit TerminalPainter(const TerminalCaps& caps) : options_(paintOptionsFor(caps, glyphs_)) {
        bytes_.reserve(OUTPUT_BUFFER_RESERVE);
    }

    void streamWritten(const char*, size_t) override {}  // painted from the model at the next flush

    void flush(const ScreenModel& model) override {
        int rows = SCREEN_ROWS, cols = SCREEN_COLS;
        const bool known = terminal::windowSize(rows, cols);
        if (known && (rows < SCREEN_ROWS || cols < SCREEN_COLS)) {
            if (!noticeShown_ || rows != noticeRows_ || cols != noticeCols_) {
                // Not in bytes_: its reserve would go with the notice's string.
                const std::string notice = smallTerminalNotice(rows, cols);
                terminal::writeAll(STDOUT_FILENO, notice.data(), notice.size());
            }
            noticeShown_ = true;
            noticeRows_ = rows;
            noticeCols_ = cols;
            state_.forget();
            return;
        }
        noticeShown_ = false;
        options_.wholeTerminal = known && rows == SCREEN_ROWS && cols == SCREEN_COLS;
        state_.paint(bytes_, model, options_);
        if (!bytes_.empty()) terminal::writeAll(STDOUT_FILENO, bytes_.data(), bytes_.size());
    }

    bool canvasShown() const override { return !noticeShown_; }

    void redraw(const ScreenModel& model) override {
        state_.forget();
        noticeShown_ = false;
        flush(model);
    }

private:
    GlyphTable glyphs_;
    PaintOptions options_;
    PaintState state_;
    std::string bytes_;  // kept: painting needs no free store once it has grown
    bool noticeShown_ = false;
    int noticeRows_ = -1, noticeCols_ = -1;
};

}  // namespace

std::unique_ptr<ScreenOutput> makeTerminalPainter(const TerminalCaps& caps) {
    return std::make_unique<TerminalPainter>(caps);
}
