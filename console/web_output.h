// The console for a browser's terminal at the far end of a pipe (a websocket
// server runs one reader per visitor): the model painted as for a UTF-8
// terminal of exactly 80x25 whose sixteen colours are the PC's (the page's
// theme), since a pipe has no window size to ask; keys come from the page as
// DOS key bytes. A SIGWINCH repaints the whole screen, for a page that has
// come back.
#pragma once

#include <cstddef>

// Installs the browser's console (quillwire --web). Called once, before
// anything is written.
void openWebConsole();

// Bytes for the page itself, not the screen (an OSC sequence it takes out of
// the stream): sent after everything painted so far, the screen unchanged.
void sendToPage(const char* bytes, size_t count);
