// quillwire: the Quillwire Magazine's December 1994 holiday issue, the whole
// issue inside the program, read from the keyboard on an 80x25 text screen,
// locally, by a board's callers (door mode) or in a browser.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/console_setup.h"
#include "console/web_output.h"
#include "shell/door.h"
#include "shell/options.h"
#include "shell/page_one.h"
#include "shell/saves.h"

namespace {

int refuse(const std::string& error) {
    std::fprintf(stderr, "quillwire: %s\n", error.c_str());
    return 2;
}

// A reader at a terminal of their own: not a board's caller (a door,
// --telnet, --caller) nor a browser's visitor. Ctrl-Z suspends such a
// reader, and a terminal that cannot show the screen is refused.
bool localReader(const Settings& settings) {
    return !settings.servesCaller() && !settings.web;
}

// Who reads at this terminal: a board's caller, someone logged in over SSH,
// or someone here.
TerminalSetup terminalSetup(const Settings& settings, bool sshSession) {
    TerminalSetup setup;
    setup.ownPalette = settings.terminalPalette;
    setup.user = settings.caller ? TerminalUser::caller
                 : sshSession    ? TerminalUser::remote
                                 : TerminalUser::local;
    setup.idleMs = settings.idleMs >= 0 ? settings.idleMs : CALLER_IDLE_MS;
    if (settings.escWaitMs >= 0) setup.escWaitMs = settings.escWaitMs;
    if (settings.stallMs >= 0) setup.stallMs = settings.stallMs;
    setup.suspendable = localReader(settings);
    return setup;
}

}  // namespace

int main(int argc, char** argv) {
    const Parsed<Settings> parsed = parseCommandLine(argc, argv);
    if (!parsed) return refuse(parsed.error().why);
    const Settings& settings = *parsed;
    std::string error;
    if (settings.help) {
        std::printf("%s\n", usageText().c_str());
        return 0;
    }
    const bool sshSession = std::getenv("SSH_CONNECTION") != nullptr;
    if (!optionsApply(settings, sshSession, error)) return refuse(error);
    if (localReader(settings) && !(error = whyTheTerminalCannotShowIt()).empty()) return refuse(error);
    std::unique_ptr<SaveDestination> saves;
    if (!chooseSaveDestination(settings, saves, error)) return refuse(error);
    ReaderOptions options;
    options.bareMode = settings.bare;
    options.saveTo = saves.get();
    if (settings.web) {
        openWebConsole();
        startReader(options);
    } else if (settings.door) {
        bool showsAnsi = true;
        if (!openDoor(settings, showsAnsi, error)) return refuse(error);
        if (showsAnsi) startReader(options);
        tellWhyTheCallerLeft();
    } else {
        openConsole(terminalSetup(settings, sshSession));
        startReader(options);
        if (settings.caller) tellWhyTheCallerLeft();
    }
    closeConsole();
    return 0;
}
