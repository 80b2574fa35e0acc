// A caller's limits: the idle limit (from the last key), the time the board
// gave the caller (from the start), and how long the connection may take
// nothing before the caller counts as gone. The caller's key waits and writes
// both end at the nearest of them.
#pragma once

#include "console/key_source.h"

// A connection that accepts no output for this long is gone.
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
    // The latest a write begun at nowMs may wait for the caller to take it.
    long writeDeadline(long nowMs) const {
        const long limit = nextLimitAt();
        const long stall = nowMs + stallMs;
        return limit >= 0 && limit < stall ? limit : stall;
    }
};
