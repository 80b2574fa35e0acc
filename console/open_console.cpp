// openConsole: the output and the key source for what stdout and stdin are,
// and the terminal session taken for whichever of them is a terminal.
#include <unistd.h>

#include <csignal>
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

void flushAtExit() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(atExitFlush);
    }
}

}  // namespace

void openConsole() {
    if (consoleOwnsProcess()) return;
    const bool outTty = isatty(STDOUT_FILENO) == 1;
    const bool inTty = isatty(STDIN_FILENO) == 1;
    ConsoleParts parts;
    PaintOptions paint;
    paint.style = colorStyleFor(std::getenv("COLORTERM"));
    parts.output = outTty ? makeTerminalPainter(paint) : makeStdoutStream();
    parts.keys = inTty ? makeDecodedStdinKeys() : makeDosStdinKeys();
    parts.endProgram = endProcess;
    parts.ownsProcess = true;
    installConsole(std::move(parts));
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a failed write
    if (inTty || outTty) terminal::take(inTty, outTty);
    flushAtExit();
}

void openWebConsole() {
    if (consoleOwnsProcess()) return;
    ConsoleParts parts;
    parts.output = makeWebPainter();
    parts.keys = makeDecodedStdinKeys();  // pipes, but a browser terminal's sequences
    parts.endProgram = endProcess;
    parts.ownsProcess = true;
    installConsole(std::move(parts));
    std::signal(SIGPIPE, SIG_IGN);
    flushAtExit();
}
