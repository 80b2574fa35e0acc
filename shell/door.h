// The reader for a caller: what the command line and the board's drop file
// make of the console and the caller's time.
#pragma once

#include <string>

#include "shell/options.h"

// A caller's idle limit unless --idle says otherwise.
constexpr long CALLER_IDLE_MS = 10 * 60 * 1000;

// Sets up door mode from the settings: reads the drop file, takes the
// caller's connection and opens the door console. False with a message
// naming the file and line in error when the drop file will not do (nothing
// has been shown then). A caller without ANSI is told so in one plain line,
// and reads nothing: ansi false.
bool openDoor(const Settings& settings, bool& ansi, std::string& error);

// After the reading: a caller (a door's, or --caller's) who ran into a limit
// (idle, time up) sees a box saying so for a moment before the reader ends.
void tellWhyTheCallerLeft();
