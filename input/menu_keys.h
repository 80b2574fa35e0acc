// The menu key read and the extended key with its F1 pop-up: the loops'
// side of the key discipline, above the key reads and the pop-up both.
#pragma once

#include "input/keys.h"

// Called right after a zero key byte: reads the scan code (readScanCode); on
// F1 shows the help pop-up for context (HELP_WELCOME or HELP_READER) and
// returns SCAN_F1 once it is closed. KEY_END once the reading has ended.
int readExtendedKey(int context, const ReaderOptions& options);

// Menu key read: flush, read one byte; a zero byte goes through
// readExtendedKey(context) and the read starts again. Returns the first
// non-zero byte, or KEY_END.
int readMenuKey(int context, const ReaderOptions& options);
