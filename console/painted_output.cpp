#include "console/painted_output.h"

#include <cstring>
#include <optional>

#include "console/capabilities.h"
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
    // Only the rows written since are copied: the rest are as painted. A
    // model counts a write on every row from the start (its first erase), so
    // the first paint copies them all.
    for (int r = 0; r < SCREEN_ROWS; ++r)
        if (written & (RowMask{1} << r))
            std::memcpy(&painted_.at(r, 0), &next.at(r, 0), SCREEN_COLS * sizeof(Cell));
    painted_.cursorRow = next.cursorRow;
    painted_.cursorCol = next.cursorCol;
    paintedWrites_ = writes;
    havePainted_ = true;
}

namespace {

class PaintedOutput : public ScreenOutput {
public:
    PaintedOutput(Sink& sink, const PaintOptions& options, TerminalSize size)
        : sink_(sink), options_(options), size_(std::move(size)) {
        if (!size_) options_.wholeTerminal = true;
        bytes_.reserve(OUTPUT_BUFFER_RESERVE);
    }
    PaintedOutput(Sink& sink, const TerminalCaps& caps, TerminalSize size)
        : PaintedOutput(sink, PaintOptions{}, std::move(size)) {
        caps_ = caps;
        takeCaps();
    }

    // What the terminal said it is decides what the painter may use; for a
    // multiplexer, or colours of another kind, the screen is painted afresh.
    void terminalIdentified(TerminalIdentity identity) override {
        if (!caps_ || !caps_->askIdentity) return;
        const ColorStyle colors = caps_->colors;
        fitIdentity(*caps_, identity);
        caps_->askIdentity = false;  // said once
        takeCaps();
        if (identity == TerminalIdentity::tmux || identity == TerminalIdentity::screen ||
            caps_->colors != colors)
            state_.forget();
    }

    void streamWritten(const char*, size_t) override {}  // painted from the model at the next flush

    Delivered flush(const ScreenModel& model) override {
        if (size_ && !fitsCanvas()) return showNotice();
        noticeShown_ = false;
        state_.paint(bytes_, model, options_);
        return bytes_.empty() ? Delivered::all : sink_.write(bytes_.data(), bytes_.size());
    }

    bool canvasShown() const override { return !noticeShown_; }

    void forget() override {
        state_.forget();
        noticeShown_ = false;
    }

private:
    void takeCaps() {
        const bool whole = options_.wholeTerminal;
        options_ = paintOptionsFor(*caps_, glyphs_);
        options_.wholeTerminal = whole;
    }

    // Whether the far terminal holds the canvas; the whole of it when it is exactly 80x25.
    bool fitsCanvas() {
        rows_ = SCREEN_ROWS;
        cols_ = SCREEN_COLS;
        const bool known = size_(rows_, cols_);
        options_.wholeTerminal = known && rows_ == SCREEN_ROWS && cols_ == SCREEN_COLS;
        return !known || (rows_ >= SCREEN_ROWS && cols_ >= SCREEN_COLS);
    }

    Delivered showNotice() {
        Delivered d = Delivered::all;
        if (!noticeShown_ || rows_ != noticeRows_ || cols_ != noticeCols_) {
            // Not in bytes_: its reserve would go with the notice's string.
            const std::string notice = smallTerminalNotice(rows_, cols_);
            d = sink_.write(notice.data(), notice.size());
        }
        noticeShown_ = true;
        noticeRows_ = rows_;
        noticeCols_ = cols_;
        state_.forget();
        return d;
    }

    Sink& sink_;
    std::optional<TerminalCaps> caps_;  // what the terminal can do, where the options are made from it
    GlyphTable glyphs_;
    PaintOptions options_;
    TerminalSize size_;
    PaintState state_;
    std::string bytes_;  // kept: painting needs no free store once it has grown
    bool noticeShown_ = false;
    int rows_ = SCREEN_ROWS, cols_ = SCREEN_COLS, noticeRows_ = -1, noticeCols_ = -1;
};

}  // namespace

TerminalSize stdoutTerminalSize() {
    return [](int& rows, int& cols) { return terminal::windowSize(rows, cols); };
}

std::unique_ptr<ScreenOutput> makePaintedOutput(Sink& sink, const TerminalCaps& caps, TerminalSize size) {
    return std::make_unique<PaintedOutput>(sink, caps, std::move(size));
}

std::unique_ptr<ScreenOutput> makePaintedOutput(Sink& sink, const PaintOptions& options, TerminalSize size) {
    return std::make_unique<PaintedOutput>(sink, options, std::move(size));
}
