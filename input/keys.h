// The key-reading discipline every menu and pager shares: type-ahead is thrown
// away before a menu key is read, an extended key (a zero byte, then its scan
// code) is finished only by readExtendedKey (input/menu_keys.h), and bare mode
// swallows them all. A read returns a key byte or KEY_END once reading has
// ended; a resize is answered here by painting the screen afresh.
#pragma once

#include "screen/key_codes.h"

struct SaveDestination;

// What the command line decided for the reader: passed down every loop.
struct ReaderOptions {
    bool bareMode = false;                   // "/0"
    SaveDestination* saveTo = nullptr;  // where F2 puts an article (nullptr: a file by the typed name)
};

// What a loop returns to the one that called it: go back to it, or the
// program ends (Q after the closing Screens, I, or the reading has ended).
enum class Flow { back, quit };

// Returned instead of a key byte once the reading has ended (a hang-up, the
// end of input, a caller's limit, a far end that takes nothing): the loops
// return, and why is readingEnded()'s (console/console.h).
constexpr int KEY_END = -1;

// What F1 shows: the welcome text (PageOne only) or the reader help.
constexpr int HELP_WELCOME = 1;
constexpr int HELP_READER = 2;

// One key byte, blocking, or KEY_END; with echo into the window for the second.
int nextKey();
int nextKeyEcho();

// Reads and drops every key byte already waiting; never blocks.
void flushTypeAhead();

// Called right after a zero key byte: reads the scan code and returns 0x20 in
// bare mode, the scan code itself for F1, F2, Home, PgUp, End and PgDn, 0 for
// any other key, or KEY_END.
int readScanCode(const ReaderOptions& options);

// Flushed key wait: flush, then one blocking read whose byte is ignored.
// Plain key wait: one blocking read whose byte is ignored, nothing flushed.
// Both: false once the reading has ended.
bool flushedKeyWait();
bool plainKeyWait();
