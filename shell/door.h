// The reader for a caller: what the command line and the board's drop file
// make of the console and the caller's time.
#pragma once

#include "shell/options.h"

// Sets up door mode from the settings: reads the drop file (a fault in it
// ends the process with status 2 and a message naming the file and line,
// before anything is shown), takes the caller's connection, ends at once
// with one plain line for a caller without ANSI, and opens the door console.
void openDoor(const Settings& settings);
