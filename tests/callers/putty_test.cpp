// The real PuTTY, on a virtual display, as a --telnet caller's client: it
// says who it is when asked, and so gets the PC's exact colours (its brown
// as 24-bit colour), never a palette set; with its terminal type set to
// vt100 it gets the DEC line-drawing set designated before the first box.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/callers/remote_caller.h"
#include "tests/support/scratch_files.h"

namespace {

constexpr const char* PUTTY = "/usr/bin/putty";
constexpr const char* XVFB = "/usr/bin/Xvfb";

// A program of the test's own, ended by its pid.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, int keepFd = -1) {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            std::vector<char*> args;
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A virtual display of its own; its number once it is ready, or -1.
int startDisplay(std::unique_ptr<Child>& xvfb) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return -1;
    xvfb =
        std::make_unique<Child>(std::vector<std::string>{XVFB, "-displayfd", std::to_string(ready[1]),
                                                         "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                                std::vector<std::string>{}, ready[1]);
    ::close(ready[1]);
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 20000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    return number.empty() ? -1 : std::stoi(number);
}

// Reads the session log until it holds what shows (or the time runs out).
template <class Shows>
bool logShows(const std::string& path, Shows&& shows, std::string& log, int timeoutMs = 20000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        log = text.str();
        if (shows(log)) return true;
        if (Clock::now() > deadline) return false;
        ::poll(nullptr, 0, 50);
    }
}

class Putty : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(PUTTY, X_OK) != 0 || ::access(XVFB, X_OK) != 0) {
            if (std::getenv("CI")) FAIL() << "putty or Xvfb is missing";
            GTEST_SKIP() << "putty or Xvfb is missing";
        }
        display_ = startDisplay(xvfb_);
        ASSERT_GE(display_, 0) << "Xvfb did not start";
    }

    // PuTTY as a caller of a --telnet door, its window of 80x25 (its own
    // default has 24 rows), with the terminal type given (empty: its own,
    // xterm), the screen it was sent logged.
    std::unique_ptr<Child> call(ScratchDir& dir, const OneShotInetd& door, const std::string& terminalType) {
        ::mkdir(dir.file(".putty").c_str(), 0700);
        ::mkdir(dir.file(".putty/sessions").c_str(), 0700);
        std::string settings = "TermWidth=80\nTermHeight=25\n";
        if (!terminalType.empty()) settings += "TerminalType=" + terminalType + "\n";
        writeFile(dir.file(".putty/sessions/caller"), settings);
        const std::string session = "caller";
        std::vector<std::string> argv = {PUTTY, "-load", session};
        argv.insert(argv.end(), {"-telnet", "-P", std::to_string(door.port()), "-sessionlog",
                                 dir.file("screen.log"), "-logoverwrite", "127.0.0.1"});
        return std::make_unique<Child>(
            argv, std::vector<std::string>{"DISPLAY=:" + std::to_string(display_), "HOME=" + dir.path()});
    }

    std::unique_ptr<Child> xvfb_;
    int display_ = -1;
};

TEST_F(Putty, SaysWhoItIsAndGetsThePcsBrownExactly) {
    ScratchDir dir;
    OneShotInetd door({QW_QUILLWIRE, "/0", "--telnet"});
    const auto putty = call(dir, door, "");
    std::string log;
    // PageOne's Quit button stands on brown: #AA5500 as 24-bit colour.
    EXPECT_TRUE(logShows(
        dir.file("screen.log"),
        [](const std::string& l) { return l.find("48;2;170;85;0m") != std::string::npos; }, log))
        << "no exact brown in " << log.size() << " bytes: " << log;
    EXPECT_EQ(log.find("\x1b]4;"), std::string::npos) << "a palette set";
}

TEST_F(Putty, AsAVt100GetsTheLineDrawingSetDesignatedFirst) {
    ScratchDir dir;
    OneShotInetd door({QW_QUILLWIRE, "/0", "--telnet"});
    const auto putty = call(dir, door, "vt100");
    std::string log;
    EXPECT_TRUE(logShows(
        dir.file("screen.log"), [](const std::string& l) { return l.find('\x0e') != std::string::npos; },
        log))
        << "no box line from the DEC set in " << log.size() << " bytes";
    const size_t designated = log.find("\x1b)0"), shifted = log.find('\x0e');
    EXPECT_LT(designated, shifted) << "the set designated before the first SO";
}

}  // namespace
