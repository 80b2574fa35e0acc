// A caller on a real client (telnet, ssh) in tmux, reaching the reader through
// a real daemon on a loopback port: the daemon started as inetd would, the
// reader found below it, and each key answered once the reader waits for the
// next one and the client shows what it wrote.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/callers/caller_tour.h"
#include "tests/support/process_state.h"
#include "tests/support/process_tree.h"
#include "tests/support/tmux_terminal.h"

// A tool the test needs: missing, it fails in CI and skips elsewhere.
#define REQUIRE_TOOL(path)                                          \
    do {                                                            \
        if (::access(path, X_OK) != 0) {                            \
            if (std::getenv("CI")) FAIL() << path << " is missing"; \
            GTEST_SKIP() << path << " is missing";                  \
        }                                                           \
    } while (0)

// A free loopback port: the kernel picks one, and it is let go again for the
// daemon to bind (sshd cannot be handed a socket).
inline int freeLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// Runs a server for one connection on a loopback port of its own, as inetd
// does: the accepted socket is its standard input and output.
class OneShotInetd {
public:
    explicit OneShotInetd(const std::vector<std::string>& server) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(s, 1);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int c = ::accept(s, nullptr, nullptr);
            if (c < 0) ::_exit(127);
            ::dup2(c, 0);
            ::dup2(c, 1);
            std::vector<char*> argv;
            for (const std::string& w : server) argv.push_back(const_cast<char*>(w.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(s);
    }
    ~OneShotInetd() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

private:
    int port_ = 0;
    pid_t pid_ = -1;
};

inline std::string realPath(const char* path) {
    char buffer[PATH_MAX];
    return ::realpath(path, buffer) ? buffer : path;
}

inline bool processGone(pid_t pid) {
    int status;
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;  // ours, as subreaper
    struct stat st;
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0) return true;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

using Clock = std::chrono::steady_clock;

class RemoteCaller {
public:
    // The client runs in tmux; the reader is looked for below root.
    RemoteCaller(const std::vector<std::string>& client, pid_t root) : root_(root) {
        terminal_.start(client);
    }

    // Waits for the reader to appear (below root, or root itself once it has
    // become the reader), block on its first key read and show rows.
    bool connect(const std::vector<std::string>& expected, int timeoutMs = 20000) {
        return connectUntil([&](const std::vector<std::string>& rows) { return rows == expected; },
                            timeoutMs);
    }

    template <class Shows>
    bool connectUntil(Shows&& shows, int timeoutMs = 20000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        const std::string exe = realPath(QW_QUILLWIRE);
        while (reader_ < 0) {
            const std::vector<pid_t> found = descendantsRunning(root_, exe);
            if (exeOf(root_) == exe) reader_ = root_;
            if (!found.empty()) reader_ = found.front();
            if (Clock::now() > deadline) return false;
            pace();
        }
        return settleOn(0, shows, deadline);
    }

    // Presses keys, then waits until the reader blocks for the next key and
    // the client's screen shows the expected rows.
    bool press(const std::vector<std::string>& keys, const std::vector<std::string>& expected,
               int timeoutMs = 20000) {
        const long before = voluntarySwitches(reader_);
        terminal_.pressKeys(keys);
        return settle(before, expected, Clock::now() + std::chrono::milliseconds(timeoutMs));
    }

    // The same, for a screen that shows what the test looks for.
    template <class Shows>
    bool pressUntil(const std::vector<std::string>& keys, Shows&& shows, int timeoutMs = 20000) {
        const long before = voluntarySwitches(reader_);
        terminal_.pressKeys(keys);
        return settleOn(before, shows, Clock::now() + std::chrono::milliseconds(timeoutMs));
    }

    pid_t reader() const { return reader_; }
    TmuxTerminal& terminal() { return terminal_; }
    const std::vector<std::string>& lastRows() const { return rows_; }

    // Waits for the reader to be gone after the connection dropped.
    bool waitForReaderGone(int timeoutMs = 10000) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!processGone(reader_)) {
            if (Clock::now() > deadline) return false;
            pace();
        }
        return true;
    }

private:
    // Paces a wait on another process without a fixed sleep: a short poll on nothing.
    static void pace() { ::poll(nullptr, 0, 10); }

    bool settle(long before, const std::vector<std::string>& expected, Clock::time_point deadline) {
        return settleOn(
            before, [&](const std::vector<std::string>& rows) { return rows == expected; }, deadline);
    }

    template <class Shows>
    bool settleOn(long before, Shows&& shows, Clock::time_point deadline) {
        bool blocked = false;
        for (;;) {
            if (!blocked) blocked = blockedOnKeyRead(reader_) && voluntarySwitches(reader_) > before;
            if (blocked) {
                rows_ = terminal_.rows();
                if (shows(rows_)) return true;
            }
            if (Clock::now() > deadline) {
                if (!blocked) rows_ = terminal_.rows();
                return false;
            }
            pace();
        }
    }

    TmuxTerminal terminal_;
    pid_t root_;
    pid_t reader_ = -1;
    std::vector<std::string> rows_;
};

// Where two screens differ, for a failure message.
inline std::string rowDiff(const std::vector<std::string>& got, const std::vector<std::string>& want) {
    std::string out;
    for (size_t r = 0; r < want.size() && r < got.size(); ++r)
        if (got[r] != want[r])
            out += "row " + std::to_string(r + 1) + ": got [" + got[r] + "] want [" + want[r] + "]\n";
    return out;
}

// A caller shown the intro who types nothing: gone by the idle limit of
// --idle 0.05 (3 s), and not long before it.
inline void expectGoneByTheIdleLimit(RemoteCaller& caller) {
    ScreenModel model;
    feed(model, screenOut(introArtScreen));
    ASSERT_TRUE(caller.connect(modelRows(model))) << rowDiff(caller.lastRows(), modelRows(model));
    const auto shown = Clock::now();
    ASSERT_TRUE(caller.waitForReaderGone(9000)) << "still there well past the idle limit (3 s)";
    EXPECT_GT(Clock::now() - shown, std::chrono::milliseconds(2500));
}
