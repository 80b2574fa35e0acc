// The terminal session. Signal handlers only set a flag and write a byte to a
// pipe; the program ends from its next wait or write. Where the process stops
// or faults and cannot carry on, the handler gives the terminal back itself,
// through the same async-signal-safe routine as every other way out.
#include "console/terminal.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "console/key_decoder.h"
#include "console/removed_on_exit.h"
#include "screen/glyph_encoding.h"

namespace terminal {
namespace {

// What the signal handlers reach lives at file scope; everything else of the
// session is the Session's below.

termios savedModes{};
bool rawInput = false;
bool paintedOutput = false;
volatile sig_atomic_t taken = 0;

// Terminal and pipe output goes through a description of its own that does
// not block, so that a write to a far end that reads nothing still notices
// a signal. -1: stdout itself (a file, a socket).
int outFd = -1;

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t resizeFlag = 0;
volatile sig_atomic_t resumeFlag = 0;
volatile sig_atomic_t endSignal = 0;  // the signal that ends the program, once caught
int exitSignal = 0;                   // the signal the process dies of after exit processing

// The bytes that give the terminal back, made before they are needed: a
// handler writes them as they are. Two, so that the one a handler may be
// writing is never the one being made again (as the terminal's answers come).
constexpr size_t SEQ_MAX = 2048;
char exitSeqs[2][SEQ_MAX];
size_t exitLens[2] = {0, 0};
volatile sig_atomic_t exitActive = 0;
// The keyboard protocol pushed: given back (popped) first on every way out.
volatile sig_atomic_t keyboardPushed = 0;

// A give-back writes for at most this long to a terminal that reads nothing.
constexpr int GIVE_BACK_MS = 1000;
// How often a write waiting on a slow socket looks whether its far end took anything.
constexpr long QUEUE_LOOK_MS = 1000;

// Faults and abort: the process cannot carry on after them.
constexpr int FAULT_SIGNALS[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
// Signals from elsewhere whose default action ends the process. SIGPIPE and
// SIGXFSZ are ignored instead: a failed write is reported where it happens.
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                                  SIGPROF, SIGVTALRM, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
struct sigaction faultDefault[std::size(FAULT_SIGNALS)];

long nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void drainWakePipe() {
    char drain[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
    }
}

// Writes to the terminal for at most ms milliseconds. Async-signal-safe.
void boundedWrite(const char* data, size_t count, int ms) {
    const int fd = outFd >= 0 ? outFd : STDOUT_FILENO;
    const long deadline = nowMs() + ms;
    while (count > 0) {
        const ssize_t n = write(fd, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN) return;
        const long left = deadline - nowMs();
        if (left <= 0) return;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

// The progressive keyboard enhancement: asked for while reading (CSI ? u);
// where the terminal answers, its first level (ESC, Alt and Ctrl keys as
// unambiguous CSI u sequences) is pushed, and popped as the terminal is given
// back.
constexpr char KEYBOARD_QUERY[] = "\x1b[?u";
constexpr char KEYBOARD_PUSH[] = "\x1b[>1u";
constexpr char KEYBOARD_POP[] = "\x1b[<u";

// The one routine that gives the terminal back, in the reverse order of
// taking it. Async-signal-safe.
void restoreTerminal() {
    if (!taken) return;
    taken = 0;
    const int saved = errno;
    if (keyboardPushed) boundedWrite(KEYBOARD_POP, sizeof KEYBOARD_POP - 1, GIVE_BACK_MS);
    keyboardPushed = 0;
    if (paintedOutput) {
        const int active = exitActive;
        boundedWrite(exitSeqs[active], exitLens[active], GIVE_BACK_MS);
    }
    if (rawInput) {
        // From a background process tcsetattr would stop it; a give-back goes through.
        sigset_t set, old;
        sigemptyset(&set);
        sigaddset(&set, SIGTTOU);
        sigprocmask(SIG_BLOCK, &set, &old);
        tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    errno = saved;
}

void wake() {
    const int saved = errno;
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);
    }
    errno = saved;
}

void onEnding(int sig) {
    if (!endSignal) endSignal = sig;
    wake();
}

// A fault or abort: the terminal back, the file gone, then the action there
// was before (the default, or a sanitizer's report) as the signal comes again
// once this handler returns.
void onFault(int sig) {
    restoreTerminal();
    removedOnExit::removeNow();
    for (size_t i = 0; i < std::size(FAULT_SIGNALS); ++i)
        if (FAULT_SIGNALS[i] == sig) sigaction(sig, &faultDefault[i], nullptr);
    raise(sig);
}

void installHandler(int sig, void (*handler)(int), bool restart, struct sigaction* old = nullptr);

// The signal's default action back, and a set of that signal alone; both
// safe inside a handler.
void defaultAction(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

sigset_t signalSet(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    return set;
}

void onStop(int) {
    const int saved = errno;
    restoreTerminal();
    defaultAction(SIGTSTP);
    sigset_t set = signalSet(SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the stop happens here
    // Continued.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    installHandler(SIGTSTP, onStop, true);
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

// Ending signals are caught without SA_RESTART: a blocking read or write
// returns, and the program ends from there.
void installHandler(int sig, void (*handler)(int), bool restart, struct sigaction* old) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int s : ENDING_SIGNALS) sigaddset(&sa.sa_mask, s);
    sigaddset(&sa.sa_mask, SIGTSTP);
    sigaddset(&sa.sa_mask, SIGCONT);
    sigaddset(&sa.sa_mask, SIGWINCH);
    sigaddset(&sa.sa_mask, SIGTTOU);
    sa.sa_flags = restart ? SA_RESTART : 0;
    sigaction(sig, &sa, old);
}

// A signal the program was started with ignored (nohup) stays ignored.
bool inheritedIgnored(int sig) {
    struct sigaction now {};
    return sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

void installHandlers() {
    for (int s : ENDING_SIGNALS)
        if (!inheritedIgnored(s)) installHandler(s, onEnding, false);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        if (!inheritedIgnored(s)) installHandler(s, onEnding, false);
    for (size_t i = 0; i < std::size(FAULT_SIGNALS); ++i)
        installHandler(FAULT_SIGNALS[i], onFault, true, &faultDefault[i]);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    if (!inheritedIgnored(SIGTSTP)) installHandler(SIGTSTP, onStop, true);
    installHandler(SIGCONT, onContinue, true);
    installHandler(SIGWINCH, onResize, true);
}

// A caught ending signal: the reading ends, the loops return, and the process
// dies of the signal once exit processing has given everything back (SIGHUP
// ends it as an end of input does, with status 0).
bool endingSignalled() {
    if (!endSignal) return false;
    exitSignal = endSignal == SIGHUP ? 0 : endSignal;
    return true;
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

// Autowrap, the cursor's visibility and meta-sends-escape (ASKED_MODES) are
// saved where the terminal can (XTSAVE; others ignore it) and asked for
// (DECRQM) besides; they are given back as the terminal answered, else as
// their usual values, and then by XTRESTORE.
constexpr char SAVE_MODES[] = "\x1b[?7;25;1036s";
constexpr char SET_MODES[] = "\x1b[?1036h\x1b[?7l";
constexpr char RESTORE_MODES[] = "\x1b[?7;25;1036r";
// The usual value of each asked mode: autowrap on, the cursor shown, meta plain.
constexpr bool USUALLY_SET[ASKED_MODE_COUNT] = {true, true, false};
// Asked last, answered by every terminal: once its answer has come, every
// answer asked for before it has too.
constexpr char ATTRIBUTES_QUERY[] = "\x1b[c";

// The session's state that no handler reaches: what it was taken with, what
// the terminal answered, and the state of stdout.
class Session {
public:
    // Makes the bytes that take the terminal and, from what it answers, give
    // it back; keysRead: the answers can be read (stdin is the terminal).
    void prepare(const TerminalCaps& caps, bool keysRead, const char* note) {
        caps_ = caps;
        note_ = note ? note : "";
        alternateScreen_ = !caps.enterScreen.empty() && caps.enterScreen.size() < SEQ_MAX / 8 &&
                           caps.exitScreen.size() < SEQ_MAX / 8;
        palette_ = !caps.setPalette.empty() && caps.setPalette.size() < SEQ_MAX / 2 &&
                   caps.resetPalette.size() < SEQ_MAX / 4;
        askModes_ = keysRead && caps.askModes;
        askPalette_ = keysRead && palette_ && caps.askPalette;
        asksWhoItIs_ = keysRead && caps.askIdentity;
        known_ = TerminalReplies{};
        enter_.clear();
        enter_ += SAVE_MODES;
        if (askModes_)
            for (int mode : ASKED_MODES) enter_ += "\x1b[?" + std::to_string(mode) + "$p";
        if (alternateScreen_) enter_ += caps.enterScreen;
        enter_ += SET_MODES;
        if ((caps.glyphs == GlyphEncoding::dec || lineRuns(caps)) && caps.enableAcs.size() < SEQ_MAX / 8)
            enter_ += caps.enableAcs;
        // The user's own colours asked for, one question each (some terminals
        // read one colour from a question), before the PC's are set.
        if (askPalette_)
            for (int n = 0; n < 16; ++n) enter_ += "\x1b]4;" + std::to_string(n) + ";?\x1b\\";
        if (palette_) enter_ += caps.setPalette;
        if (keysRead && caps.askKeyboard) enter_ += KEYBOARD_QUERY;
        // Who the terminal is (IDENTITY_QUERY): one of its own, not a multiplexer
        // called by its name, repeats glyphs of several bytes too.
        if (asksWhoItIs_) enter_ += IDENTITY_QUERY;
        asksAnything_ = askModes_ || askPalette_ || (keysRead && caps.askKeyboard) || asksWhoItIs_;
        if (asksAnything_) enter_ += ATTRIBUTES_QUERY;
        makeGiveBack();
    }

    // The note before the screen is taken, where the screen it was shown on
    // comes back.
    bool noteBeforeTaking() const { return alternateScreen_ && !note_.empty(); }
    const std::string& note() const { return note_; }
    const std::string& enter() const { return enter_; }

    void entered() {
        if (asksAnything_) ++answersOwed_;
    }
    int answersOwed() const { return answersOwed_; }
    bool asksWhoItIs() const { return asksWhoItIs_; }

    std::string_view answered(const TerminalReplies& r) {
        answersOwed_ = r.attributesAnswered >= answersOwed_ ? 0 : answersOwed_ - r.attributesAnswered;
        bool changed = false;
        if (askPalette_ && r.paletteAnswered) {
            for (int n = 0; n < 16; ++n)
                if (r.paletteAnswered & 1u << n)
                    known_.palette[static_cast<size_t>(n)] = r.palette[static_cast<size_t>(n)];
            known_.paletteAnswered = static_cast<uint16_t>(known_.paletteAnswered | r.paletteAnswered);
            changed = true;
        }
        for (size_t m = 0; askModes_ && m < r.modes.size(); ++m)
            if (r.modes[m] != ModeState::unasked) {
                known_.modes[m] = r.modes[m];
                changed = true;
            }
        if (changed) makeGiveBack();
        if (!r.keyboardOffered || !taken || !paintedOutput || !rawInput || keyboardPushed) return {};
        keyboardPushed = 1;
        return {KEYBOARD_PUSH, sizeof KEYBOARD_PUSH - 1};
    }

    // stdout as it was when the terminal was taken.
    bool stdoutSocket = false;  // sent to without waiting, never reopened
    bool outputGone = false;    // a write failed for good: nobody is reading
    bool exitStarted = false;
    bool handlersInstalled = false;  // and exit processing's give-back registered

private:
    // The give-back, in the reverse order of taking, made into the buffer no
    // handler uses and then put in its place.
    void makeGiveBack() {
        std::string out = "\x1b[0m";
        if (palette_) out += paletteBack();
        // Out of the DEC set, wherever runs of box lines may have used it (they
        // may once the terminal has said who it is).
        const bool lineDrawing =
            caps_.glyphs == GlyphEncoding::dec || (caps_.glyphs == GlyphEncoding::utf8 && caps_.repeat);
        if (lineDrawing && caps_.exitAcs.size() < SEQ_MAX / 8) out += caps_.exitAcs;
        // Without an alternate screen the last screen stays, and the shell's
        // prompt goes on the row under the canvas, clear of any box on it.
        out += alternateScreen_ ? caps_.exitScreen : "\x1b[25;1H\r\n";
        for (int m = 0; m < ASKED_MODE_COUNT; ++m) {
            const ModeState state = known_.modes[static_cast<size_t>(m)];
            if (state == ModeState::unknown) continue;  // not the terminal's to change
            const bool set = state == ModeState::unasked ? USUALLY_SET[m] : state == ModeState::set;
            out += "\x1b[?" + std::to_string(ASKED_MODES[m]) + (set ? "h" : "l");
        }
        out += RESTORE_MODES;
        if (!alternateScreen_) out += note_;
        const int spare = 1 - exitActive;
        const size_t length = std::min(out.size(), SEQ_MAX);
        std::memcpy(exitSeqs[spare], out.data(), length);
        exitLens[spare] = length;
        exitActive = spare;
    }

    // Each colour the terminal told as it was, the rest as it is configured.
    std::string paletteBack() const {
        if (!known_.paletteAnswered) return caps_.resetPalette;
        std::string out;
        for (int n = 0; n < 16; ++n) {
            const std::string index = std::to_string(n);
            if (known_.paletteAnswered & 1u << n)
                out +=
                    "\x1b]4;" + index + ";" + known_.palette[static_cast<size_t>(n)].text.data() + "\x1b\\";
            else
                out += "\x1b]104;" + index + "\x07";
        }
        return out;
    }

    TerminalCaps caps_;
    std::string note_, enter_;
    bool alternateScreen_ = false, palette_ = false;
    bool askModes_ = false, askPalette_ = false, asksWhoItIs_ = false, asksAnything_ = false;
    int answersOwed_ = 0;
    TerminalReplies known_;  // the palette and modes as the terminal told them
};

Session& session() {
    static Session s;
    return s;
}

// A description of stdout's terminal or pipe of the program's own, which
// does not block. A regular file keeps stdout: its offset is shared.
void openOutput() {
    struct stat st {};
    if (outFd >= 0 || fstat(STDOUT_FILENO, &st) != 0) return;
    session().stdoutSocket = S_ISSOCK(st.st_mode);
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
        outFd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

void atExitGiveBack() {
    endingSignalled();
    giveBack();
    removedOnExit::removeNow();
    if (exitSignal) {
        defaultAction(exitSignal);
        const sigset_t set = signalSet(exitSignal);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(exitSignal);
    }
}

}  // namespace

void openStandardFiles() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void take(bool raw, bool painted, const TerminalCaps& caps, const char* note) {
    rawInput = raw;
    paintedOutput = painted;
    if (rawInput && tcgetattr(STDIN_FILENO, &savedModes) != 0) rawInput = false;
    Session& s = session();
    if (paintedOutput) s.prepare(caps, rawInput, note);
    // The note stays on the screen the reader found, or where the last screen
    // stays, follows it.
    if (paintedOutput && s.noteBeforeTaking()) writeAll(STDOUT_FILENO, s.note().data(), s.note().size(), -1);
    openOutput();
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
    if (!s.handlersInstalled) {
        s.handlersInstalled = true;
        std::atexit(atExitGiveBack);
        installHandlers();
    }
    retake();
}

void retake() {
    taken = 1;
    if (rawInput) setRaw();
    if (!paintedOutput) return;
    Session& s = session();
    s.entered();
    writeAll(STDOUT_FILENO, s.enter().data(), s.enter().size(), -1);
}

void giveBack() {
    restoreTerminal();
}

bool askedWhoItIs() {
    return taken && session().asksWhoItIs();
}

std::string_view answered(const TerminalReplies& replies) {
    return session().answered(replies);
}

int answersOwed() {
    return taken ? session().answersOwed() : 0;
}

void suspend() {
    // As the terminal's suspend key does: the whole job stops. The handler
    // gives the terminal back first.
    if (!inheritedIgnored(SIGTSTP)) kill(0, SIGTSTP);
}

bool windowSize(int& rows, int& cols) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
    rows = ws.ws_row;
    cols = ws.ws_col;
    return true;
}

Delivered writeAll(int fd, const char* data, size_t count, long deadlineMs, long stallMs) {
    Session& s = session();
    if (fd == STDOUT_FILENO && outFd >= 0) fd = outFd;
    // A socket's description is shared with whoever passed it; each send is
    // made not to block instead. (Only stdout is written, and what it is was
    // looked at once, when the terminal was taken.)
    const bool socket = fd == STDOUT_FILENO && s.stdoutSocket;
    long lastProgress = stallMs >= 0 ? nowMs() : 0;
    int unsent = -1;  // a socket's bytes not yet taken by the far end, as last seen
    while (count > 0) {
        if (s.outputGone) return Delivered::gone;
        // A signal that ends the program ends the reading here too; what is
        // left goes out with exit processing, which waits no longer than a
        // give-back.
        if (!s.exitStarted && endingSignalled()) return Delivered::gone;
        if (s.exitStarted && (deadlineMs < 0 || deadlineMs > nowMs() + GIVE_BACK_MS))
            deadlineMs = nowMs() + GIVE_BACK_MS;
        const ssize_t n = socket ? send(fd, data, count, MSG_DONTWAIT | MSG_NOSIGNAL) : write(fd, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<size_t>(n);
            if (stallMs >= 0) lastProgress = nowMs();
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The far end is slow: wait until it drains, a signal comes, the
            // deadline passes or it has taken nothing for the stall limit. A
            // slow reader is waited for as long as it keeps taking bytes.
            // A socket's queue shows each step the far end takes, where the
            // room for a write comes back only in large ones: it is looked at
            // once a second while the write waits.
            int queued = 0;
            const bool watched = socket && stallMs >= 0 && ioctl(fd, SIOCOUTQ, &queued) == 0;
            if (watched && unsent >= 0 && queued < unsent) lastProgress = nowMs();
            if (watched) unsent = queued;
            long until = deadlineMs;
            if (stallMs >= 0 && (until < 0 || lastProgress + stallMs < until)) until = lastProgress + stallMs;
            long left = until < 0 ? -1 : until - nowMs();
            if (until >= 0 && left <= 0) return Delivered::stalled;
            if (watched && (left < 0 || left > QUEUE_LOOK_MS)) left = QUEUE_LOOK_MS;
            pollfd p[2] = {{fd, POLLOUT, 0}, {wakePipe[0], POLLIN, 0}};
            if (poll(p, wakePipe[0] >= 0 ? 2 : 1, static_cast<int>(left)) > 0 && (p[1].revents & POLLIN))
                drainWakePipe();
            continue;
        }
        s.outputGone = true;  // hang-up, closed pipe, full disk: nobody is reading
        if (n < 0 && errno != EIO && errno != EPIPE && errno != ECONNRESET && !s.exitStarted)
            std::fprintf(stderr, "quillwire: cannot write the screen: %s\n", std::strerror(errno));
        return Delivered::gone;
    }
    return Delivered::all;
}

long clockMs() {
    return nowMs();
}

Wait waitForInput(int timeoutMs) {
    for (;;) {
        if (endingSignalled() || session().outputGone) return Wait::ended;
        if (resizeFlag || resumeFlag) return Wait::event;
        // stdout too: a pipe whose reader has gone, or a terminal hung up,
        // shows nobody the screen, though keys may still come (from a file,
        // endlessly from /dev/zero) and ask for nothing to be written.
        pollfd fds[3] = {{STDOUT_FILENO, 0, 0}, {STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        const int n = poll(fds, wakePipe[0] >= 0 ? 3 : 2, timeoutMs);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return Wait::ended;
        }
        if (n == 0) return Wait::timeout;
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            session().outputGone = true;
            return Wait::ended;
        }
        if (wakePipe[0] >= 0 && (fds[2].revents & POLLIN)) {
            drainWakePipe();
            if (endingSignalled()) return Wait::ended;
            if (resizeFlag || resumeFlag) return Wait::event;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) return Wait::input;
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
        if (endingSignalled()) return 0;
        const ssize_t n = read(STDIN_FILENO, buffer, size);
        if (n > 0) return static_cast<size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            if (poll(p, wakePipe[0] >= 0 ? 2 : 1, -1) >= 0) {
                if (p[1].revents & POLLIN) drainWakePipe();
                if (!(p[0].revents & POLLIN) && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) return 0;
            }
            continue;
        }
        return 0;  // end of input, EIO after a hang-up
    }
}

size_t readOwedAnswers(char* buffer, size_t size, int timeoutMs) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int n = 0;
    while ((n = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (n <= 0 || !(p.revents & POLLIN)) return 0;
    const ssize_t got = read(STDIN_FILENO, buffer, size);
    return got > 0 ? static_cast<size_t>(got) : 0;
}

void exiting() {
    session().exitStarted = true;
}

}  // namespace terminal
