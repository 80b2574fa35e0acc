// Choosing where the console goes. main calls openConsole once; tests and
// fuzzers use the memory console (console/memory_console.h) instead.
#pragma once

#include <string>

// Picks the console by what stdin and stdout are. stdout a terminal: the screen
// model is painted onto it; otherwise stdout receives the screen stream itself.
// stdin a terminal: raw mode and the key decoder; otherwise its bytes are
// already key bytes in DOS form. Called once, before anything is written.
// ownPalette: the terminal's own sixteen colours, as it has them set, rather
// than the PC's. localReader: the reader sits at this terminal (no board's
// caller), and Ctrl-Z suspends the reader as it does any program there.
void openConsole(bool ownPalette = false, bool localReader = false);

// Why the terminal on stdout cannot show the magazine at all (its entry
// cannot move the cursor, as TERM=dumb's), as a message naming TERM and what
// to do instead; empty where it can, or stdout is no terminal.
std::string whyTheTerminalCannotShowIt();
