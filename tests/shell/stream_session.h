// Runs the real quillwire binary in stream mode: key bytes in DOS form on a pipe
// to its standard input, the screen stream read back from its standard output.
// Keys are sent only while the program is blocked reading its standard input
// (type-ahead is flushed), which Linux shows in /proc/PID/syscall; the count of
// voluntary context switches tells a new wait from the one before a send.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/process_state.h"

#include "tests/support/stream_text.h"

class StreamSession {
public:
    // Starts the program with these arguments (after the program name) in the
    // given working directory, and waits for its first key read.
    explicit StreamSession(const std::vector<std::string>& args, const std::string& cwd = "") {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(QW_QUILLWIRE));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(QW_QUILLWIRE, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        keys_ = in[1];
        screen_ = out[0];
        ::fcntl(screen_, F_SETFL, ::fcntl(screen_, F_GETFL) | O_NONBLOCK);
        waitForRead(-1);
    }

    ~StreamSession() {
        if (running_) {
            ::kill(pid_, SIGKILL);
            int status;
            ::waitpid(pid_, &status, 0);
        }
        if (keys_ >= 0) ::close(keys_);
        if (screen_ >= 0) ::close(screen_);
    }

    StreamSession(const StreamSession&) = delete;
    StreamSession& operator=(const StreamSession&) = delete;

    // Sends key bytes in one write and waits until the program has taken them
    // and blocks on its next key read, or has ended. True while it runs.
    bool send(const std::string& bytes) {
        const long before = switches();
        // A program that has ended (its output gone, say) has closed its end:
        // the write fails, and the program's end is what the caller sees.
        ::signal(SIGPIPE, SIG_IGN);
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(keys_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EPIPE) break;
            if (n <= 0) throw std::runtime_error("write to the program failed");
            done += static_cast<size_t>(n);
        }
        return waitForRead(before);
    }

    // A signal to the program (SIGWINCH, for one), and its next key read
    // waited for.
    void signal(int sig) {
        const long before = switches();
        ::kill(pid_, sig);
        waitForRead(before);
    }

    // The far end goes: its keys end, and the program is waited for; or its
    // screen is no longer read (the next write fails).
    void endKeys() {
        ::close(keys_);
        keys_ = -1;
        waitForRead(switches());
    }
    void stopReading() {
        ::close(screen_);
        screen_ = -1;
    }

    // Everything the program has written so far, and the part since a mark.
    const std::string& output() const { return output_; }
    size_t mark() const { return output_.size(); }
    std::string since(size_t mark) const { return output_.substr(mark); }

    bool running() const { return running_; }
    // The exit status once it has ended, or -1 for anything but a normal exit.
    int exitStatus() const { return !running_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    // Blocked for a key, with nothing left in the pipe.
    bool blockedOnKeyRead() const {
        int queued = 0;
        if (keys_ < 0) return false;
        if (::ioctl(keys_, FIONREAD, &queued) != 0 || queued != 0) return false;
        return ::blockedOnKeyRead(pid_);
    }
    long switches() const { return voluntarySwitches(pid_); }

    void drain() {
        if (screen_ < 0) return;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(screen_, buffer, sizeof buffer);
            if (n <= 0) return;
            output_.append(buffer, static_cast<size_t>(n));
        }
    }

    bool waitForRead(long before) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            drain();
            if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
                running_ = false;
                pollfd p{screen_, POLLIN, 0};
                while (screen_ >= 0 && ::poll(&p, 1, 1000) > 0 && (p.revents & POLLIN)) {
                    const size_t size = output_.size();
                    drain();
                    if (output_.size() == size) break;
                }
                return false;
            }
            if (blockedOnKeyRead() && switches() > before) {
                drain();
                return true;
            }
            // Pace the loop on the program's output, not on a clock.
            pollfd p{screen_, POLLIN, 0};
            ::poll(&p, 1, 1);
        }
        throw std::runtime_error("the program neither waited for a key nor ended");
    }

    pid_t pid_ = -1;
    int keys_ = -1;
    int screen_ = -1;
    bool running_ = true;
    int status_ = 0;
    std::string output_;
};
