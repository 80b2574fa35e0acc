// quillwire: the Quillwire Magazine's December 1994 holiday issue, the whole
// issue inside the program, read from the keyboard on an 80x25 text screen,
// locally, by a board's callers (door mode) or in a browser.
#include <cstdio>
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

// A reader at a terminal of their own, at this machine: not a board's caller
// (a door, --telnet) nor a browser's visitor. Ctrl-Z suspends such a reader,
// and a terminal that cannot show the screen is refused.
bool localReader(const Settings& settings) {
    return !settings.door && !settings.web;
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
    if (localReader(settings) && !(error = whyTheTerminalCannotShowIt()).empty()) return refuse(error);
    std::unique_ptr<SaveDestination> saves;
    if (!chooseSaveDestination(settings, saves, error)) return refuse(error);
    ReaderOptions options;
    options.bareMode = settings.bare;
    options.saveTo = saves.get();
    bool reader = true;
    if (settings.web)
        openWebConsole();
    else if (settings.door && !openDoor(settings, reader, error))
        return refuse(error);
    else if (!settings.door)
        openConsole(settings.terminalPalette, localReader(settings));
    if (reader) startReader(options);
    if (settings.door) closeDoor();
    closeConsole();
    return 0;
}
