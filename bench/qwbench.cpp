// The reader's costs on a scripted tour of the whole issue: every section,
// every item, every page of every article, both help pop-ups, a save, both
// notice runs and the closing. Reports figures; fails nothing.
//
//   qwbench bytes                 bytes to the terminal, three ways side by side
//   qwbench keys                  bytes of the page turns and of the tour after start-up
//   qwbench tmux QUILLWIRE        the same, as tmux sends them to its client's terminal
//   qwbench families QUILLWIRE [TMUX [SCREEN]]  the real program on each family of
//                                 terminal: bytes, answer times, tmux's and screen's clients
//   qwbench stream QUILLWIRE FAMILY  what the program wrote after start-up on one
//                                 family's tour (to see where the bytes go)
//   qwbench heap                  allocations while reading
//   qwbench cpu                   under callgrind: one dump per key
//   qwbench startup QUILLWIRE     exec to PageOne in bare mode against cat, on a pty
//   qwbench startup-pipe QUILLWIRE  the same, to a pipe
//   qwbench rss QUILLWIRE         peak resident size of the real program on the tour
//   qwbench pss QUILLWIRE         private memory of each of 100 readers at PageOne
//   qwbench doors QUILLWIRE [N]   N door sessions (200) through the tour at once
//
// bench/run runs them all and prints the table.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "bench/door_sessions.h"
#include "screen/cp437.h"
#include "console/memory_console.h"
#include "screen/painter.h"
#include "screen/pc_colors.h"
#include "input/help_popup.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/notice.h"
#include "shell/page_one.h"
#include "tests/support/process_state.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

// ---- allocations: every operator new counted, by size, while counting is on ----

namespace {
bool countingAllocations = false;
long helpBufferAllocations = 0, otherAllocations = 0;
size_t otherAllocationBytes = 0, largestOther = 0;
}  // namespace

void* operator new(size_t size) {
    if (countingAllocations) {
        if (size == static_cast<size_t>(HELP_SAVE_BYTES))
            ++helpBufferAllocations;
        else {
            ++otherAllocations;
            otherAllocationBytes += size;
            largestOther = std::max(largestOther, size);
        }
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using std::string;
using std::vector;

string extended(uint8_t scan) {
    return {static_cast<char>(KEY_EXTENDED), static_cast<char>(scan)};
}

const string F1 = extended(SCAN_F1), F2 = extended(SCAN_F2);

// ---- the tour ----

struct Tour {
    vector<string> keys;                                     // one burst per key, in DOS form
    vector<string> names;                                    // what each key does, for the figures
    int pageTurn = -1, menu = -1, popUp = -1, restore = -1;  // indexes into keys
    void add(const string& key, const string& name) {
        keys.push_back(key);
        names.push_back(name);
    }
};

void tourSection(Tour& t, const Section& s, const string& where, bool& saved, bool& helped) {
    for (int i = 0; i < s.itemCount; ++i) {
        const SectionItem& item = s.items[i];
        const string letter(1, item.letter);
        const string name = where + " " + letter;
        switch (item.kind) {
            case ItemKind::article:
                t.add(letter, name + ": first page");
                for (int p = 1; p <= item.article->pageCount; ++p) {
                    if (!helped && p == 2) {
                        helped = true;
                        t.popUp = static_cast<int>(t.keys.size());
                        t.add(F1, name + ": reader help pop-up");
                        t.restore = static_cast<int>(t.keys.size());
                        t.add("k", name + ": pop-up closed");
                    }
                    if (!saved && p == 2) {
                        saved = true;
                        t.add(F2, name + ": save dialog");
                        for (char c : string("tour.txt")) t.add(string(1, c), name + ": file name typed");
                        t.add("\r", name + ": saved, page 0 again");
                        for (int q = 1; q < p; ++q) t.add("D", name + ": page turn");
                    }
                    if (t.pageTurn < 0 && p == 2 && item.article->pageCount > 3)
                        t.pageTurn = static_cast<int>(t.keys.size());
                    t.add("D",
                          p < item.article->pageCount ? name + ": page turn" : name + ": back to the menu");
                }
                break;
            case ItemKind::screen:
                t.add(letter, name + ": screen");
                t.add("k", name + ": back to the menu");
                break;
            case ItemKind::subMenu:
                t.add(letter, name + ": sub-menu");
                tourSection(t, *item.subMenu, name, saved, helped);
                t.add("R", name + ": back to the menu");
                break;
        }
    }
}

Tour makeTour() {
    Tour t;
    t.add("x", "intro art");
    t.add("x", "masthead");
    t.add(F1, "PageOne: welcome pop-up");
    t.add("k", "PageOne: pop-up closed");
    bool saved = false, helped = false;
    const struct {
        char key;
        const Section* section;
    } sections[] = {{'E', &sectionEditors},    {'V', &sectionViews},  {'F', &sectionFillers},
                    {'S', &sectionReviews},    {'B', &sectionAds},    {'H', &sectionHumor},
                    {'R', &sectionRoundabout}, {'W', &sectionWriters}};
    for (const auto& s : sections) {
        if (t.menu < 0) t.menu = static_cast<int>(t.keys.size());
        t.add(string(1, s.key), string("menu ") + s.key);
        tourSection(t, *s.section, string(1, s.key), saved, helped);
        t.add("R", string("PageOne from ") + s.key);
    }
    for (const auto& [key, count] :
         {std::pair{'N', KETTLEBAY_NEWS_PAGES}, std::pair{'A', ANNOUNCEMENT_PAGES}}) {
        t.add(string(1, key), string("notice run ") + key);
        for (int p = 1; p <= count; ++p)
            t.add("D", string("notice run ") + key + (p < count ? ": page turn" : ": back to PageOne"));
    }
    t.add("Q", "closing quote");
    t.add("k", "closing board");
    t.add("k", "farewell");
    t.add("k", "end");
    return t;
}

// The terminal the painted figures are for: xterm-256color, exactly 80x25,
// which repeats a glyph (REP) when asked.
PaintOptions terminalOptions(bool repeat = true) {
    PaintOptions options;
    options.wholeTerminal = true;
    options.repeat = repeat;
    return options;
}

// Runs the tour on the memory console; the hook sees every blocking read.
template <class Hook>
void runTour(const Tour& t, bool painted, Hook&& hook, bool repeat = true) {
    if (painted)
        openMemoryConsole(t.keys, terminalOptions(repeat));
    else
        openMemoryConsole(t.keys, true);
    setKeyReadHook(hook);
    startReader(ReaderOptions{});
    setKeyReadHook(nullptr);
}

// The tour saves its article here.
void enterScratchDir() {
    const char* base = std::getenv("TMPDIR");
    string pattern = string(base && *base ? base : "/tmp") + "/qwbench-XXXXXX";
    const char* dir = ::mkdtemp(pattern.data());
    if (!dir || ::chdir(dir) != 0) {
        std::perror("scratch directory");
        std::exit(1);
    }
    static string kept = dir;
    std::atexit([] {
        ::unlink((kept + "/tour.txt").c_str());
        if (::chdir("/") == 0) ::rmdir(kept.c_str());
    });
}

// ---- bytes ----

size_t utf8Bytes(uint8_t ch) {
    char buffer[4];
    return static_cast<size_t>(appendUtf8(cp437ToUnicode(ch), buffer));
}

// The stream as a naive console would pass it to a UTF-8 terminal: escape
// sequences and line controls as they are, every other byte as its glyph.
size_t naiveBytes(const string& stream) {
    size_t n = 0;
    bool inEscape = false;
    for (size_t i = 0; i < stream.size(); ++i) {
        const auto b = static_cast<uint8_t>(stream[i]);
        if (inEscape) {
            ++n;
            if (b >= 0x40 && b <= 0x7E && !(b == '[' && stream[i - 1] == 0x1b)) inEscape = false;
            continue;
        }
        if (b == 0x1b) {
            inEscape = true;
            ++n;
        } else if (b == '\r' || b == '\n' || b == '\b' || b == '\a') {
            ++n;
        } else {
            n += utf8Bytes(b);
        }
    }
    return n;
}

// All 2,000 cells of a frame, each row from its first column, with the
// colours changed where they change: a repaint that keeps no memory.
const string& fullRepaint(const Frame& f, string& out) {
    out = "\x1b[?25l";
    int attr = -1;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        out += "\x1b[" + std::to_string(r + 1) + "H";
        for (int c = 0; c < SCREEN_COLS; ++c) {
            const Cell& cell = f.at(r, c);
            if (cell.attr != attr) {
                out += "\x1b[0;" + std::to_string((cell.attr & 8 ? 90 : 30) + ANSI_OF_PC[cell.attr & 7]) +
                       ";" + std::to_string(40 + ANSI_OF_PC[(cell.attr >> 4) & 7]) +
                       (cell.attr & 0x80 ? ";5m" : "m");
                attr = cell.attr;
            }
            char buffer[4];
            out.append(buffer, static_cast<size_t>(appendUtf8(cp437ToUnicode(cell.ch), buffer)));
        }
    }
    out += "\x1b[" + std::to_string(f.cursorRow + 1) + ";" + std::to_string(f.cursorCol + 1) + "H\x1b[?25h";
    return out;
}

int bytesReport() {
    const Tour t = makeTour();
    enterScratchDir();
    vector<Frame> frames;  // the screen at each flush before a key read
    vector<size_t> paintedAt;
    runTour(t, true, [&](int) {
        frames.push_back(consoleModel().frame());
        paintedAt.push_back(consoleOutput().size());
    });
    frames.push_back(consoleModel().frame());
    const size_t painted = consoleOutput().size();
    ::unlink("tour.txt");
    runTour(
        t, true, [](int) {}, false);
    const size_t paintedPlain = consoleOutput().size();
    ::unlink("tour.txt");
    runTour(t, false, [](int) {});
    const size_t naive = naiveBytes(consoleOutput());

    size_t full = 0, lower = 0, worstKey = 0;
    string repaint;
    int worstIndex = 0;
    Frame shown;  // a blank screen before the first flush
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        full += fullRepaint(f, repaint).size();
        for (int c = 0; c < SCREEN_ROWS * SCREEN_COLS; ++c)
            if (!(f.cells[static_cast<size_t>(c)] == shown.cells[static_cast<size_t>(c)]))
                lower += utf8Bytes(f.cells[static_cast<size_t>(c)].ch);
        shown = f;
        if (i > 0 && i < paintedAt.size()) {
            const size_t k = paintedAt[i] - paintedAt[i - 1];
            if (k > worstKey) {
                worstKey = k;
                worstIndex = static_cast<int>(i) - 1;
            }
        }
    }
    const double keys = static_cast<double>(t.keys.size());
    std::printf("keys %zu\n", t.keys.size());
    std::printf("painter %zu %.0f\n", painted, painted / keys);
    std::printf("painter-no-rep %zu %.0f\n", paintedPlain, paintedPlain / keys);
    std::printf("naive %zu %.0f\n", naive, naive / keys);
    std::printf("full %zu %.0f\n", full, full / keys);
    std::printf("lower %zu %.0f\n", lower, lower / keys);
    std::printf("painter/lower %.3f\n", static_cast<double>(painted) / static_cast<double>(lower));
    std::printf("painter/naive %.3f\n", static_cast<double>(painted) / static_cast<double>(naive));
    std::printf("worst-key %zu %s\n", worstKey, t.names[static_cast<size_t>(worstIndex)].c_str());
    return 0;
}

// ---- bytes a key: the page turns, and the tour after start-up ----

// Which keys count: the page turns, and every key after PageOne is first
// shown (the intro art and the masthead are start-up).
constexpr size_t FIRST_KEY_AFTER_START_UP = 2;

// The last key ends the program: what follows it is the program's exit,
// not a screen, and is left out.
bool isPageTurn(const Tour& t, size_t key) {
    return t.names[key].find("page turn") != string::npos;
}

// The output of each key: from the read that took it to the read after
// (the last key's, to the end). at: the output's size at each blocking read.
vector<size_t> perKey(const vector<size_t>& at, size_t total, size_t keys) {
    vector<size_t> bytes(keys, 0);
    for (size_t k = 0; k < keys && k < at.size(); ++k)
        bytes[k] = (k + 1 < at.size() ? at[k + 1] : total) - at[k];
    return bytes;
}

struct KeySums {
    size_t turns = 0, afterStartUp = 0;
};

KeySums sums(const Tour& t, const vector<size_t>& bytes) {
    KeySums s;
    for (size_t k = 0; k < bytes.size(); ++k) {
        if (isPageTurn(t, k)) s.turns += bytes[k];
        if (k >= FIRST_KEY_AFTER_START_UP && k + 1 < bytes.size()) s.afterStartUp += bytes[k];
    }
    return s;
}

int keysReport() {
    const Tour t = makeTour();
    enterScratchDir();
    vector<size_t> at;
    vector<Frame> frames;
    runTour(t, true, [&](int) {
        at.push_back(consoleOutput().size());
        frames.push_back(consoleModel().frame());
    });
    const KeySums painter = sums(t, perKey(at, consoleOutput().size(), t.keys.size()));
    frames.push_back(consoleModel().frame());
    ::unlink("tour.txt");

    at.clear();
    runTour(t, false, [&](int) { at.push_back(consoleOutput().size()); });
    const string stream = consoleOutput();
    vector<size_t> naive(t.keys.size(), 0);
    for (size_t k = 0; k < t.keys.size() && k < at.size(); ++k)
        naive[k] = naiveBytes(stream.substr(at[k], (k + 1 < at.size() ? at[k + 1] : stream.size()) - at[k]));

    vector<size_t> lower(t.keys.size(), 0);
    for (size_t k = 0; k + 1 < frames.size() && k < t.keys.size(); ++k)
        for (size_t c = 0; c < frames[k].cells.size(); ++c)
            if (!(frames[k + 1].cells[c] == frames[k].cells[c]))
                lower[k] += utf8Bytes(frames[k + 1].cells[c].ch);

    size_t turns = 0;
    for (size_t k = 0; k < t.keys.size(); ++k) turns += isPageTurn(t, k);
    const KeySums n = sums(t, naive), l = sums(t, lower);
    std::printf("turns %zu\n", turns);
    std::printf("painter-turns %zu\npainter-after %zu\n", painter.turns, painter.afterStartUp);
    std::printf("naive-turns %zu\nnaive-after %zu\n", n.turns, n.afterStartUp);
    std::printf("lower-turns %zu\nlower-after %zu\n", l.turns, l.afterStartUp);
    return 0;
}

// ---- heap ----

int heapReport() {
    const Tour t = makeTour();
    enterScratchDir();
    // The terminal painter's path, as the reader uses it; counted from the
    // first key read on (the console's start-up is not reading).
    for (bool painted : {true, false}) {
        helpBufferAllocations = otherAllocations = 0;
        otherAllocationBytes = largestOther = 0;
        runTour(t, painted, [](int count) {
            if (count == 1) countingAllocations = true;
        });
        countingAllocations = false;
        std::printf("%s help-buffers %ld other %ld other-bytes %zu largest %zu\n",
                    painted ? "painted" : "stream", helpBufferAllocations, otherAllocations,
                    otherAllocationBytes, largestOther);
        ::unlink("tour.txt");
    }
    return 0;
}

// ---- instructions per key, under callgrind ----

int cpuRun() {
    const Tour t = makeTour();
    enterScratchDir();
    std::printf("scenario page-turn %d\nscenario menu %d\nscenario pop-up %d\nscenario restore %d\n",
                t.pageTurn, t.menu, t.popUp, t.restore);
    for (size_t i = 0; i < t.names.size(); ++i) std::printf("key %zu %s\n", i, t.names[i].c_str());
    std::fflush(stdout);
    // Dump k (from the read that waits for key k) holds key k-1's work: the
    // key taken, the loops' answer, and the paint at the next read.
    // The dumps' names made beforehand: formatting one is not the key's work.
    vector<string> names;
    for (size_t i = 0; i < t.keys.size() + 2; ++i)
        names.push_back("key " + std::to_string(static_cast<long>(i) - 2));
    runTour(t, true, [&](int count) {
        if (count == 1) {
            CALLGRIND_START_INSTRUMENTATION;
            return;
        }
        CALLGRIND_DUMP_STATS_AT(names[static_cast<size_t>(count)].c_str());
    });
    return 0;
}

// ---- spread over runs ----

// The median and the least and most of a few runs' figures.
struct Spread {
    double median = 0, least = 0, most = 0;
};

Spread spreadOf(vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return {v[v.size() / 2], v.front(), v.back()};
}

// ---- the real program on a pseudo-terminal ----

using Clock = std::chrono::steady_clock;

struct Pty {
    int master = -1;
    pid_t pid = -1;
    string output;
    // The terminal the program is told it is on; lang empty: the locale as it is.
    string term = "xterm-256color", colorterm, lang;
    // More of the environment: a multiplexer's traces, for a terminal that
    // stands for one. Those of the one the benchmark may run in are dropped.
    vector<std::pair<string, string>> env;

    void start(const vector<string>& argv) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master);
        ::unlockpt(master);
        const string slave = ::ptsname(master);
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ::ioctl(master, TIOCSWINSZ, &ws);
        pid = ::fork();
        if (pid == 0) {
            ::setsid();
            const int tty = ::open(slave.c_str(), O_RDWR);
            ::ioctl(tty, TIOCSCTTY, 0);
            ::dup2(tty, 0);
            ::dup2(tty, 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::close(tty);
            ::close(master);
            ::setenv("TERM", term.c_str(), 1);
            if (colorterm.empty())
                ::unsetenv("COLORTERM");
            else
                ::setenv("COLORTERM", colorterm.c_str(), 1);
            if (!lang.empty()) {
                ::unsetenv("LC_ALL");
                ::unsetenv("LC_CTYPE");
                ::setenv("LANG", lang.c_str(), 1);
            }
            for (const char* trace : {"TMUX", "STY", "TERM_PROGRAM", "TERM_PROGRAM_VERSION"}) ::unsetenv(trace);
            for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
            vector<char*> args;
            for (const string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    bool drain(int waitMs) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) return false;
        char buffer[65536];
        bool got = false;
        for (;;) {
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) return got;
            output.append(buffer, static_cast<size_t>(n));
            got = true;
        }
    }
    long switches() const { return voluntarySwitches(pid); }
    bool blocked() const { return blockedOnKeyRead(pid); }
    // Types a key and waits until the program waits for the next one.
    void key(const string& bytes) {
        const long before = switches();
        if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            std::perror("write");
        waitForRead(before);
    }
    void waitForRead(long before) {
        for (;;) {
            drain(2);
            int status;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            if (blocked() && switches() > before) {
                drain(0);
                if (blocked()) return;
            }
        }
    }
};

// A DOS key as a terminal sends it.
string terminalKey(const string& dos) {
    if (dos == F1) return "\x1bOP";
    if (dos == F2) return "\x1bOQ";
    return dos;
}

int rssReport(const string& program) {
    const Tour t = makeTour();
    enterScratchDir();
    Pty p;
    p.start({program});
    p.waitForRead(-1);
    size_t keys = 0;
    for (const string& k : t.keys) {
        if (p.pid < 0) break;
        p.key(terminalKey(k));
        ++keys;
    }
    rusage usage{};
    int status = 0;
    if (p.pid > 0)
        ::wait4(p.pid, &status, 0, &usage);
    else
        ::getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("rss-kb %ld\nterminal-bytes %zu\nkeys %zu\n", usage.ru_maxrss, p.output.size(), keys);
    return 0;
}

// From fork to PageOne painted on the terminal, bare mode; cat of the same
// bytes on the same kind of terminal. Medians of many runs.
int startupReport(const string& program) {
    const int runs = 41;
    vector<double> reader, cat;
    string pageOneBytes;
    const char* base = std::getenv("TMPDIR");
    string pattern = string(base && *base ? base : "/tmp") + "/qwbench-pageone-XXXXXX";
    char* file = pattern.data();
    const int fd = ::mkstemp(file);
    for (int i = 0; i < runs; ++i) {
        {
            Pty p;
            const auto t0 = Clock::now();
            p.start({program, "/0"});
            const string end = "\x1b[?25h";
            while (p.output.size() < end.size() ||
                   p.output.compare(p.output.size() - end.size(), end.size(), end) != 0)
                p.drain(100);
            reader.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            ::kill(p.pid, SIGKILL);
            ::waitpid(p.pid, nullptr, 0);
            ::close(p.master);
            if (pageOneBytes.empty()) {
                pageOneBytes = p.output;
                if (::write(fd, pageOneBytes.data(), pageOneBytes.size()) !=
                    static_cast<ssize_t>(pageOneBytes.size()))
                    std::perror("write");
            }
        }
        {
            Pty p;
            const auto t0 = Clock::now();
            p.start({"/bin/cat", file});
            while (p.output.size() < pageOneBytes.size()) p.drain(100);
            cat.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            ::waitpid(p.pid, nullptr, 0);
            ::close(p.master);
        }
    }
    ::close(fd);
    ::unlink(file);
    const Spread r = spreadOf(reader), c = spreadOf(cat);
    std::printf("startup-us %.0f %.0f %.0f\ncat-us %.0f %.0f %.0f\nratio %.2f\nbytes %zu\n", r.median,
                r.least, r.most, c.median, c.least, c.most, r.median / c.median, pageOneBytes.size());
    return 0;
}

// ---- the reader inside tmux, attached from an 80x25 terminal ----

// Starts a command with its standard output a pipe (whose reading end is
// `out`) and the rest on /dev/null.
pid_t startPiped(const vector<string>& argv, int& out) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 2);
        ::close(fds[0]);
        ::close(fds[1]);
        vector<char*> args;
        for (const string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    out = fds[0];
    return pid;
}

// Everything a started command writes, to its end (output: nullptr to drop it).
void readToEnd(int fd, string* output) {
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        if (output) output->append(buffer, static_cast<size_t>(n));
}

// Runs a command to its end; its standard output.
string runCommand(const vector<string>& argv) {
    int out = -1;
    const pid_t pid = startPiped(argv, out);
    if (pid < 0) return "";
    string text;
    readToEnd(out, &text);
    ::close(out);
    ::waitpid(pid, nullptr, 0);
    return text;
}

// Waits until pid blocks for a key after having blocked `before` times,
// then until the terminal has been quiet for a while: tmux passes the
// screen on after the program has written it.
void waitForScreen(Pty& client, pid_t pid, long before) {
    constexpr int QUIET_MS = 40;
    for (;;) {
        client.drain(2);
        const long now = voluntarySwitches(pid);
        if (now < 0) break;  // ended
        if (now > before && blockedOnKeyRead(pid)) break;
    }
    while (client.drain(QUIET_MS)) {
    }
}

// The tour typed into a multiplexer's client, the program (pid) running
// inside: the bytes the client wrote to its terminal for each key.
vector<size_t> clientTour(Pty& client, pid_t pid, const Tour& t) {
    waitForScreen(client, pid, -1);
    vector<size_t> bytes;
    for (const string& k : t.keys) {
        const size_t before = client.output.size();
        const long switches = voluntarySwitches(pid);
        if (switches < 0) break;
        const string key = terminalKey(k);
        if (::write(client.master, key.data(), key.size()) != static_cast<ssize_t>(key.size()))
            std::perror("write");
        waitForScreen(client, pid, switches);
        bytes.push_back(client.output.size() - before);
    }
    return bytes;
}

// One tour typed into the tmux client; the bytes the client wrote to its
// terminal for each key.
vector<size_t> tmuxTour(const Tour& t, const string& program, const string& tmux, const string& dir,
                        const Pty& outer = Pty{}) {
    const string socket = dir + "/tmux.sock";
    const vector<string> base = {tmux, "-S", socket, "-f", "/dev/null"};
    auto command = [&](vector<string> args) {
        vector<string> all = base;
        all.insert(all.end(), args.begin(), args.end());
        return runCommand(all);
    };
    ::unsetenv("TMUX");
    command({"new-session", "-d", "-x", "80", "-y", "25", "-c", dir, program, ";", "set-option", "-g",
             "status", "off"});
    const pid_t pid =
        static_cast<pid_t>(std::atol(command({"display-message", "-p", "#{pane_pid}"}).c_str()));
    Pty client;
    client.term = outer.term;
    client.colorterm = outer.colorterm;
    client.lang = outer.lang;
    vector<string> attach = base;
    attach.push_back("attach-session");
    client.start(attach);
    const vector<size_t> bytes = clientTour(client, pid, t);
    command({"kill-server"});
    ::waitpid(client.pid, nullptr, 0);
    ::close(client.master);
    ::unlink((dir + "/tour.txt").c_str());
    return bytes;
}

int tmuxReport(const string& program, const string& tmux) {
    const Tour t = makeTour();
    enterScratchDir();
    char cwd[4096];
    const string dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    constexpr int RUNS = 3;
    vector<double> turns, after;
    size_t keys = 0;
    for (int run = 0; run < RUNS; ++run) {
        vector<size_t> bytes = tmuxTour(t, program, tmux, dir);
        keys = bytes.size();
        bytes.resize(t.keys.size(), 0);
        const KeySums s = sums(t, bytes);
        turns.push_back(static_cast<double>(s.turns));
        after.push_back(static_cast<double>(s.afterStartUp));
    }
    const Spread a = spreadOf(turns), b = spreadOf(after);
    std::printf("runs %d\nkeys %zu\n", RUNS, keys);
    std::printf("tmux-turns %.0f %.0f %.0f\n", a.median, a.least, a.most);
    std::printf("tmux-after %.0f %.0f %.0f\n", b.median, b.least, b.most);
    return 0;
}

// ---- the real program on each family of terminal ----

// The kinds of terminal the program paints differently for. keyboard: the
// terminal answers the keyboard query, as kitty, foot, WezTerm and Ghostty
// do, and then sends ESC as CSI 27 u. inside: the multiplexer whose window
// the terminal stands for, with the traces it leaves in the environment.
// identity: what the terminal answers when asked who it is (DA2), as xterm
// and kitty answer; "" where it does not answer.
enum class Inside { nothing, tmux, screen };
struct Family {
    const char* id;
    const char* term;
    const char* colorterm;
    const char* lang;
    bool keyboard;
    Inside inside = Inside::nothing;
    const char* identity = "";
};

constexpr const char* XTERM_IDENTITY = "\x1b[>41;379;0c";
constexpr const char* KITTY_IDENTITY = "\x1b[>1;4000;29c";

constexpr Family FAMILIES[] = {
    {"xterm-256color", "xterm-256color", "", "C.UTF-8", false, Inside::nothing, XTERM_IDENTITY},
    {"xterm", "xterm", "", "C.UTF-8", false, Inside::nothing, XTERM_IDENTITY},
    {"truecolor", "xterm-256color", "truecolor", "C.UTF-8", false, Inside::nothing, XTERM_IDENTITY},
    {"xterm-direct", "xterm-direct", "", "C.UTF-8", false, Inside::nothing, XTERM_IDENTITY},
    {"tmux-256color", "tmux-256color", "", "C.UTF-8", false, Inside::tmux},
    {"screen", "screen", "", "C.UTF-8", false, Inside::screen},
    {"linux", "linux", "", "C.UTF-8", false},
    {"lang-c", "xterm-256color", "", "C", false, Inside::nothing, XTERM_IDENTITY},
    {"keyboard", "xterm-256color", "", "C.UTF-8", true, Inside::nothing, KITTY_IDENTITY},
};

// The version of the tmux installed here ("3.3a"), which a tmux window
// names in TERM_PROGRAM_VERSION; "" where there is none.
string tmuxVersion() {
    const string v = runCommand({"/bin/sh", "-c", "tmux -V 2>/dev/null"});
    const size_t space = v.find(' ');
    if (space == string::npos) return "";
    string version = v.substr(space + 1);
    while (!version.empty() && std::isspace(static_cast<unsigned char>(version.back()))) version.pop_back();
    return version;
}

Pty terminalOf(const Family& f) {
    Pty p;
    p.term = f.term;
    p.colorterm = f.colorterm;
    p.lang = f.lang;
    return p;
}

// The family's terminal as the reader finds it: in the multiplexer's window
// where the family stands for one.
Pty readerTerminal(const Family& f) {
    Pty p = terminalOf(f);
    if (f.inside == Inside::tmux) {
        p.env = {{"TMUX", "/tmp/qwbench-tmux/default,1,0"}, {"TERM_PROGRAM", "tmux"}};
        if (const string v = tmuxVersion(); !v.empty()) p.env.push_back({"TERM_PROGRAM_VERSION", v});
    } else if (f.inside == Inside::screen) {
        p.env = {{"STY", "1.qwbench.host"}};
    }
    return p;
}

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// Types a key and waits until the program waits for the next one; the time
// from the key to the last byte of its answer, in microseconds.
double timedKey(Pty& p, const string& bytes) {
    const long before = p.switches();
    const auto typed = Clock::now();
    auto last = typed;
    if (::write(p.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::perror("write");
    for (;;) {
        if (p.drain(2)) last = Clock::now();
        int status;
        if (::waitpid(p.pid, &status, WNOHANG) == p.pid) {
            p.pid = -1;
            break;
        }
        if (p.blocked() && p.switches() > before) {
            if (p.drain(0)) {
                last = Clock::now();
                continue;
            }
            if (p.blocked()) break;
        }
    }
    return microseconds(last - typed);
}

// The answers the family's terminal gives the program's queries: the
// keyboard enhancement's, and who it is.
void answerQueries(Pty& p, const Family& f) {
    if (f.keyboard && p.output.find("\x1b[?u") != string::npos) p.key("\x1b[?0u");
    if (*f.identity && p.output.find("\x1b[>c") != string::npos) p.key(f.identity);
}

string familyKey(const Family& f, const string& dos) {
    if (dos == "\x1b") return f.keyboard ? "\x1b[27u" : "\x1b";
    return terminalKey(dos);
}

double percentile(vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The tour on the family's terminal: bytes and answer time of each key.
void familyTour(const Family& f, const Tour& t, const string& program, vector<size_t>& bytes,
                vector<double>& us) {
    Pty p = readerTerminal(f);
    p.start({program});
    p.waitForRead(-1);
    answerQueries(p, f);
    for (const string& k : t.keys) {
        if (p.pid < 0) break;
        const size_t before = p.output.size();
        us.push_back(timedKey(p, familyKey(f, k)));
        bytes.push_back(p.output.size() - before);
    }
    if (p.pid > 0) ::waitpid(p.pid, nullptr, 0);
    ::close(p.master);
    ::unlink("tour.txt");
}

// What the program wrote after start-up on the family's tour, to stdout: to
// see where the bytes go.
int streamReport(const string& program, const string& id) {
    const Family* f = nullptr;
    for (const Family& each : FAMILIES)
        if (id == each.id) f = &each;
    if (!f) {
        std::fprintf(stderr, "qwbench: no family %s\n", id.c_str());
        return 2;
    }
    const Tour t = makeTour();
    enterScratchDir();
    Pty p = readerTerminal(*f);
    p.start({program});
    p.waitForRead(-1);
    answerQueries(p, *f);
    const size_t start = p.output.size();
    for (size_t i = 0; i + 1 < t.keys.size() && p.pid > 0; ++i) timedKey(p, familyKey(*f, t.keys[i]));
    if (p.pid > 0) {
        ::kill(p.pid, SIGKILL);
        ::waitpid(p.pid, nullptr, 0);
    }
    ::close(p.master);
    ::unlink("tour.txt");
    std::fwrite(p.output.data() + start, 1, p.output.size() - start, stdout);
    return 0;
}

// ESC's answer: a section menu left for PageOne, again and again.
vector<double> escTimes(const Family& f, const string& program) {
    constexpr int TIMES = 21;
    Pty p = readerTerminal(f);
    p.start({program});
    p.waitForRead(-1);
    answerQueries(p, f);
    p.key("x");
    p.key("x");
    vector<double> us;
    for (int i = 0; i < TIMES && p.pid > 0; ++i) {
        p.key("E");
        us.push_back(timedKey(p, familyKey(f, "\x1b")));
    }
    if (p.pid > 0) {
        ::kill(p.pid, SIGKILL);
        ::waitpid(p.pid, nullptr, 0);
    }
    ::close(p.master);
    return us;
}

// A process running this program (the one the benchmark started), or -1.
pid_t findProgram(const string& program) {
    char wanted[4096];
    if (!::realpath(program.c_str(), wanted)) return -1;
    for (int tries = 0; tries < 2000; ++tries) {
        if (DIR* d = ::opendir("/proc")) {
            while (dirent* e = ::readdir(d)) {
                const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
                if (pid <= 0) continue;
                char exe[4096];
                const string link = "/proc/" + string(e->d_name) + "/exe";
                const ssize_t n = ::readlink(link.c_str(), exe, sizeof exe - 1);
                if (n <= 0) continue;
                exe[n] = '\0';
                if (std::strcmp(exe, wanted) == 0) {
                    ::closedir(d);
                    return pid;
                }
            }
            ::closedir(d);
        }
        ::usleep(1000);  // polling for the process to appear, not waiting on time
    }
    return -1;
}

// The tour typed into GNU screen on the family's terminal: the bytes screen
// wrote to that terminal for each key.
vector<size_t> screenTour(const Tour& t, const string& program, const string& screen, const string& dir,
                          const Family& f) {
    const string rc = dir + "/screenrc", sockets = dir + "/screens";
    if (FILE* out = std::fopen(rc.c_str(), "w")) {
        std::fputs("startup_message off\n", out);
        std::fclose(out);
    }
    ::mkdir(sockets.c_str(), 0700);
    ::setenv("SCREENDIR", sockets.c_str(), 1);
    ::unsetenv("STY");
    Pty client = terminalOf(f);
    client.start({screen, "-c", rc, "-S", "qwbench", program});
    const pid_t pid = findProgram(program);
    const vector<size_t> bytes = pid < 0 ? vector<size_t>{} : clientTour(client, pid, t);
    if (client.pid > 0) {
        ::kill(client.pid, SIGTERM);
        ::waitpid(client.pid, nullptr, 0);
    }
    ::close(client.master);
    ::unlink((dir + "/tour.txt").c_str());
    return bytes;
}

// For each family: the bytes after start-up and of the page turns, the
// answer times (median and 99th percentile over the tour, ESC's median),
// and, where tmux and screen are given, the bytes their clients send the
// same terminal for the same tour.
int familiesReport(const string& program, const string& tmux, const string& screen) {
    const Tour t = makeTour();
    enterScratchDir();
    char cwd[4096];
    const string dir = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
    for (const Family& f : FAMILIES) {
        vector<size_t> bytes;
        vector<double> us;
        familyTour(f, t, program, bytes, us);
        bytes.resize(t.keys.size(), 0);
        const KeySums s = sums(t, bytes);
        if (!us.empty()) us.pop_back();  // the last key ends the program
        const vector<double> esc = escTimes(f, program);
        std::printf("family %s after %zu turns %zu key-median-us %.0f key-p99-us %.0f esc-median-us %.0f keys %zu\n",
                    f.id, s.afterStartUp, s.turns, percentile(us, 0.5), percentile(us, 0.99), percentile(esc, 0.5),
                    us.size() + 1);
        std::fflush(stdout);
        if (f.keyboard) continue;  // the multiplexers' clients send as for xterm-256color
        if (!tmux.empty()) {
            vector<size_t> b = tmuxTour(t, program, tmux, dir, terminalOf(f));
            b.resize(t.keys.size(), 0);
            const KeySums m = sums(t, b);
            std::printf("tmux %s after %zu turns %zu\n", f.id, m.afterStartUp, m.turns);
        }
        if (!screen.empty()) {
            vector<size_t> b = screenTour(t, program, screen, dir, f);
            b.resize(t.keys.size(), 0);
            const KeySums m = sums(t, b);
            std::printf("screen %s after %zu turns %zu\n", f.id, m.afterStartUp, m.turns);
        }
        std::fflush(stdout);
    }
    return 0;
}

// ---- start-up to a pipe ----

// From fork to the end of the output, stdout a pipe (the program then
// streams) and no keys; cat of the same bytes to a pipe.
double pipeRun(const vector<string>& argv, string* output) {
    int out = -1;
    const auto t0 = Clock::now();
    const pid_t pid = startPiped(argv, out);
    if (pid < 0) return 0;
    readToEnd(out, output);
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    ::close(out);
    ::waitpid(pid, nullptr, 0);
    return us;
}

int startupPipeReport(const string& program) {
    const int runs = 41;
    string bytes;
    pipeRun({program, "/0"}, &bytes);
    const char* base = std::getenv("TMPDIR");
    string pattern = string(base && *base ? base : "/tmp") + "/qwbench-stream-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::perror("write");
    ::close(fd);
    vector<double> reader, cat;
    for (int i = 0; i < runs; ++i) {
        reader.push_back(pipeRun({program, "/0"}, nullptr));
        cat.push_back(pipeRun({"/bin/cat", pattern}, nullptr));
    }
    ::unlink(pattern.c_str());
    const Spread r = spreadOf(reader), c = spreadOf(cat);
    std::printf("startup-us %.0f %.0f %.0f\ncat-us %.0f %.0f %.0f\nratio %.2f\nbytes %zu\n", r.median,
                r.least, r.most, c.median, c.least, c.most, r.median / c.median, bytes.size());
    return 0;
}

// ---- private memory of many readers ----

long smapsField(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n, nullptr, 10);
    return -1;
}

// READERS readers, each on its own 80x25 terminal at PageOne waiting for a
// key; the proportional set size of each (shared pages divided among them).
int pssReport(const string& program) {
    constexpr int READERS = 100;
    vector<Pty> readers(READERS);
    for (Pty& p : readers) p.start({program, "/0"});
    for (Pty& p : readers) p.waitForRead(-1);
    vector<double> pss, rss;
    for (const Pty& p : readers) {
        pss.push_back(static_cast<double>(smapsField(p.pid, "Pss:")));
        rss.push_back(static_cast<double>(smapsField(p.pid, "Rss:")));
    }
    for (Pty& p : readers) {
        ::kill(p.pid, SIGKILL);
        ::waitpid(p.pid, nullptr, 0);
        ::close(p.master);
    }
    const Spread a = spreadOf(pss), b = spreadOf(rss);
    std::printf("readers %d\npss-kb %.0f %.0f %.0f\nrss-kb %.0f %.0f %.0f\n", READERS, a.median, a.least,
                a.most, b.median, b.least, b.most);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const string what = argc > 1 ? argv[1] : "";
    if (what == "bytes") return bytesReport();
    if (what == "keys") return keysReport();
    if (what == "tmux" && argc > 3) return tmuxReport(argv[2], argv[3]);
    if (what == "families" && argc > 2)
        return familiesReport(argv[2], argc > 3 ? argv[3] : "", argc > 4 ? argv[4] : "");
    if (what == "stream" && argc > 3) return streamReport(argv[2], argv[3]);
    if (what == "startup-pipe" && argc > 2) return startupPipeReport(argv[2]);
    if (what == "pss" && argc > 2) return pssReport(argv[2]);
    if (what == "heap") return heapReport();
    if (what == "cpu") return cpuRun();
    if (what == "startup" && argc > 2) return startupReport(argv[2]);
    if (what == "rss" && argc > 2) return rssReport(argv[2]);
    if (what == "doors" && argc > 2)
        return doorSessionsReport(argv[2], makeTour().keys, argc > 3 ? std::atoi(argv[3]) : 200);
    std::fprintf(stderr,
                 "usage: qwbench bytes | keys | tmux QUILLWIRE TMUX | heap | cpu | startup QUILLWIRE |\n"
                 "       startup-pipe QUILLWIRE | rss QUILLWIRE | pss QUILLWIRE | doors QUILLWIRE [N] |\n"
                 "       families QUILLWIRE [TMUX [SCREEN]] | stream QUILLWIRE FAMILY\n");
    return 2;
}
