// The terminal session. Signal handlers only set flags and write a byte to a
// pipe, except where the process is about to stop or die: there they give the
// terminal back with async-signal-safe calls alone (write, tcsetattr,
// sigaction, sigprocmask, raise).
#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace terminal {
namespace {

termios savedModes{};
bool rawInput = false;
bool paintedOutput = false;
volatile sig_atomic_t taken = 0;

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t resizeFlag = 0;
volatile sig_atomic_t resumeFlag = 0;

// The give-back bytes, kept ready for a signal handler: two buffers, the
// handler reads the one exitIndex names.
constexpr size_t EXIT_SEQ_MAX = 64;
char exitSeq[2][EXIT_SEQ_MAX];
volatile sig_atomic_t exitLen[2] = {0, 0};
volatile sig_atomic_t exitIndex = 0;

bool exitStarted = false;
bool outputGone = false;

constexpr int FATAL_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT};

void rawWrite(int fd, const char* data, size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // in a handler nothing better can be done
        }
    }
}

void wake() {
    const int saved = errno;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
    }
    errno = saved;
}

// Async-signal-safe: gives the terminal back as the process leaves or stops.
void giveBackFromHandler() {
    if (!taken) return;
    if (paintedOutput) {
        const int i = exitIndex;
        rawWrite(STDOUT_FILENO, exitSeq[i], static_cast<size_t>(exitLen[i]));
    }
    if (rawInput) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    taken = 0;
}

// Sends the signal again with its default action and lets it through; the
// signal set is returned blocked again for the caller that carries on.
void raiseWithDefault(int sig, sigset_t& set) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigemptyset(&set);
    sigaddset(&set, sig);
    raise(sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);  // it takes effect here
}

void dieBySignal(int sig) {
    sigset_t set;
    raiseWithDefault(sig, set);
    _exit(128 + sig);
}

void onFatal(int sig) {
    // The other handled signals are blocked while this runs, so a second one
    // cannot interrupt the give-back.
    giveBackFromHandler();
    // A hang-up is a reader (or caller) gone: the program ends as it does at
    // the end of its input, with status 0.
    if (sig == SIGHUP) _exit(0);
    dieBySignal(sig);
}

void installHandler(int sig, void (*handler)(int));

void onStop(int) {
    const int saved = errno;
    giveBackFromHandler();
    sigset_t set;
    raiseWithDefault(SIGTSTP, set);  // the stop happens here
    // Continued.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    installHandler(SIGTSTP, onStop);
    resumeFlag = 1;
    wake();
    errno = saved;
}

void onContinue(int) {
    resumeFlag = 1;
    wake();
}

void onResize(int) {
    resizeFlag = 1;
    wake();
}

void installHandler(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int s : FATAL_SIGNALS) sigaddset(&sa.sa_mask, s);
    sigaddset(&sa.sa_mask, SIGTSTP);
    sigaddset(&sa.sa_mask, SIGCONT);
    sigaddset(&sa.sa_mask, SIGWINCH);
    sigaddset(&sa.sa_mask, SIGTTOU);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void setRaw() {
    termios raw = savedModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                          IXOFF | IXANY);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

// tcsetattr from a background process would stop it; a give-back goes through.
void setModesBack() {
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGTTOU);
    sigprocmask(SIG_BLOCK, &set, &old);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void atExitGiveBack() {
    giveBack();
}

}  // namespace

void setExitCursor(int row, int col) {
    const int next = 1 - exitIndex;
    const int n =
        std::snprintf(exitSeq[next], EXIT_SEQ_MAX, "\x1b[0m\x1b[?7h\x1b[?25h\x1b[%d;%dH", row + 1, col + 1);
    exitLen[next] = n > 0 ? n : 0;
    exitIndex = next;
}

void take(bool raw, bool painted) {
    rawInput = raw;
    paintedOutput = painted;
    if (rawInput && tcgetattr(STDIN_FILENO, &savedModes) != 0) rawInput = false;
    setExitCursor(0, 0);
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
    for (int s : FATAL_SIGNALS) installHandler(s, onFatal);
    installHandler(SIGTSTP, onStop);
    installHandler(SIGCONT, onContinue);
    installHandler(SIGWINCH, onResize);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(atExitGiveBack);
    }
    taken = 1;
    retake();
}

void retake() {
    taken = 1;
    if (rawInput) setRaw();
    if (paintedOutput) writeAll(STDOUT_FILENO, "\x1b[?7l", 5);  // no autowrap
}

void giveBack() {
    if (!taken) return;
    if (paintedOutput) {
        const int i = exitIndex;
        writeAll(STDOUT_FILENO, exitSeq[i], static_cast<size_t>(exitLen[i]));
    }
    if (rawInput) setModesBack();
    taken = 0;
}

bool windowSize(int& rows, int& cols) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

void writeAll(int fd, const char* data, size_t count) {
    while (count > 0 && !outputGone) {
        const ssize_t n = write(fd, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone else made the shared file non-blocking: wait until it drains.
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
        outputGone = true;  // hang-up, closed pipe, full disk: nobody is reading
        if (!exitStarted) endProcess();
    }
}

Wait waitForInput(int timeoutMs) {
    for (;;) {
        if (resizeFlag || resumeFlag) return Wait::event;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        const int n = poll(fds, wakePipe[0] >= 0 ? 2 : 1, timeoutMs);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            endProcess();
        }
        if (n == 0) return Wait::timeout;
        if (wakePipe[0] >= 0 && (fds[1].revents & POLLIN)) {
            char drain[64];
            while (read(wakePipe[0], drain, sizeof drain) > 0) {
            }
            if (resizeFlag || resumeFlag) return Wait::event;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) return Wait::input;
    }
}

unsigned takeEvents() {
    unsigned events = 0;
    if (resizeFlag) {
        resizeFlag = 0;
        events |= EVENT_RESIZE;
    }
    if (resumeFlag) {
        resumeFlag = 0;
        events |= EVENT_RESUMED;
    }
    return events;
}

size_t readInput(char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, size);
        if (n > 0) return static_cast<size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (poll(&p, 1, -1) >= 0 && !(p.revents & POLLIN) && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                return 0;
            continue;
        }
        return 0;  // end of input, EIO after a hang-up
    }
}

void exiting() {
    exitStarted = true;
}

void endProcess() {
    if (exitStarted) _exit(0);
    exitStarted = true;
    std::exit(0);
}

}  // namespace terminal
