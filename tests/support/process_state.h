// What Linux shows of another process, for synchronising with it without
// sleeping: whether it is blocked waiting for a key, and how often it has
// blocked so far.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

// The count of voluntary context switches: it grows each time the process
// blocks anew. -1 when the process is gone.
inline long voluntarySwitches(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::strtol(line.c_str() + 24, nullptr, 10);
    return -1;
}

// A poll at least this long is a key wait; a shorter one is the console's
// wait for the rest of a sequence after a lone ESC, or on the way out for an
// answer the terminal owes.
constexpr int KEY_WAIT_MIN_MS = 200;

// Whether a signal the process does not block is on its way to it: it is
// then about to wake, however it looks blocked (a resize just made, say).
inline bool signalComing(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    unsigned long long pending = 0, blocked = 0;
    while (std::getline(in, line)) {
        const auto field = [&](const char* name) { return line.rfind(name, 0) == 0; };
        if (field("SigPnd:") || field("ShdPnd:")) pending |= std::strtoull(line.c_str() + 7, nullptr, 16);
        if (field("SigBlk:")) blocked = std::strtoull(line.c_str() + 7, nullptr, 16);
    }
    return (pending & ~blocked) != 0;
}

// Blocked for a key: /proc/PID/syscall names a read of stdin, or a poll or
// select that waits without a time limit or with a long one (the console's
// short wait after a lone ESC does not count), and no signal is on its way.
inline bool blockedOnKeyRead(pid_t pid) {
    if (signalComing(pid)) return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first;
    if (!(in >> first) || first == "running") return false;
    const long nr = std::strtol(first.c_str(), nullptr, 10);
    unsigned long long arg[6] = {};
    for (auto& a : arg) {
        std::string word;
        if (!(in >> word)) return false;
        a = std::strtoull(word.c_str(), nullptr, 16);
    }
    if (nr == SYS_read) return arg[0] == 0;
#ifdef SYS_poll
    // A door's key wait has a limit (the caller's idle time, the time left);
    // the wait for the rest of a sequence after a lone ESC is far shorter.
    if (nr == SYS_poll) return static_cast<int>(arg[2]) < 0 || static_cast<int>(arg[2]) >= KEY_WAIT_MIN_MS;
#endif
    if (nr == SYS_ppoll) return arg[2] == 0;
#ifdef SYS_select
    if (nr == SYS_select) return arg[4] == 0;
#endif
    if (nr == SYS_pselect6) return arg[4] == 0;
    return false;
}

// Blocked in a poll with a limit shorter than a key wait's: waiting briefly
// for bytes the terminal is to send.
inline bool blockedInBriefWait(pid_t pid) {
#ifdef SYS_poll
    if (signalComing(pid)) return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string first, fds, count, limit;
    if (!(in >> first >> fds >> count >> limit) || first == "running") return false;
    if (std::strtol(first.c_str(), nullptr, 10) != SYS_poll) return false;
    const int ms = static_cast<int>(std::strtoull(limit.c_str(), nullptr, 16));
    return ms > 0 && ms < KEY_WAIT_MIN_MS;
#else
    (void)pid;
    return false;
#endif
}
