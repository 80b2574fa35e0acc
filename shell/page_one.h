// Start-up and the PageOne loop: the top of the reader's nest of loops.
#pragma once

// Sets bareMode when the first argument is exactly "/0"; nothing else counts.
void readSwitches(int argc, const char* const* argv);

// The intro Screens (not in bare mode), then PageOne and its loop; never returns.
[[noreturn]] void startReader();

// The PageOne loop over a PageOne that is already on screen; never returns.
[[noreturn]] void runPageOne();
