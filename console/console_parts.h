// The console a mode puts together: for the modes' own files and the memory
// console alone; the program uses console/console.h.
#pragma once

#include <memory>

#include "console/key_source.h"
#include "console/screen_output.h"
#include "console/sink.h"
#include "screen/screen_model.h"

struct ConsoleParts {
    std::unique_ptr<Sink> sink;  // where the output writes; outlives it
    std::unique_ptr<ScreenOutput> output;
    std::unique_ptr<KeySource> keys;
    // The process's own terminal and stdio, given back by closeConsole.
    bool ownsProcess = false;
};

// Replaces the console, with a new screen model.
void installConsole(ConsoleParts parts);

// Whether the installed console is the process's own (openConsole's).
bool consoleOwnsProcess();

// The installed console's screen model.
const ScreenModel& installedModel();

// Bytes beside the screen (for a browser's page, which takes them out of the
// stream): written after everything painted so far, the screen unchanged.
Delivered writeBesideScreen(const char* bytes, size_t count);
