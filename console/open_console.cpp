// openConsole: the output and the key source for what stdout and stdin are,
// and the terminal session taken for whichever of them is a terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/console_parts.h"
#include "console/console_setup.h"
#include "console/painted_output.h"
#include "console/stdin_keys.h"
#include "console/stream_output.h"
#include "console/terminal.h"
#include "console/web_output.h"

namespace {

void endProcess() {
    std::fflush(nullptr);
    terminal::endProcess();
}

void atExitFlush() {
    if (!consoleOwnsProcess()) return;
    terminal::exiting();
    flushConsole();
    terminal::giveBack();
}

// A terminal that cannot show every glyph gets near matches, and the reader
// is told once how to get the exact screen.
const char* whatTheScreenLacks(const TerminalCaps& caps) {
    if (caps.glyphs != GlyphEncoding::dec && caps.glyphs != GlyphEncoding::ascii) return nullptr;
    return "quillwire: this terminal is not UTF-8, so some glyphs are drawn as near matches;\r\n"
           "a UTF-8 terminal and locale (LANG=C.UTF-8, for one) show the exact screen.\r\n";
}

}  // namespace

void installProcessConsole(ConsoleParts parts) {
    parts.endProgram = endProcess;
    parts.ownsProcess = true;
    installConsole(std::move(parts));
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(atExitFlush);
    }
}

void openConsole() {
    if (consoleOwnsProcess()) return;
    terminal::openStandardFiles();
    const bool outTty = isatty(STDOUT_FILENO) == 1;
    const bool inTty = isatty(STDIN_FILENO) == 1;
    const TerminalCaps caps = outTty || inTty ? detectTerminal() : TerminalCaps{};
    ConsoleParts parts;
    parts.output = outTty ? makeTerminalPainter(caps) : makeStdoutStream();
    parts.keys = inTty ? makeDecodedStdinKeys(caps.keys) : makeDosStdinKeys();
    installProcessConsole(std::move(parts));
    terminal::take(inTty, outTty, caps, whatTheScreenLacks(caps));
}

void openWebConsole() {
    if (consoleOwnsProcess()) return;
    terminal::openStandardFiles();
    ConsoleParts parts;
    parts.output = makeWebPainter();
    parts.keys = makeDosStdinKeys();  // the page sends DOS key bytes: an ESC is an ESC at once
    installProcessConsole(std::move(parts));
    terminal::take(false, false);  // the signals: every way out runs the exit processing
}
