// quillwire: the Quillwire Magazine's December 1994 holiday issue, the whole
// issue inside the program, read from the keyboard on an 80x25 text screen,
// locally, by a board's callers (door mode) or in a browser.
#include <cstdio>
#include <string>

#include "console/console_setup.h"
#include "input/keys.h"
#include "shell/door.h"
#include "shell/options.h"
#include "shell/page_one.h"
#include "shell/saves.h"

int main(int argc, char** argv) {
    Settings settings;
    std::string error;
    if (!parseCommandLine(argc, argv, settings, error)) {
        std::fprintf(stderr, "quillwire: %s\n", error.c_str());
        return 2;
    }
    bareMode = settings.bare;
    chooseSaveDestination(settings);
    if (settings.web)
        openWebConsole();
    else if (settings.door)
        openDoor(settings);
    else
        openConsole(settings.terminalPalette);
    startReader();
}
