#include "input/keys.h"

#include "console/console.h"

namespace {

// The key a read brings, after painting afresh for every resize on the way.
template <class Read>
int keyAfterResizes(Read read) {
    for (;;) {
        const KeyRead r = read();
        if (r.event == KeyEvent::key) return r.key;
        if (r.event != KeyEvent::resized) return KEY_END;
        repaintScreen();
    }
}

}  // namespace

int nextKey() {
    return keyAfterResizes(readKeyNoEcho);
}

int nextKeyEcho() {
    return keyAfterResizes(readKeyEcho);
}

void flushTypeAhead() {
    // What was waiting when the discard began, not what keeps coming: an
    // endless stream of keys does not hold the reader here.
    size_t left = waitingKeyBytes();
    bool scanCodeNext = false;
    while (scanCodeNext || (left > 0 && keyWaiting())) {
        const KeyRead read = readKeyNoEcho();
        if (read.event == KeyEvent::resized) {
            repaintScreen();
            continue;
        }
        if (read.event != KeyEvent::key) return;  // the next read says it
        if (left > 0) --left;
        // An extended key goes whole, also when its scan code comes later:
        // PgUp's 0x49 is never taken for I.
        scanCodeNext = !scanCodeNext && read.key == KEY_EXTENDED;
    }
}

int readScanCode(const ReaderOptions& options) {
    const int scan = nextKey();
    if (scan == KEY_END) return KEY_END;
    if (options.bareMode) return KEY_SPACE;
    switch (scan) {
        case SCAN_F1:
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

bool flushedKeyWait() {
    flushTypeAhead();
    return nextKey() != KEY_END;
}

bool plainKeyWait() {
    return nextKey() != KEY_END;
}
