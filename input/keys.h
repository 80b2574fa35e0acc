// The key-reading discipline every menu and pager shares: type-ahead is thrown
// away before a menu key is read, an extended key (a zero byte, then its scan
// code) is finished only by readExtendedKey, and bare mode swallows them all.
#pragma once

#include "screen/key_codes.h"

// Set once at start-up by the "/0" switch; never cleared.
extern bool bareMode;

// What F1 shows: the welcome text (PageOne only) or the reader help.
constexpr int HELP_WELCOME = 1;
constexpr int HELP_READER = 2;

// Reads and drops every key byte already waiting; never blocks.
void flushTypeAhead();

// Called right after a zero key byte: reads the scan code and returns 0x20 in
// bare mode, SCAN_F1 after the help pop-up has been shown and closed, the scan
// code itself for F2, Home, PgUp, End and PgDn, and 0 for any other key.
int readExtendedKey(int context);

// Menu key read: flush, read one byte; a zero byte goes through
// readExtendedKey(context) and the read starts again. Returns the first
// non-zero byte.
int readMenuKey(int context);

// Flushed key wait: flush, then one blocking read whose byte is ignored.
void flushedKeyWait();

// Plain key wait: one blocking read whose byte is ignored, nothing flushed.
void plainKeyWait();
