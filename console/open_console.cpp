// openConsole: the output and the key source for what stdout and stdin are,
// and the terminal session taken for whichever of them is a terminal.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/console_parts.h"
#include "console/console_setup.h"
#include "console/descriptor_sink.h"
#include "console/painted_output.h"
#include "console/stdin_keys.h"
#include "console/stream_output.h"
#include "console/terminal.h"

namespace {

// A terminal that cannot show every glyph gets near matches, and the reader
// is told once how to get the exact screen.
const char* whatTheScreenLacks(const TerminalCaps& caps) {
    if (caps.glyphs != GlyphEncoding::dec && caps.glyphs != GlyphEncoding::ascii) return nullptr;
    return "quillwire: this terminal is not UTF-8, so some glyphs are drawn as near matches;\r\n"
           "a UTF-8 terminal and locale (LANG=C.UTF-8, for one) show the exact screen.\r\n";
}

// stdout for a reader elsewhere: every write bounded by the reader's limits,
// which the keys keep up to date.
class RemoteSink : public Sink {
public:
    explicit RemoteSink(const TerminalSetup& setup) : out_(STDOUT_FILENO, &limits) {
        limits.idleMs = setup.user == TerminalUser::caller ? setup.idleMs : 0;
        limits.stallMs = setup.stallMs;
        limits.startMs = limits.lastKeyMs = terminal::clockMs();
    }
    Delivered write(const char* bytes, size_t count) override { return out_.write(bytes, count); }

    CallerLimits limits;

private:
    DescriptorSink out_;
};

Palette paletteFor(const TerminalSetup& setup) {
    if (setup.ownPalette) return Palette::terminals;
    return setup.user == TerminalUser::caller ? Palette::untold : Palette::pc;
}

}  // namespace

std::string whyTheTerminalCannotShowIt() {
    if (isatty(STDOUT_FILENO) != 1) return "";
    const TerminalCaps caps = detectTerminal();
    if (caps.addressesCursor) return "";
    const char* term = std::getenv("TERM");
    return std::string("the terminal (TERM=") + (term ? term : "") +
           ") cannot move its cursor, so it cannot show the magazine;\n"
           "run it where TERM names a terminal that can (TERM=xterm, for one), or write the\n"
           "screen to a file (quillwire /0 < /dev/null > pageone.ans)";
}

void openConsole(const TerminalSetup& setup) {
    if (consoleOwnsProcess()) return;
    terminal::openStandardFiles();
    const bool outTty = isatty(STDOUT_FILENO) == 1;
    const bool inTty = isatty(STDIN_FILENO) == 1;
    const TerminalCaps caps = outTty || inTty ? detectTerminal(paletteFor(setup)) : TerminalCaps{};
    ConsoleParts parts;
    RemoteReader remote;
    if (setup.user == TerminalUser::local) {
        parts.sink = std::make_unique<DescriptorSink>(STDOUT_FILENO);
    } else {
        auto sink = std::make_unique<RemoteSink>(setup);
        remote = {&sink->limits, setup.escWaitMs};
        parts.sink = std::move(sink);
    }
    const RemoteReader* elsewhere = remote.limits ? &remote : nullptr;
    parts.output = outTty ? makePaintedOutput(*parts.sink, caps, stdoutTerminalSize()) : makeStreamOutput(*parts.sink);
    parts.keys = inTty ? makeDecodedStdinKeys(caps.keys, elsewhere, setup.suspendable) : makeDosStdinKeys(elsewhere);
    parts.ownsProcess = true;
    installConsole(std::move(parts));
    terminal::take(inTty, outTty, caps, whatTheScreenLacks(caps));
}
