// Choosing where the console goes. main calls openConsole once; tests and
// fuzzers use the memory console (console/memory_console.h) instead.
#pragma once

// Picks the console by what stdin and stdout are. stdout a terminal: the screen
// model is painted onto it; otherwise stdout receives the screen stream itself.
// stdin a terminal: raw mode and the key decoder; otherwise its bytes are
// already key bytes in DOS form. Called once, before anything is written.
// ownPalette: the terminal's own sixteen colours, as it has them set, rather
// than the PC's.
void openConsole(bool ownPalette = false);
