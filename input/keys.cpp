#include "input/keys.h"

#include "console/console.h"
#include "input/help_popup.h"

bool bareMode = false;

void flushTypeAhead() {
    // What was waiting when the discard began, not what keeps coming: an
    // endless stream of keys does not hold the reader here.
    size_t left = waitingKeyBytes();
    bool scanCodeNext = false;
    while (scanCodeNext || (left > 0 && keyWaiting())) {
        const int key = readKeyNoEcho();
        if (left > 0) --left;
        // An extended key goes whole, also when its scan code comes later:
        // PgUp's 0x49 is never taken for I.
        scanCodeNext = !scanCodeNext && key == KEY_EXTENDED;
    }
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
