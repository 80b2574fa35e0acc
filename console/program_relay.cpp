#include "console/program_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/terminal.h"

namespace {

// Bytes waiting for one side; a full buffer stops reading from the other.
constexpr size_t RELAY_BUFFER_MAX = 64 * 1024;

// The parent returns at once with the pid, or -1 if fork failed; the child never returns. A failed
// execvp ends it with status 127, which finish reports as no success.
pid_t startProgram(const char* const* argv, int end) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // A reader that dies takes its sender with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(end, 0);
    ::dup2(end, 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    // Blocked and ignored signals survive exec, so both are reset for the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
}

// Stops the program and collects it; true if it exited with status 0.
bool finish(pid_t pid, bool kill) {
    if (kill) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return !kill && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One direction's bytes that wait for their side to take them.
struct Pending {
    std::string bytes;
    bool room() const { return bytes.size() < RELAY_BUFFER_MAX; }
};

// As much as fd takes now, never waiting; false when that side is gone.
bool writeSome(int fd, bool socket, Pending& p) {
    if (p.bytes.empty()) return true;
    const ssize_t n = socket ? ::send(fd, p.bytes.data(), p.bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                             : ::write(fd, p.bytes.data(), p.bytes.size());
    if (n > 0) {
        p.bytes.erase(0, static_cast<size_t>(n));
        return true;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

class Relay {
public:
    Relay(const RelaySetup& setup, int program) : setup_(setup), program_(program) {
        // The caller's side: a description of its own that does not block,
        // where it can have one (a socket is sent to without waiting instead).
        callerOut_ = ::open(("/proc/self/fd/" + std::to_string(setup.outFd)).c_str(),
                            O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        callerSocket_ = ::fstat(setup.outFd, &st) == 0 && S_ISSOCK(st.st_mode);
        if (callerOut_ >= 0 && callerSocket_) {
            ::close(callerOut_);
            callerOut_ = -1;
        }
    }
    ~Relay() {
        if (callerOut_ >= 0) ::close(callerOut_);
    }

    // What ended the relay: the program done (its own exit decides), the
    // caller gone, or a limit.
    enum class End { programDone, callerGone, limit };

    End run() {
        long silentUntil = terminal::clockMs() + setup_.answerWaitMs;
        long programStall = -1, callerStall = -1;  // since when each side has bytes it does not take
        char buffer[8192];
        for (;;) {
            const long now = terminal::clockMs();
            if (callerStall < 0 && !toCaller_.bytes.empty()) callerStall = now;
            if (programStall < 0 && !toProgram_.bytes.empty()) programStall = now;
            long until = silentUntil;
            if (setup_.deadlineMs >= 0) until = std::min(until, setup_.deadlineMs);
            if (callerStall >= 0) until = std::min(until, callerStall + setup_.stallMs);
            if (programStall >= 0) until = std::min(until, programStall + setup_.stallMs);
            if (now >= until) return End::limit;
            // A hang-up is seen even while the caller's bytes cannot be taken.
            pollfd fds[2] = {{program_, 0, 0}, {setup_.inFd, POLLRDHUP, 0}};
            if (toCaller_.room()) fds[0].events |= POLLIN;
            if (!toProgram_.bytes.empty()) fds[0].events |= POLLOUT;
            if (toProgram_.room()) fds[1].events |= POLLIN;
            const int n = ::poll(fds, 2, static_cast<int>(until - now));
            if (n < 0 && errno != EINTR) return End::limit;
            if (n <= 0) continue;
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::read(program_, buffer, sizeof buffer);
                if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return flushToCaller();
                if (got > 0) fromProgram(buffer, static_cast<size_t>(got));
            }
            if ((fds[1].revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) && !toProgram_.room()) return End::callerGone;
            if (fds[1].revents & (POLLIN | POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) {
                const ssize_t got = ::read(setup_.inFd, buffer, sizeof buffer);
                if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return End::callerGone;
                if (got > 0) {
                    fromCaller(buffer, static_cast<size_t>(got));
                    silentUntil = terminal::clockMs() + setup_.silenceMs;
                }
            }
            if (!writeSome(program_, true, toProgram_)) toProgram_.bytes.clear();  // its exit decides
            if (!writeSome(callerFd(), callerSocket_, toCaller_)) return End::callerGone;
            if (toCaller_.bytes.empty()) callerStall = -1;
            if (toProgram_.bytes.empty()) programStall = -1;
        }
    }

private:
    int callerFd() const { return callerOut_ >= 0 ? callerOut_ : setup_.outFd; }

    void fromProgram(const char* bytes, size_t count) {
        if (setup_.telnet)
            telnet::escape(bytes, count, toCaller_.bytes);
        else
            toCaller_.bytes.append(bytes, count);
    }

    void fromCaller(const char* bytes, size_t count) {
        if (!setup_.telnet) {
            toProgram_.bytes.append(bytes, count);
            return;
        }
        reply_.clear();
        setup_.telnet->receive(bytes, count, toProgram_.bytes, reply_);
        toCaller_.bytes += reply_;
    }

    // The program is done: what it wrote last still reaches the caller, within the stall limit.
    End flushToCaller() {
        const long until = terminal::clockMs() + setup_.stallMs;
        while (!toCaller_.bytes.empty()) {
            if (!writeSome(callerFd(), callerSocket_, toCaller_)) return End::callerGone;
            const long left = until - terminal::clockMs();
            if (left <= 0) return End::limit;
            if (toCaller_.bytes.empty()) break;
            pollfd p{callerFd(), POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(left));
        }
        return End::programDone;
    }

    const RelaySetup& setup_;
    int program_;
    int callerOut_ = -1;
    bool callerSocket_ = false;
    Pending toCaller_, toProgram_;
    std::string reply_;
};

}  // namespace

RelayResult relayProgram(const char* const* argv, const RelaySetup& setup) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return RelayResult::failed;
    const pid_t pid = startProgram(argv, pair[1]);
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        return RelayResult::failed;
    }
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    Relay relay(setup, pair[0]);
    const Relay::End end = relay.run();
    ::close(pair[0]);
    if (end == Relay::End::programDone) return finish(pid, false) ? RelayResult::done : RelayResult::failed;
    finish(pid, true);
    return end == Relay::End::callerGone ? RelayResult::hungUp : RelayResult::failed;
}
