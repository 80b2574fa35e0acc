#include "console/web_output.h"

#include <unistd.h>

#include <string>

#include "console/console_parts.h"
#include "console/painted_output.h"
#include "console/terminal.h"

namespace {

// The page's terminal: a fixed 80x25 canvas whose sixteen colours the page's
// theme sets to the PC palette, so the short codes draw the exact colours.
const PaintOptions& webPaint() {
    static const PaintOptions options = [] {
        PaintOptions o;
        o.style = ColorStyle::basic16;
        o.wholeTerminal = true;
        o.repeat = true;  // xterm.js repeats the glyph before (REP), box lines and all
        return o;
    }();
    return options;
}

class WebPainter : public ScreenOutput {
public:
    WebPainter() { bytes_.reserve(OUTPUT_BUFFER_RESERVE); }

    void streamWritten(const char*, size_t) override {}  // painted from the model at the next flush

    void flush(const ScreenModel& model) override {
        state_.paint(bytes_, model, webPaint());
        if (!bytes_.empty()) terminal::writeAll(STDOUT_FILENO, bytes_.data(), bytes_.size());
    }

    void redraw(const ScreenModel& model) override {
        state_.forget();
        flush(model);
    }

private:
    PaintState state_;
    std::string bytes_;
};

}  // namespace

std::unique_ptr<ScreenOutput> makeWebPainter() {
    return std::make_unique<WebPainter>();
}

void sendToPage(const char* bytes, size_t count) {
    flushConsole();
    terminal::writeAll(STDOUT_FILENO, bytes, count);
}
