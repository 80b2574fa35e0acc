// The console the reader writes to and reads keys from: an 80x25 code-page-437
// screen with an ANSI stream and conio-style text windows over one screen model.
// Where the screen goes (a ScreenOutput) and where keys come from (a
// KeySource) are chosen once, by openConsole or openMemoryConsole; the
// operations below are the same for all of them.
#pragma once

#include <cstddef>
#include <string>

// Screen stream.
void putScreen(const char* text);  // the text, then one LF
void putText(const char* text);    // the text alone
bool keyWaiting();                 // a key byte can be read at once; never blocks
size_t waitingKeyBytes();          // about how many key bytes are typed ahead now; never blocks
int readKeyNoEcho();               // blocks for one key byte, 0 to 255
void flushScreen();                // everything written is on the screen now, not only at the next key read

// Text windows: 1-based columns and rows, left, top, right, bottom.
void setWindow(int left, int top, int right, int bottom);
void setTextColor(int color);
void setTextBackground(int color);
void clearWindow();
void windowWrite(const char* text);
int readKeyEcho();
int saveRect(int left, int top, int right, int bottom, unsigned char* buffer);
int restoreRect(int left, int top, int right, int bottom, const unsigned char* buffer);

// Ends the process with status 0 after giving the console back; never returns.
[[noreturn]] void quitProgram();
