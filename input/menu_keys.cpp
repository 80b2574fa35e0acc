/*
 * Reads the scan code behind a zero byte, opens the help on F1, and loops until a menu key comes.
 */
#include "input/menu_keys.h"

#include "input/help_popup.h"

int readExtendedKey(int context, const ReaderOptions& options) {
    const int scan = readScanCode(options);
    // Bare mode turns every scan code into a space, so F1 opens nothing there.
    if (scan == SCAN_F1 && !showHelpPopup(context)) return KEY_END;
    return scan;
}

int readMenuKey(int context, const ReaderOptions& options) {
    for (;;) {
        flushTypeAhead();
        const int key = nextKey();
        if (key != KEY_EXTENDED) return key;
        if (readExtendedKey(context, options) == KEY_END) return KEY_END;
    }
}
