// Each caller has a thread of its own here, so no caller's keys wait on
// another's: a key is typed once its reader blocks for it, and answered when
// the reader blocks for the next one. The memory figures are taken while every
// reader is alive at the end of the tour, before the closing; CPU time is
// each reader's whole life.
#include "bench/door_sessions.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// A DOS key as an ANSI-BBS terminal sends it.
std::string callerKey(const std::string& dos) {
    if (dos.size() == 2 && dos[0] == '\0') {
        if (dos[1] == 0x3B) return "\x1bOP";
        if (dos[1] == 0x3C) return "\x1bOQ";
    }
    return dos;
}

struct Session {
    pid_t pid = -1;
    int fd = -1;
    double slowestMs = 0;
    std::vector<double> answersMs;
    long pssKb = 0;
    double cpuMs = 0;
    bool ok = true;
};

pid_t startDoor(const std::string& program, const std::string& saveDir, int& fd) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pair[1], 0);
        ::dup2(pair[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execl(program.c_str(), program.c_str(), "--door", "--idle", "0", "--save-dir", saveDir.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pair[1]);
    fd = pair[0];
    return pid;
}

// Reads what the reader writes until it blocks for a key; false if it ended.
// lastOutput is when its last byte came.
bool awaitKeyRead(Session& s, long before, Clock::time_point& lastOutput) {
    char buffer[65536];
    for (;;) {
        pollfd p{s.fd, POLLIN, 0};
        if (::poll(&p, 1, 2) > 0) {
            const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
            if (n <= 0) return false;
            lastOutput = Clock::now();
            continue;  // more may follow at once
        }
        if (blockedOnKeyRead(s.pid) && voluntarySwitches(s.pid) > before) return true;
        if (voluntarySwitches(s.pid) < 0) return false;
    }
}

// The closing begins at the tour's last Q: the figures are taken just before it.
size_t closingKey(const std::vector<std::string>& keys) {
    for (size_t i = keys.size(); i-- > 0;)
        if (keys[i] == "Q") return i;
    return keys.size();
}

void drive(Session& s, const std::vector<std::string>& keys, std::barrier<>& atClosing) {
    Clock::time_point last;
    s.ok = awaitKeyRead(s, -1, last);
    const size_t closing = closingKey(keys);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i == closing) {
            atClosing.arrive_and_wait();  // measured now, every reader alive and waiting
            atClosing.arrive_and_wait();  // and on once the figures are taken
        }
        if (!s.ok) continue;
        const std::string bytes = callerKey(keys[i]);
        const long before = voluntarySwitches(s.pid);
        const auto t0 = Clock::now();
        if (::write(s.fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            s.ok = i > closing;  // a reader that has ended on its last Q screen is done
            continue;
        }
        last = t0;
        const bool waiting = awaitKeyRead(s, before, last);
        if (!waiting) {
            s.ok = i >= closing;  // the closing ends the reader
            continue;
        }
        // Answered when its last byte came, not when the probe saw the next wait.
        const double ms = std::chrono::duration<double, std::milli>(last - t0).count();
        s.answersMs.push_back(ms);
        s.slowestMs = std::max(s.slowestMs, ms);
    }
}

long pssKb(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return -1;
    buffer[n] = '\0';
    const char* at = std::strstr(buffer, "\nPss:");
    return at ? std::atol(at + 5) : -1;
}

}  // namespace

int doorSessionsReport(const std::string& program, const std::vector<std::string>& tourKeys, int sessions) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qwbench-doors-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string saveDir = pattern;
    ::signal(SIGPIPE, SIG_IGN);

    std::vector<Session> all(static_cast<size_t>(sessions));
    for (Session& s : all) s.pid = startDoor(program, saveDir, s.fd);
    std::barrier atClosing(sessions + 1);
    std::vector<std::thread> threads;
    const auto t0 = Clock::now();
    for (Session& s : all) threads.emplace_back(drive, std::ref(s), std::cref(tourKeys), std::ref(atClosing));
    atClosing.arrive_and_wait();
    for (Session& s : all) s.pssKb = pssKb(s.pid);
    atClosing.arrive_and_wait();
    for (std::thread& t : threads) t.join();
    const double wallS = std::chrono::duration<double>(Clock::now() - t0).count();
    int failed = 0;
    for (Session& s : all) {
        rusage usage{};
        int status = 0;
        ::wait4(s.pid, &status, 0, &usage);
        s.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                  (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
        if (!s.ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        ::close(s.fd);
    }
    std::string rm = saveDir + "/tour.txt";
    ::unlink(rm.c_str());
    ::rmdir(saveDir.c_str());

    long pssTotal = 0, pssMax = 0;
    double cpuTotal = 0, cpuMax = 0, slowest = 0;
    std::vector<double> answers;
    for (const Session& s : all) {
        pssTotal += s.pssKb;
        pssMax = std::max(pssMax, s.pssKb);
        cpuTotal += s.cpuMs;
        cpuMax = std::max(cpuMax, s.cpuMs);
        slowest = std::max(slowest, s.slowestMs);
        answers.insert(answers.end(), s.answersMs.begin(), s.answersMs.end());
    }
    std::sort(answers.begin(), answers.end());
    const auto at = [&](double q) {
        return answers.empty() ? 0.0 : answers[static_cast<size_t>(q * (answers.size() - 1))];
    };
    std::printf("sessions %d\nfailed %d\nkeys %zu\nwall-s %.1f\n", sessions, failed, tourKeys.size(), wallS);
    std::printf("pss-total-kb %ld\npss-per-caller-kb %ld\npss-max-kb %ld\n", pssTotal, pssTotal / sessions,
                pssMax);
    std::printf("cpu-total-ms %.0f\ncpu-per-caller-ms %.1f\ncpu-max-ms %.1f\n", cpuTotal, cpuTotal / sessions,
                cpuMax);
    std::printf("answer-median-ms %.2f\nanswer-p99-ms %.2f\nanswer-slowest-ms %.2f\n", at(0.5), at(0.99),
                slowest);
    return failed == 0 ? 0 : 1;
}
