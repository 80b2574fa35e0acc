// A caller's limits: the idle limit (from the last key), the time the board
// gave the caller (from the start), and how long the connection may take
// nothing before the caller counts as gone. A key wait ends at the nearer of
// the first two; a write at that, or once the connection has taken nothing
// for the stall limit, however long a slow reader keeps taking bytes.
#pragma once

#include "console/key_source.h"

// A connection that accepts no output for this long is gone, unless set otherwise.
constexpr long CALLER_STALL_MS = 60 * 1000;

struct CallerLimits {
    long idleMs = 0;       // 0: no idle limit
    long timeLeftMs = -1;  // -1: no limit
    long stallMs = CALLER_STALL_MS;
    long startMs = 0, lastKeyMs = 0;  // terminal::clockMs() times

    // When the nearer of the idle limit and the time left is reached (-1:
    // never), and which it is at nowMs (KeyEvent::key: neither yet).
    long nextLimitAt() const {
        long at = timeLeftMs >= 0 ? startMs + timeLeftMs : -1;
        if (idleMs > 0 && (at < 0 || lastKeyMs + idleMs < at)) at = lastKeyMs + idleMs;
        return at;
    }
    KeyEvent reached(long nowMs) const {
        if (timeLeftMs >= 0 && nowMs >= startMs + timeLeftMs) return KeyEvent::timeUp;
        if (idleMs > 0 && nowMs >= lastKeyMs + idleMs) return KeyEvent::idle;
        return KeyEvent::key;
    }
    // The longest a key wait begun at nowMs may block, in ms (-1: no limit).
    // One wait is at most about twelve days; a caller with longer is simply
    // waited for again.
    int keyWaitMs(long nowMs) const {
        const long at = nextLimitAt();
        if (at < 0) return -1;
        const long left = at - nowMs;
        return left <= 0 ? 0 : left > KEY_WAIT_MAX_MS ? KEY_WAIT_MAX_MS : static_cast<int>(left);
    }

private:
    static constexpr int KEY_WAIT_MAX_MS = 1 << 30;
};
