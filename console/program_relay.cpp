/*
 * Runs a child program on one end of a socket pair and carries bytes between the other end and the
 * caller's connection in one poll loop. With a telnet codec set, the program's output is escaped
 * on its way out, and the caller's input is split into data for the program and a reply sent
 * straight back. The loop ends when the program closes its end, the connection fails or the
 * deadline passes. Each way out goes through finish, so the child is collected before the result
 * is returned.
 */
#include "console/program_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Writes all of it; false when the far end is gone.
bool writeAllTo(int fd, const char* data, size_t count) {
    // A short write moves on through the data and EINTR retries. A full non-blocking descriptor
    // gets 30 seconds to make room, after which the write counts as failed.
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 30000) <= 0) return false;
        } else {
            return false;
        }
    }
    return true;
}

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

// Clamped at 0, because poll takes a negative timeout as waiting forever.
int msUntil(Clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

}  // namespace

RelayResult relayProgram(const char* const* argv, const RelaySetup& setup) {
    int pair[2];
    // Both ends close on exec, so the program keeps just the dup2 copies on 0 and 1. The parent
    // must close pair[1] too, or the program's exit would never show as end of file on pair[0].
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return RelayResult::failed;
    const pid_t pid = startProgram(argv, pair[1]);
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        return RelayResult::failed;
    }
    const int program = pair[0];
    auto deadline = Clock::now() + std::chrono::milliseconds(setup.answerWaitMs);
    std::string out, data, reply;
    char buffer[8192];
    RelayResult result = RelayResult::failed;
    for (;;) {
        pollfd fds[2] = {{program, POLLIN, 0}, {setup.inFd, POLLIN, 0}};
        // Only bytes from the caller move the deadline; output from the program does not extend
        // it.
        const int n = ::poll(fds, 2, msUntil(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // the caller's terminal is silent: no ZMODEM there
            finish(pid, true);
            break;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::read(program, buffer, sizeof buffer);
            if (got <= 0) {  // the program is done with the connection
                result = finish(pid, false) ? RelayResult::done : RelayResult::failed;
                break;
            }
            out.clear();
            if (setup.telnet)
                telnet::escape(buffer, static_cast<size_t>(got), out);
            else
                out.assign(buffer, static_cast<size_t>(got));
            if (!writeAllTo(setup.outFd, out.data(), out.size())) {
                finish(pid, true);
                result = RelayResult::hungUp;
                break;
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            const ssize_t got = ::read(setup.inFd, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                finish(pid, true);
                result = RelayResult::hungUp;
                break;
            }
            data.clear();
            reply.clear();
            if (setup.telnet)
                setup.telnet->receive(buffer, static_cast<size_t>(got), data, reply);
            else
                data.assign(buffer, static_cast<size_t>(got));
            if (!reply.empty() && !writeAllTo(setup.outFd, reply.data(), reply.size())) {
                finish(pid, true);
                result = RelayResult::hungUp;
                break;
            }
            // A program that stopped reading has ended or will: its exit decides.
            writeAllTo(program, data.data(), data.size());
            deadline = Clock::now() + std::chrono::milliseconds(setup.silenceMs);
        }
    }
    ::close(program);
    return result;
}
