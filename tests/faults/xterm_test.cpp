// The real xterm and st, on a virtual X display: the modes the reader changes
// while reading (the cursor, autowrap, Alt sending ESC) and the user's own
// palette stand as they were before it once it has gone, by each ending
// signal, as the terminal itself reports them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/scratch_files.h"

namespace {

using std::string;

constexpr const char* XTERM = "/usr/bin/xterm";
constexpr const char* ST = "/usr/bin/st";
constexpr const char* XVFB = "/usr/bin/Xvfb";

// A virtual X display of its own for the test's life.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            // Xvfb picks a free display and writes its number to the descriptor.
            const string fd = std::to_string(fds[1]);
            ::execl(XVFB, XVFB, "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    string name_;
};

// The terminal running the probe to its end; false if it did not end in time.
// xterm's entry has no palette to set; xterm-256color's has.
bool runInTerminal(const char* terminal, const string& display, const string& out, int signal) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);  // the terminal's words on fonts it does not find
        const string sig = std::to_string(signal);
        const bool st = string(terminal) == ST;
        // st sets TERM itself (st-256color); xterm is told.
        if (!st) ::setenv("TERM", "xterm-256color", 1);
        ::execl(terminal, terminal, st ? "-g" : "-geometry", "80x25", "-e", QW_XTERM_PROBE, out.c_str(),
                QW_QUILLWIRE, sig.c_str(), st ? "palette" : "modes", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            return false;
        }
        ::poll(nullptr, 0, 20);  // xterm is not ours to synchronise with
    }
    return true;
}

TEST(Xterm, TheModesAndPaletteStandAsTheyWereAfterEveryEndingSignal) {
    for (const char* tool : {XTERM, ST, XVFB})
        if (::access(tool, X_OK) != 0) {
            if (std::getenv("CI")) FAIL() << tool << " is missing";
            GTEST_SKIP() << tool << " is missing";
        }
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ScratchDir dir;
    for (const char* terminal : {XTERM, ST}) {
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(string(terminal) + " " + std::to_string(signal));
            const string out = dir.file("modes");
            ::unlink(out.c_str());
            ASSERT_TRUE(runInTerminal(terminal, display.name(), out, signal));
            const string text = readFile(out);
            const size_t newline = text.find('\n');
            ASSERT_NE(newline, string::npos) << text;
            const string before = text.substr(0, newline),
                         after = text.substr(newline + 1, text.size() - newline - 2);
            // Hidden, autowrap on, Alt plain: each the other way while reading.
            if (string(terminal) == XTERM) {
                EXPECT_EQ(before.substr(0, 16), "25:2 7:1 1036:2 ");
            }
            // The user's theme, as the terminal tells it.
            EXPECT_NE(before.find(" 1=rgb:1212/3434/5656 "), string::npos) << before;
            EXPECT_NE(before.find(" 12=rgb:0a0a/0b0b/0c0c "), string::npos) << before;
            EXPECT_EQ(before.find("=?"), string::npos) << before;
            EXPECT_EQ(after, before);
        }
    }
}

}  // namespace
