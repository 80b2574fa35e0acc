#include "console/web_output.h"

#include <unistd.h>

#include "console/caller_limits.h"
#include "console/console_parts.h"
#include "console/descriptor_sink.h"
#include "console/painted_output.h"
#include "console/stdin_keys.h"
#include "console/terminal.h"

namespace {

// The page's terminal: a fixed 80x25 canvas whose sixteen colours the page's
// theme sets to the PC palette, so the short codes draw the exact colours; it
// repeats the glyph before (REP), and keeps the cursor on its row at the last
// column, as xterm does.
PaintOptions webPaint() {
    PaintOptions o;
    o.style = ColorStyle::basic16;
    o.repeat = true;
    o.rowKeptAtLastColumn = true;
    return o;
}

// A server that takes nothing for the stall limit has lost its visitor.
const CallerLimits& serverLimits() {
    static const CallerLimits limits;
    return limits;
}

}  // namespace

void openWebConsole() {
    if (consoleOwnsProcess()) return;
    terminal::openStandardFiles();
    ConsoleParts parts;
    parts.sink = std::make_unique<DescriptorSink>(STDOUT_FILENO, &serverLimits());
    parts.output = makePaintedOutput(*parts.sink, webPaint());
    parts.keys = makeDosStdinKeys();  // the page sends DOS key bytes: an ESC is an ESC at once
    parts.ownsProcess = true;
    installConsole(std::move(parts));
    terminal::take(false, false);  // the signals: every way out gives everything back
}

void sendToPage(const char* bytes, size_t count) {
    writeBesideScreen(bytes, count);
}
