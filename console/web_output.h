// The screen for a browser's terminal at the far end of a pipe (a websocket
// server runs one reader per visitor): the model painted as for a UTF-8
// terminal of exactly 80x25 whose sixteen colours are the PC's (the page's
// theme), since a pipe has no window size to ask. A SIGWINCH repaints the
// whole screen, for a page that has come back.
#pragma once

#include <cstddef>
#include <memory>

#include "console/screen_output.h"

std::unique_ptr<ScreenOutput> makeWebPainter();

// Bytes for the page itself, not the screen (an OSC sequence it takes out of
// the stream): sent after everything painted so far, the screen unchanged.
void sendToPage(const char* bytes, size_t count);
