// The console the reader writes to and reads keys from: an 80x25 code-page-437
// screen with an ANSI stream and conio-style text windows over one screen model.
// Where the screen goes (a ScreenOutput) and where keys come from (a
// KeySource) are chosen once, by openConsole or openMemoryConsole; the
// operations below are the same for all of them.
#pragma once

#include <cstddef>
#include <string>

#include "console/key_source.h"

// Screen stream.
void putScreen(const char* text);  // the text, then one LF
void putText(const char* text);    // the text alone
bool keyWaiting();                 // a key byte or an event can be read at once; never blocks
size_t waitingKeyBytes();          // about how many key bytes are typed ahead now; never blocks
// Blocks for one key byte, 0 to 255, or an event. Once reading has ended
// (a hang-up, the caller's limits, output that nobody takes) every read
// returns that event at once.
KeyRead readKeyNoEcho();
void flushScreen();                // everything written is on the screen now, not only at the next key read
void repaintScreen();              // the whole screen painted afresh (its contents are no longer known)
// Why reading ended: KeyEvent::key while it has not.
KeyEvent readingEnded();

// Text windows: 1-based columns and rows, left, top, right, bottom.
void setWindow(int left, int top, int right, int bottom);
void setTextColor(int color);
void setTextBackground(int color);
void clearWindow();
void windowWrite(const char* text);
KeyRead readKeyEcho();  // a key byte is echoed into the window
int saveRect(int left, int top, int right, int bottom, unsigned char* buffer);
int restoreRect(int left, int top, int right, int bottom, const unsigned char* buffer);

// Lends the connection the keys come in on to a program (argv, looked up on
// PATH) until it exits: what was written is out first, and keys typed before
// it are dropped. A door console lends the caller's connection, a terminal
// console its terminal (the screen is painted afresh at the next flush); a
// console without either has none: failed. A hang-up ends the reading.
RelayResult lendConnection(const char* const* argv);

// Waits ms for the reader to read what is shown; keys typed are dropped, and
// a hang-up ends the wait at once.
void pauseForReader(int ms);

// Everything out and the terminal given back as it was: the last thing the
// program does before it returns from main.
void closeConsole();
