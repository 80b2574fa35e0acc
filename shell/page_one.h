// Start-up and the PageOne loop: the top of the reader's nest of loops.
#pragma once

#include "input/keys.h"

// Sets bareMode in options when the first argument is exactly "/0"; nothing else counts.
void readSwitches(int argc, const char* const* argv, ReaderOptions& options);

// The intro Screens (not in bare mode), then PageOne and its loop; returns
// when the program ends (Q, I, or the reading has ended).
void startReader(const ReaderOptions& options);

// The PageOne loop over a PageOne that is already on screen.
void runPageOne(const ReaderOptions& options);
