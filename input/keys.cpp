#include "input/keys.h"

#include "console/console.h"
#include "input/help_popup.h"

bool bareMode = false;

void flushTypeAhead() {
    while (keyWaiting()) readKeyNoEcho();
}

int readExtendedKey(int context) {
    const int scan = readKeyNoEcho();
    if (bareMode) return KEY_SPACE;
    switch (scan) {
        case SCAN_F1:
            showHelpPopup(context);
            return SCAN_F1;
        case SCAN_F2:
        case SCAN_HOME:
        case SCAN_PGUP:
        case SCAN_END:
        case SCAN_PGDN:
            return scan;
        default:
            return 0;
    }
}

int readMenuKey(int context) {
    for (;;) {
        flushTypeAhead();
        const int key = readKeyNoEcho();
        if (key != KEY_EXTENDED) return key;
        readExtendedKey(context);
    }
}

void flushedKeyWait() {
    flushTypeAhead();
    readKeyNoEcho();
}

void plainKeyWait() {
    readKeyNoEcho();
}
