// Runs the real quillwire as a board runs a door: the caller's connection is
// one end of a socket pair, on the program's standard input and output or on
// a descriptor of its own. The test holds the other end, as the caller's
// terminal would. Keys are sent once the program blocks reading a key (Linux
// shows it in /proc), and everything it writes is collected. Nothing sleeps.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process_state.h"

struct DoorSetup {
    DoorSetup(std::vector<std::string> a = {}, std::string c = {},
              std::vector<std::pair<std::string, std::string>> e = {})
        : args(std::move(a)), cwd(std::move(c)), env(std::move(e)) {}
    std::vector<std::string> args;                         // after the program name
    std::string cwd;                                       // where it runs; empty: here
    std::vector<std::pair<std::string, std::string>> env;  // set, or unset with an empty value
    bool onTerminal =
        false;              // the connection is a pseudo-terminal of 80x25 instead (a telnet or SSH session)
    int connectionFd = -1;  // -1: the connection on stdin and stdout; else that descriptor
                            // (stdin then /dev/null, stdout a pipe of its own)
};

class DoorSession {
public:
    explicit DoorSession(const DoorSetup& setup) {
        int pair[2], err[2], out[2];
        if (setup.onTerminal) {
            const winsize size{25, 80, 0, 0};
            if (::openpty(&pair[0], &pair[1], nullptr, nullptr, &size) != 0)
                throw std::runtime_error("openpty");
            ::fcntl(pair[0], F_SETFD, FD_CLOEXEC);
            ::fcntl(pair[1], F_SETFD, FD_CLOEXEC);
        } else if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            throw std::runtime_error("socketpair");
        }
        if (::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            if (setup.onTerminal) {
                ::setsid();
                ::ioctl(pair[1], TIOCSCTTY, 0);
            }
            if (setup.connectionFd < 0) {
                ::dup2(pair[1], 0);
                ::dup2(pair[1], 1);
            } else {
                ::dup2(pair[1], setup.connectionFd);
                const int null = ::open("/dev/null", O_RDONLY);
                ::dup2(null, 0);
                ::dup2(out[1], 1);
            }
            ::dup2(err[1], 2);
            for (const auto& [name, value] : setup.env) {
                if (value.empty())
                    ::unsetenv(name.c_str());
                else
                    ::setenv(name.c_str(), value.c_str(), 1);
            }
            if (!setup.cwd.empty() && ::chdir(setup.cwd.c_str()) != 0) ::_exit(127);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(QW_QUILLWIRE));
            for (const std::string& a : setup.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(QW_QUILLWIRE, argv.data());
            ::_exit(127);
        }
        ::close(pair[1]);
        ::close(err[1]);
        ::close(out[1]);
        fd_ = pair[0];
        err_ = err[0];
        stdout_ = out[0];
        for (int fd : {fd_, err_, stdout_}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    ~DoorSession() {
        if (running_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (int fd : {fd_, err_, stdout_})
            if (fd >= 0) ::close(fd);
    }
    DoorSession(const DoorSession&) = delete;
    DoorSession& operator=(const DoorSession&) = delete;

    // Waits for the first key read (or the end); true while it runs.
    // Its first key wait, once its first screen is out (a telnet door first
    // waits a moment for the client to name its terminal: that is no key wait).
    bool started() { return waitForOutput("\x1b") && waitForKeyRead(-1); }

    // Sends bytes as the caller's terminal would, then waits until the
    // program blocks on its next key read or ends. True while it runs.
    bool send(const std::string& bytes, int timeoutMs = 20000) {
        const long before = voluntarySwitches(pid_);
        const size_t shown = output_.size();
        sendOnly(bytes);
        if (!waitForKeyRead(before, timeoutMs)) return false;
        // A lone ESC last is a key only once its wait for the rest of a
        // sequence is over: the read that counts is the one after that wait.
        // It has acted once it has written something; until then it waits.
        if (bytes.empty() || bytes.back() != '\x1b') return true;
        const long waiting = voluntarySwitches(pid_);
        drain();
        return output_.size() != shown || waitForKeyRead(waiting, timeoutMs);
    }
    // Waits for a key read after the given count of voluntary switches
    // (voluntarySwitches(pid()) before an action not made through send).
    bool waitForKeyReadAfter(long before, int timeoutMs = 20000) { return waitForKeyRead(before, timeoutMs); }

    // Sends without waiting (for a program about to do something else).
    void sendOnly(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 1000);
                continue;
            }
            if (n <= 0) throw std::runtime_error("write to the program failed");
            done += static_cast<size_t>(n);
        }
    }

    // Reads until the output (from mark on) holds text (true) or the time runs out.
    bool waitForOutput(const std::string& text, int timeoutMs = 20000, size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (output_.find(text, from) == std::string::npos) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, msLeft(deadline)) <= 0) return false;
            if (!drain()) return output_.find(text, from) != std::string::npos;
        }
        return true;
    }

    // Waits for the program to end, collecting what it wrote.
    bool waitForExit(int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (running_) {
            drain();
            drainInto(err_, errors_);
            drainInto(stdout_, stdoutText_);
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                running_ = false;
                break;
            }
            if (msLeft(deadline) == 0) return false;
            pollfd p[2] = {{fd_, POLLIN, 0}, {err_, POLLIN, 0}};
            ::poll(p, 2, 5);
        }
        drain();
        drainInto(err_, errors_);
        drainInto(stdout_, stdoutText_);
        return true;
    }

    // The caller hangs up (a session's terminal closes).
    void hangUp() {
        ::close(fd_);
        fd_ = -1;
    }

    int connection() const { return fd_; }  // the caller's end, for a program of the test's (rz)
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }
    size_t mark() const { return output_.size(); }
    std::string since(size_t mark) const { return output_.substr(mark); }
    const std::string& errors() const { return errors_; }
    const std::string& standardOutput() const { return stdoutText_; }
    bool running() const { return running_; }
    int exitStatus() const { return !running_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    static int msLeft(std::chrono::steady_clock::time_point deadline) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        return ms < 0 ? 0 : static_cast<int>(ms);
    }
    // False at the end of the connection.
    bool drain() { return fd_ < 0 ? false : drainInto(fd_, output_); }
    static bool drainInto(int fd, std::string& into) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                into.append(buffer, static_cast<size_t>(n));
                continue;
            }
            return n < 0 && errno == EAGAIN;
        }
    }

    // While it has lent the connection to a program of its own (the ZMODEM
    // sender) its wait is for that program, not for a key.
    bool hasChild() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
        std::string child;
        return static_cast<bool>(in >> child);
    }

    bool waitForKeyRead(long before, int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            drain();
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                running_ = false;
                waitForExit();
                return false;
            }
            // The same sleep seen on both sides of the look at its system call,
            // and still the same once its output is all read.
            const long seen = voluntarySwitches(pid_);
            if (seen > before && blockedOnKeyRead(pid_) && !hasChild() && voluntarySwitches(pid_) == seen) {
                drain();
                if (blockedOnKeyRead(pid_) && voluntarySwitches(pid_) == seen) return true;
            }
            if (msLeft(deadline) == 0)
                throw std::runtime_error("the program neither waited for a key nor ended");
            pollfd p{fd_, POLLIN, 0};
            ::poll(&p, 1, 1);  // paced on the program's output
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1, err_ = -1, stdout_ = -1;
    bool running_ = true;
    int status_ = 0;
    std::string output_, errors_, stdoutText_;
};
