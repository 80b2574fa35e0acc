/*
 * Runs a program on a pseudo-terminal below a forked session leader and feeds what it writes to an
 * emulated screen. The leader sends the program's pid and then its wait statuses through a pipe,
 * where reap reads them, because the program is not the harness's own child. Nothing happens in
 * the background: output reaches the screen, the log and the peer only when drain runs, so the
 * wait loops call drain and reap in turn. Key waits compare the program's count of voluntary
 * context switches with a baseline taken just before the last action.
 */
#include "tests/support/pty_harness.h"

#include "tests/support/process_state.h"
#include "tests/support/terminal_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// The SIGHUP handler captures nothing and so needs a global; it is set before the handler is
// installed.
volatile pid_t shellChild = -1;  // in the harness's shell process: the program

// A deadline already past gives 0, never a negative number, which poll would take as no time
// limit.
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

PtyHarness::PtyHarness(int rows, int cols) : screen_(rows, cols), rows_(rows), cols_(cols) {
    env_ = {{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}};
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) fail("posix_openpt");
    slaveName_ = ptsname(master_);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    ioctl(master_, TIOCSWINSZ, &ws);
    // While this end stays open, a read of the master with no output gives EAGAIN, even after the
    // program has closed its own end.
    slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) fail("open slave");
    // drain reads until EAGAIN; on a blocking master its last read would hang.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyHarness::~PtyHarness() {
    if (running()) {
        kill(pid_, SIGKILL);
        kill(pid_, SIGCONT);
        reap(true);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (statusPipe_ >= 0) close(statusPipe_);
}

// A name is held once, so a value for TERM or LC_ALL replaces the constructor's default instead of
// adding a second entry.
void PtyHarness::setEnv(const std::string& name, const std::string& value) {
    for (auto& [n, v] : env_)
        if (n == name) {
            v = value;
            return;
        }
    env_.emplace_back(name, value);
}

void PtyHarness::start(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        const std::string name = s.substr(0, s.find('='));
        // The harness's pty is the terminal: none of the one the tests run in,
        // nor of a multiplexer they may run inside, nor of an SSH session
        // they may be run from (its reader's keys are timed for the network).
        if (name == "TERM" || name == "COLORTERM" || name == "LANG" || name.rfind("LC_", 0) == 0 ||
            name == "TMUX" || name == "STY" || name.rfind("TERM_PROGRAM", 0) == 0 ||
            name.rfind("SSH_", 0) == 0)
            continue;
        bool overridden = false;
        for (auto& [n, v] : env_) overridden |= n == name;
        if (!overridden) envStrings.push_back(s);
    }
    for (auto& [n, v] : env_) envStrings.push_back(n + "=" + v);
    // These pointers lead into envStrings and argStrings, so each list must be complete before its
    // pointers are taken and must not change until the exec.
    std::vector<char*> envp, argv;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    // Like a shell with job control: a session leader that owns the terminal
    // and runs the program in a process group of its own in the foreground, so
    // that stop signals work as on a real terminal; it reports the program's
    // wait statuses through a pipe and passes a hang-up on to it.
    int statusPipe[2];
    // Close-on-exec keeps the write end out of the program. With the harness's copy closed too, a
    // leader that dies early gives end of file in start's first read instead of a hang.
    if (pipe2(statusPipe, O_CLOEXEC) != 0) fail("pipe");
    shell_ = fork();
    if (shell_ < 0) fail("fork");
    if (shell_ == 0) {
        close(statusPipe[0]);
        // Has to come before the open: only a session leader without a controlling terminal can
        // acquire one.
        setsid();
        const int tty = open(slaveName_.c_str(), O_RDWR);  // becomes the controlling terminal
        if (tty < 0) _exit(126);
        ioctl(tty, TIOCSCTTY, 0);
        // Only the harness holds the far end, so that closing it hangs up.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != tty && fd != statusPipe[1]) close(fd);
        const pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            // Calling tcsetpgrp from a background group raises SIGTTOU, which would stop the child
            // here. The default is put back before the exec because an ignored signal stays
            // ignored across it.
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(tty, getpid());
            signal(SIGTTOU, SIG_DFL);
            dup2(tty, STDIN_FILENO);
            dup2(tty, STDOUT_FILENO);
            close(tty);
            signal(SIGPIPE, SIG_DFL);
            execve(program.c_str(), argv.data(), envp.data());
            // A failed exec is not an error in start, which still gets a pid; it shows later as
            // exit code 127.
            _exit(127);
        }
        // Parent and child both set the group, so it exists whichever of them runs first.
        setpgid(child, child);
        shellChild = child;
        signal(SIGHUP, [](int) { kill(shellChild, SIGHUP); });
        // Ignored only after the fork, so the program does not inherit this while the leader
        // survives to report on it.
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTOU, SIGTTIN}) signal(sig, SIG_IGN);
        if (write(statusPipe[1], &child, sizeof child) != sizeof child) _exit(1);
        for (;;) {
            int status = 0;
            // WUNTRACED makes stops return as well, so one program can yield several statuses; the
            // loop ends only on an exit or a death by signal.
            if (waitpid(child, &status, WUNTRACED) < 0) {
                if (errno == EINTR) continue;
                _exit(1);
            }
            if (write(statusPipe[1], &status, sizeof status) != sizeof status) _exit(1);
            if (WIFEXITED(status) || WIFSIGNALED(status)) _exit(0);
        }
    }
    close(statusPipe[1]);
    statusPipe_ = statusPipe[0];
    pid_t child = -1;
    if (read(statusPipe_, &child, sizeof child) != sizeof child) fail("start the program");
    pid_ = child;
    // Made non-blocking only now, since the read above must wait for the leader to send the pid.
    fcntl(statusPipe_, F_SETFL, fcntl(statusPipe_, F_GETFL) | O_NONBLOCK);
    // Any real count, even 0, is above -1, so the first key wait needs no action before it.
    baseline_ = -1;
}

// Must run before the action. If the count is 41 and the program wakes and blocks again, 42 > 41
// ends the wait; a baseline taken afterwards could already be 42 and the wait would time out.
void PtyHarness::markAction() {
    baseline_ = voluntarySwitches();
}

void PtyHarness::sendKeys(std::string_view bytes) {
    markAction();
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            drain();  // the program may be waiting for us to read its output
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            fail("write to terminal");
        }
    }
}

void PtyHarness::drain() {
    if (master_ < 0) return;
    char buf[8192];
    for (;;) {
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n > 0) {
            screen_.write(std::string_view(buf, static_cast<size_t>(n)));
            output_.append(buf, static_cast<size_t>(n));
            if (peer_) answer(peer_->take(std::string_view(buf, static_cast<size_t>(n))));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // EAGAIN: nothing more now; EIO: the terminal is gone
    }
}

// Draining while still holding adds answers to output already written behind the earlier ones. The
// flag is cleared before answer is called, which would otherwise store them again.
void PtyHarness::releaseAnswers() {
    drain();
    holding_ = false;
    const std::string held = std::move(held_);
    held_.clear();
    answer(held);
}

// The peer's answers go back as the terminal's input, as a real one's do.
void PtyHarness::answer(std::string_view bytes) {
    if (holding_) {
        held_ += bytes;
        return;
    }
    // The program is to wake for them, and block again, before a key read
    // counts: they reach it a moment after they are written.
    if (!bytes.empty()) baseline_ = std::max(baseline_, voluntarySwitches());
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            // Does not drain while the queue is full, as sendKeys does, because drain is itself a
            // caller of this method.
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else if (n < 0 && errno != EINTR) {
            return;  // the terminal is gone
        }
    }
}

long PtyHarness::voluntarySwitches() const {
    return ::voluntarySwitches(pid_);
}

bool PtyHarness::blockedOnKeyRead() const {
    return ::blockedOnKeyRead(pid_);
}

// Returns whether the program has ended. Stops met on the way only set stopped_; without block, an
// empty pipe gives false at once.
bool PtyHarness::reap(bool block) {
    if (pid_ <= 0 || ended_) return ended_;
    for (;;) {
        int status = 0;
        const ssize_t n = read(statusPipe_, &status, sizeof status);
        if (n < 0 && errno == EAGAIN && block) {
            pollfd p{statusPipe_, POLLIN, 0};
            poll(&p, 1, -1);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n != sizeof status) return false;
        if (WIFSTOPPED(status)) {
            stopped_ = true;
            continue;
        }
        status_ = status;
        ended_ = true;
        // The leader exits right after sending the final status, so this wait is brief and leaves
        // no zombie.
        waitpid(shell_, nullptr, 0);
        return true;
    }
}

bool PtyHarness::waitForKeyRead(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        drain();
        if (reap(false)) {
            drain();
            return false;
        }
        int queued = 0;
        // Input still queued means the program has yet to wake for it, so the blocked state seen
        // is the old one.
        if (blockedOnKeyRead() && ioctl(slave_, FIONREAD, &queued) == 0 && queued == 0) {
            const long switches = voluntarySwitches();
            if (switches > baseline_) {
                // A read of the master waits for output still on its way.
                drain();
                // An unchanged count shows that the program did not block anew during the drain,
                // so the screen holds what it wrote before this wait.
                if (blockedOnKeyRead() && voluntarySwitches() == switches) return true;
            }
        }
        if (msLeft(deadline) == 0) return false;
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, 5);  // wake on output, else look again shortly
    }
}

bool PtyHarness::waitForScreen(const std::function<bool(const VtScreen&)>& ready, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        drain();
        if (ready(screen_)) return true;
        // No further output is expected in these cases, so the last of it is drained and ready has
        // the final say.
        if (msLeft(deadline) == 0 || master_ < 0 || reap(false)) {
            drain();
            return ready(screen_);
        }
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, msLeft(deadline));  // wakes on the next output
    }
}

void PtyHarness::resize(int rows, int cols) {
    markAction();
    rows_ = rows;
    cols_ = cols;
    drain();
    // Output written for the old size is drained first, and the emulator changes before the
    // kernel's signal, so the redraw meets a screen of the new size.
    screen_.resize(rows, cols);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

void PtyHarness::suspendOutput() {
    tcflow(slave_, TCOOFF);
}

void PtyHarness::resumeOutput() {
    markAction();  // the program carries on from here
    tcflow(slave_, TCOON);
}

void PtyHarness::sendSignal(int sig) {
    markAction();
    kill(pid_, sig);
}

// Output is saved before the ends close. The -1 values then make drain return at once and keep the
// destructor from closing them again.
void PtyHarness::closeTerminal() {
    drain();
    if (slave_ >= 0) close(slave_);
    slave_ = -1;
    if (master_ >= 0) close(master_);
    master_ = -1;
}

std::string PtyHarness::inputLeft() {
    termios was{};
    if (slave_ < 0 || tcgetattr(slave_, &was) != 0) return "";
    termios raw = was;
    cfmakeraw(&raw);
    // With both at 0, a read of an empty queue returns 0 at once, which ends the loop below. The
    // bytes read are consumed, so a second call does not return them.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);  // a half line is read too; nothing flushed
    std::string left;
    char buffer[256];
    for (ssize_t n; (n = read(slave_, buffer, sizeof buffer)) > 0;) left.append(buffer, static_cast<size_t>(n));
    tcsetattr(slave_, TCSANOW, &was);
    return left;
}

std::string PtyHarness::terminalModes() const {
    termios t{};
    if (slave_ < 0 || tcgetattr(slave_, &t) != 0) return "no terminal";
    std::ostringstream s;
    s << std::hex << t.c_iflag << ':' << t.c_oflag << ':' << t.c_cflag << ':' << t.c_lflag;
    // The cast prints a number rather than a character, and hex is still in force: a value of 27
    // appears as 1b.
    for (cc_t c : t.c_cc) s << ':' << static_cast<unsigned>(c);
    s << ':' << cfgetispeed(&t) << ':' << cfgetospeed(&t);
    return s.str();
}

bool PtyHarness::waitForExit(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        drain();
        if (reap(false)) {
            drain();
            return true;
        }
        if (msLeft(deadline) == 0) return false;
        if (master_ >= 0) {
            pollfd p{master_, POLLIN, 0};
            poll(&p, 1, 5);
        } else {
            poll(nullptr, 0, 5);
        }
    }
}

bool PtyHarness::waitForStop(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Only a stop whose status is read during this call counts; one that an earlier wait took from
    // the pipe is forgotten.
    stopped_ = false;
    for (;;) {
        drain();
        if (reap(false)) return false;
        if (stopped_) {
            drain();
            return true;
        }
        if (msLeft(deadline) == 0) return false;
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, 5);
    }
}

// The ended_ test matters because status_ starts at 0, which would read as a normal exit with code
// 0.
int PtyHarness::exitCode() const {
    return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int PtyHarness::killedBy() const {
    return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

// A program killed by SIGKILL, signal 9, gives 137; one that exits with 3 gives 3; one still
// running gives -1.
int PtyHarness::exitStatus() const {
    return killedBy() ? 128 + killedBy() : exitCode();
}
