// The console a mode puts together: for openConsole and the memory console
// alone; the program uses console/console.h.
#pragma once

#include <memory>

#include "console/key_source.h"
#include "screen/screen_model.h"
#include "console/screen_output.h"

struct ConsoleParts {
    std::unique_ptr<ScreenOutput> output;
    std::unique_ptr<KeySource> keys;
    // How the program ends once the output is flushed; must not return.
    void (*endProgram)() = nullptr;
    // The process's own terminal and stdio, given back when the process exits.
    bool ownsProcess = false;
};

// Replaces the console, with a new screen model.
void installConsole(ConsoleParts parts);

// Installs the console as the process's own (openConsole and the door and
// browser consoles): the program ends through the terminal session, and the
// exit processing flushes the screen and gives the terminal back.
void installProcessConsole(ConsoleParts parts);

// Whether the installed console is the process's own (openConsole's).
bool consoleOwnsProcess();

// The installed console's screen model.
const ScreenModel& installedModel();

// Everything written so far out (the process exit uses it), and the screen
// painted afresh (key sources call it after a resize or a stop).
void flushConsole();
void redrawConsole();
