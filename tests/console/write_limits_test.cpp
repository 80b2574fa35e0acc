// A write's limits: a far end that keeps taking bytes, however slowly, is
// waited for; one that takes nothing for the stall limit ends the write as
// stalled, counted from the last byte it took; a hard deadline ends it
// whatever the progress.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "console/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A socket pair with the least buffering the kernel allows; the writer's end
// does not block.
struct NarrowPair {
    NarrowPair() {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd), 0);
        const int small = 1024;
        for (int end : fd) {
            ::setsockopt(end, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
            ::setsockopt(end, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        ::fcntl(fd[0], F_SETFL, O_NONBLOCK);
    }
    ~NarrowPair() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    int fd[2];
};

// The far end: takes what is waiting, at most perTurn bytes, every `every`,
// until it has taken `upTo` bytes (or ten seconds have passed); then nothing
// more.
struct SlowReader {
    SlowReader(int fd, milliseconds every, size_t upTo, size_t perTurn = 65536)
        : thread([=, this] {
              char buffer[65536];
              const auto giveUp = Clock::now() + std::chrono::seconds(10);
              while (taken < upTo && Clock::now() < giveUp) {
                  ::poll(nullptr, 0, static_cast<int>(every.count()));
                  for (size_t turn = 0; taken < upTo && turn < perTurn;) {
                      const ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, perTurn - turn), MSG_DONTWAIT);
                      if (n <= 0) break;
                      taken += static_cast<size_t>(n);
                      turn += static_cast<size_t>(n);
                  }
                  last = Clock::now();
              }
          }) {}
    ~SlowReader() { thread.join(); }
    size_t taken = 0;
    Clock::time_point last = Clock::now();
    std::thread thread;
};

TEST(WriteLimits, AFarEndThatKeepsTakingIsWaitedForPastTheStallLimit) {
    NarrowPair pair;
    // The reader takes a kilobyte every twentieth of the stall limit: the
    // write lasts at least 64 of its turns, and a busy machine's late turn of
    // the reader's thread is no stall.
    const std::string bytes(64 * 1024, 'x');  // many times what the line holds
    const auto start = Clock::now();
    Delivered d;
    {
        SlowReader reader(pair.fd[1], milliseconds(50), bytes.size(), 1024);
        d = terminal::writeAll(pair.fd[0], bytes.data(), bytes.size(), -1, 1000);
    }
    EXPECT_EQ(d, Delivered::all);
    EXPECT_GT(Clock::now() - start, milliseconds(2000)) << "the write took more than twice the stall limit";
}

TEST(WriteLimits, AFarEndThatStopsTakingStallsTheWriteByTheLimitAfterItsLastByte) {
    NarrowPair pair;
    const std::string bytes(256 * 1024, 'x');
    Delivered d;
    Clock::time_point ended, lastTaken;
    {
        SlowReader reader(pair.fd[1], milliseconds(100), 16 * 1024);
        d = terminal::writeAll(pair.fd[0], bytes.data(), bytes.size(), -1, 1000);
        ended = Clock::now();
        lastTaken = reader.last;
    }
    EXPECT_EQ(d, Delivered::stalled);
    EXPECT_GE(ended - lastTaken, milliseconds(900));
    EXPECT_LT(ended - lastTaken, milliseconds(3000));
}

TEST(WriteLimits, TheDeadlineEndsAWriteWhateverItsProgress) {
    NarrowPair pair;
    const std::string bytes(256 * 1024, 'x');
    Delivered d;
    const auto start = Clock::now();
    Clock::time_point ended;
    {
        SlowReader reader(pair.fd[1], milliseconds(50), 16 * 1024);
        d = terminal::writeAll(pair.fd[0], bytes.data(), bytes.size(), terminal::clockMs() + 200, 5000);
        ended = Clock::now();
    }
    EXPECT_EQ(d, Delivered::stalled);
    EXPECT_LT(ended - start, milliseconds(1000));
}

}  // namespace
