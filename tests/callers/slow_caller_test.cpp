// Callers who stop reading: however full their connection, the door ends at
// its idle limit with status 0, over a socket pair and over loopback TCP, as a
// door and as a raw telnet socket; a key halfway through the idle limit
// starts it again; and a caller who reads slowly is waited for while one who
// stops ends by the stall limit.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/door_session.h"
#include "tests/support/first_article.h"
#include "tests/support/process_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::string;

// The idle limit the tests run with: 0.05 minutes.
constexpr const char* IDLE = "0.05";
constexpr auto IDLE_TIME = std::chrono::milliseconds(3000);

// The reader on conn (stdin and stdout), bare mode: PageOne at once.
pid_t startReader(int conn, const std::vector<string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(conn, 0);
        ::dup2(conn, 1);
        std::vector<char*> argv = {const_cast<char*>(QW_QUILLWIRE), const_cast<char*>("/0")};
        for (const string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(QW_QUILLWIRE, argv.data());
        ::_exit(127);
    }
    ::close(conn);
    return pid;
}

// A key as a caller who still reads types it: what the reader writes is
// taken until it waits for the next key.
void typeAndRead(pid_t pid, int caller, char key) {
    const long before = voluntarySwitches(pid);
    ::send(caller, &key, 1, MSG_NOSIGNAL);
    char buffer[4096];
    while (voluntarySwitches(pid) == before || !blockedOnKeyRead(pid) ||
           ::recv(caller, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        pollfd p{caller, POLLIN, 0};
        ::poll(&p, 1, 5);
        while (::recv(caller, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }
}

// The caller opens an article and then only types: page turns the reader
// must paint, never a byte read back. Returns the reader's exit status, or
// -1 if it did not end within the time given.
int typeWithoutReading(pid_t pid, int caller, Clock::duration within) {
    // PageOne first (a telnet door waits a moment for the client to name its terminal).
    string shown;
    char buffer[4096];
    while (shown.find('\x1b') == string::npos) {
        pollfd p{caller, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return -1;
        const ssize_t n = ::recv(caller, buffer, sizeof buffer, 0);
        if (n <= 0) return -1;
        shown.append(buffer, static_cast<size_t>(n));
    }
    typeAndRead(pid, caller, firstArticle().key);
    typeAndRead(pid, caller, firstArticle().letter);
    const auto deadline = Clock::now() + within;
    int status = 0;
    while (Clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        ::send(caller, "DU", 2, MSG_DONTWAIT | MSG_NOSIGNAL);  // a full buffer just drops them
        pollfd p{caller, POLLOUT, 0};
        ::poll(&p, 1, 20);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

void shrink(int fd) {
    const int small = 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
}

struct Connection {
    int caller = -1, reader = -1;
};

Connection socketPair() {
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    return {pair[0], pair[1]};
}

Connection loopbackTcp() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    Connection c;
    c.caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    shrink(c.caller);  // before the connection, so the window stays small
    EXPECT_EQ(::connect(c.caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    c.reader = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    return c;
}

TEST(SlowCaller, ACallerWhoStopsReadingEndsAtTheIdleLimit) {
    struct Case {
        const char* what;
        Connection (*connect)();
        std::vector<string> args;
    };
    const Case cases[] = {
        {"door on a socket pair", socketPair, {"--door", "--idle", IDLE}},
        {"door on loopback TCP", loopbackTcp, {"--door", "--idle", IDLE}},
        {"telnet on loopback TCP", loopbackTcp, {"--telnet", "--idle", IDLE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connection conn = c.connect();
        shrink(conn.caller);
        shrink(conn.reader);
        const pid_t pid = startReader(conn.reader, c.args);
        // Well past the idle limit, well short of the stall limit (a minute).
        EXPECT_EQ(typeWithoutReading(pid, conn.caller, IDLE_TIME * 5), 0);
        ::close(conn.caller);
    }
}

// A caller who takes what has come only every so often (the kernel shows a
// far end's progress in steps of its buffers, not byte by byte) while asking
// for page after page: still connected after more than twice the stall
// limit; once it stops taking anything, the door ends by the stall limit
// after the last byte it took.
TEST(SlowCaller, ASlowReaderIsWaitedForAndOneWhoStopsEndsByTheStallLimit) {
    constexpr auto STALL = std::chrono::seconds(3);
    constexpr auto EVERY = std::chrono::milliseconds(1500);
    Connection conn = socketPair();
    shrink(conn.caller);
    shrink(conn.reader);
    const pid_t pid = startReader(conn.reader, {"--door", "--idle", "0", "--stall", "3"});
    char buffer[4096];
    string shown;
    while (shown.find('\x1b') == string::npos) {  // PageOne
        pollfd p{conn.caller, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 10000), 0) << "PageOne";
        const ssize_t n = ::recv(conn.caller, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        shown.append(buffer, static_cast<size_t>(n));
    }
    typeAndRead(pid, conn.caller, firstArticle().key);
    typeAndRead(pid, conn.caller, firstArticle().letter);
    auto lastTaken = Clock::now(), nextTake = Clock::now() + EVERY;
    long taken = 0, turns = 0;
    const auto slowUntil = Clock::now() + STALL * 2 + EVERY;
    while (Clock::now() < slowUntil) {
        ASSERT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "ended after " << taken << " bytes taken slowly";
        if (Clock::now() >= nextTake) {
            for (ssize_t n; (n = ::recv(conn.caller, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) taken += n;
            lastTaken = Clock::now();
            nextTake = lastTaken + EVERY;
        }
        if (::send(conn.caller, turns % 2 ? "D" : "U", 1, MSG_DONTWAIT | MSG_NOSIGNAL) == 1) ++turns;
        ::poll(nullptr, 0, 50);
    }
    EXPECT_GT(taken, 4096) << "the page turns were painted";
    // Now it takes nothing more.
    int status = -1;
    const auto deadline = lastTaken + STALL + std::chrono::seconds(3);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "still running past the stall limit after the last byte taken";
        }
        ::poll(nullptr, 0, 20);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GE(Clock::now() - lastTaken, STALL - std::chrono::milliseconds(100));
    ::close(conn.caller);
}

TEST(SlowCaller, AKeyHalfwayThroughTheIdleLimitStartsItAgain) {
    DoorSession s({{"/0", "--door", "--idle", IDLE}});
    const auto start = Clock::now();
    ASSERT_TRUE(s.started());
    while (Clock::now() < start + IDLE_TIME / 2) ::poll(nullptr, 0, 20);
    const auto keyAt = Clock::now();
    ASSERT_TRUE(s.send("x"));  // a key PageOne does nothing with
    // The first limit passes; the door goes on until the second.
    while (Clock::now() < start + IDLE_TIME + IDLE_TIME / 4) ::poll(nullptr, 0, 20);
    EXPECT_TRUE(s.running() && ::waitpid(s.pid(), nullptr, WNOHANG) == 0);
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_GE(Clock::now() - keyAt, IDLE_TIME);
}

}  // namespace
