// The console's free functions over the one screen model, and the three places
// its output can go: a terminal (painted from the model), a plain stream (the
// bytes as written), or memory (for tests).
#include "console/console.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/console_setup.h"
#include "console/key_decoder.h"
#include "console/painter.h"
#include "console/screen_model.h"
#include "console/terminal.h"

namespace {

enum class OutMode { stream, painted };
enum class InMode { memory, rawBytes, decoded };

// How long a lone ESC waits for the rest of a sequence.
constexpr int ESC_WAIT_MS = 50;
// Stream output is written out at the latest when this much is pending.
constexpr size_t STREAM_CHUNK = 1 << 16;

struct Console {
    bool opened = false;
    bool memory = false;
    bool inputEnded = false;  // end of input or a hang-up has been read
    OutMode out = OutMode::stream;
    InMode in = InMode::rawBytes;
    ScreenModel model;

    std::string pending;  // stream bytes not yet written
    // Kept from one flush to the next, so that reading needs no free store
    // once they have grown: bytes being written, bytes painted, and a window
    // operation's stream bytes.
    std::string writing, paintBytes, windowBytes;
    std::string memoryOut;  // memory mode: every byte that went out

    ColorStyle style = ColorStyle::basic16;
    bool havePainted = false;  // false: the terminal's contents are unknown
    Frame painted;
    bool noticeShown = false;
    int noticeRows = -1, noticeCols = -1;
    int bellsSent = 0;

    std::string keys;  // key bytes waiting, in DOS form
    size_t keyPos = 0;
    KeyDecoder decoder;
    std::vector<std::string> bursts;
    size_t nextBurst = 0;
    int blockCount = 0;
    std::function<void(int)> hook;
};

Console& con() {
    static Console console;
    return console;
}

void flushOutput();
void atExitFlush();

// The buffers the console keeps are made large enough at the start for any
// Screen of the issue, so that reading allocates nothing.
constexpr size_t KEPT_BUFFER_RESERVE = 64 * 1024;
constexpr size_t MEMORY_OUT_RESERVE = 1024 * 1024;

void reserveBuffers(Console& c) {
    for (std::string* s : {&c.pending, &c.writing, &c.paintBytes, &c.windowBytes})
        s->reserve(KEPT_BUFFER_RESERVE);
}

void ensureOpen() {
    if (!con().opened) openConsole();
}

void emit(const char* bytes, size_t count) {
    Console& c = con();
    if (c.memory) {
        c.memoryOut.append(bytes, count);
        return;
    }
    c.pending.append(bytes, count);
    if (c.pending.size() >= STREAM_CHUNK) flushOutput();
}

void emit(const std::string& bytes) {
    emit(bytes.data(), bytes.size());
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to the
// ANSI order of SGR 30-37.
constexpr int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An SGR of the stream's own subset that gives exactly this attribute.
std::string streamSgr(uint8_t attr) {
    std::string s = "\x1b[0";
    if (attr & 0x08) s += ";1";
    if (attr & 0x80) s += ";5";
    s += ";3";
    s += static_cast<char>('0' + ANSI_OF_PC[attr & 0x07]);
    s += ";4";
    s += static_cast<char>('0' + ANSI_OF_PC[(attr >> 4) & 0x07]);
    s += 'm';
    return s;
}

std::string streamCursor(int row, int col) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// Bytes a console reading the stream would take as controls, not glyphs: a
// cell holding one cannot be sent as itself and is left out.
bool streamCarries(uint8_t ch) {
    return ch != '\n' && ch != '\r' && ch != 0x1b;
}

// What a window operation changed, as the stream's cursor positions, colours
// and glyph bytes; then the stream's colours and the cursor put back.
void emitWindowChanges(const Frame& before, const Frame& after) {
    const ScreenModel& m = con().model;
    int row = before.cursorRow, col = before.cursorCol;  // where the far console stands
    const uint8_t streamAttr = m.streamAttr();
    uint8_t attr = streamAttr;
    std::string& out = con().windowBytes;
    out.clear();
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int k = 0; k < SCREEN_COLS; ++k) {
            const Cell& cell = after.at(r, k);
            if (cell == before.at(r, k) || !streamCarries(cell.ch)) continue;
            // A glyph in the last cell would scroll the far console.
            if (r == SCREEN_ROWS - 1 && k == SCREEN_COLS - 1) continue;
            if (r != row || k != col) out += streamCursor(r, k);
            if (cell.attr != attr) {
                out += streamSgr(cell.attr);
                attr = cell.attr;
            }
            out += static_cast<char>(cell.ch);
            row = r;
            col = k + 1;
            if (col == SCREEN_COLS) {  // the glyph in column 80 wraps at once
                col = 0;
                ++row;
            }
        }
    }
    if (attr != streamAttr) out += streamSgr(streamAttr);
    if (row != after.cursorRow || col != after.cursorCol)
        out += streamCursor(after.cursorRow, after.cursorCol);
    emit(out);
}

template <class Op>
void windowOp(Op&& op) {
    ensureOpen();
    Console& c = con();
    if (c.out != OutMode::stream) {
        op();
        return;
    }
    const Frame before = c.model.frame();
    op();
    emitWindowChanges(before, c.model.frame());
}

void writeStream(const char* text, size_t count) {
    ensureOpen();
    Console& c = con();
    c.model.feed(text, count);
    if (c.out != OutMode::stream) return;
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] != '\n') continue;
        emit(text + start, i - start);
        emit("\r\n", 2);
        start = i + 1;
    }
    emit(text + start, count - start);
}

void paint() {
    Console& c = con();
    const Frame& next = c.model.frame();
    std::string& bytes = c.paintBytes;
    // The memory console stands for a terminal of exactly 80x25.
    bool wholeTerminal = c.memory;
    if (!c.memory) {
        int rows = SCREEN_ROWS, cols = SCREEN_COLS;
        const bool known = terminal::windowSize(rows, cols);
        wholeTerminal = known && rows == SCREEN_ROWS && cols == SCREEN_COLS;
        if (known && (rows < SCREEN_ROWS || cols < SCREEN_COLS)) {
            if (!c.noticeShown || rows != c.noticeRows || cols != c.noticeCols) {
                bytes = smallTerminalNotice(rows, cols);
                terminal::writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
            }
            c.noticeShown = true;
            c.noticeRows = rows;
            c.noticeCols = cols;
            c.havePainted = false;
            return;
        }
        c.noticeShown = false;
    }
    paintFrameInto(bytes, c.havePainted ? &c.painted : nullptr, next, c.style, wholeTerminal);
    if (c.model.bellCount() != c.bellsSent) {
        c.bellsSent = c.model.bellCount();
        bytes += '\a';
    }
    c.painted = next;
    c.havePainted = true;
    if (c.memory) {
        c.memoryOut += bytes;
        return;
    }
    terminal::setExitCursor(next.cursorRow, next.cursorCol);
    if (!bytes.empty()) terminal::writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
}

// Everything written so far onto the screen or into the stream.
void flushOutput() {
    Console& c = con();
    if (c.out == OutMode::painted) {
        paint();
        return;
    }
    if (c.memory || c.pending.empty()) return;
    // Taken out of pending first: a failed write ends the process, whose
    // exit processing flushes again.
    c.writing.swap(c.pending);
    terminal::writeAll(STDOUT_FILENO, c.writing.data(), c.writing.size());
    c.writing.clear();
}

void handleEvents() {
    Console& c = con();
    const unsigned events = terminal::takeEvents();
    if (events & terminal::EVENT_RESUMED) terminal::retake();
    if (events != 0 && c.out == OutMode::painted) {
        c.havePainted = false;
        c.noticeShown = false;
        paint();
    }
}

void readMoreInput() {
    Console& c = con();
    char buffer[4096];
    const size_t n = terminal::readInput(buffer, sizeof buffer);
    if (n == 0) c.inputEnded = true;
    if (c.in == InMode::decoded)
        c.decoder.feed(buffer, n, c.keys);
    else
        c.keys.append(buffer, n);
}

bool haveKey() {
    Console& c = con();
    if (c.keyPos < c.keys.size()) return true;
    c.keys.clear();
    c.keyPos = 0;
    return false;
}

int takeKey() {
    Console& c = con();
    return static_cast<unsigned char>(c.keys[c.keyPos++]);
}

void atExitFlush() {
    Console& c = con();
    if (!c.opened || c.memory) return;
    terminal::exiting();
    flushOutput();
    terminal::giveBack();
}

}  // namespace

void openConsole() {
    Console& c = con();
    if (c.opened && !c.memory) return;
    c = Console{};
    c.opened = true;
    const bool outTty = isatty(STDOUT_FILENO) == 1;
    const bool inTty = isatty(STDIN_FILENO) == 1;
    c.out = outTty ? OutMode::painted : OutMode::stream;
    c.in = inTty ? InMode::decoded : InMode::rawBytes;
    c.style = colorStyleFor(std::getenv("COLORTERM"));
    reserveBuffers(c);
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe shows as a failed write
    if (inTty || outTty) terminal::take(inTty, outTty);
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(atExitFlush);
    }
}

void openMemoryConsole(std::vector<std::string> keyBursts, bool streamOutput) {
    Console& c = con();
    c = Console{};
    c.opened = true;
    c.memory = true;
    c.memoryOut.reserve(MEMORY_OUT_RESERVE);
    c.out = streamOutput ? OutMode::stream : OutMode::painted;
    reserveBuffers(c);
    c.in = InMode::memory;
    c.bursts = std::move(keyBursts);
}

const ScreenModel& consoleModel() {
    return con().model;
}

std::string consoleOutput() {
    return con().memoryOut;
}

void setKeyReadHook(std::function<void(int)> hook) {
    con().hook = std::move(hook);
}

void putScreen(const char* text) {
    writeStream(text, std::strlen(text));
    writeStream("\n", 1);
}

void putText(const char* text) {
    writeStream(text, std::strlen(text));
}

bool keyWaiting() {
    ensureOpen();
    Console& c = con();
    if (haveKey()) return true;
    if (c.in == InMode::memory || c.inputEnded) return false;
    if (c.in == InMode::decoded && c.decoder.pending()) return true;
    for (;;) {
        const terminal::Wait w = terminal::waitForInput(0);
        if (w == terminal::Wait::timeout) return false;
        if (w == terminal::Wait::event) {
            handleEvents();
            continue;
        }
        readMoreInput();
        return haveKey() || (c.in == InMode::decoded && c.decoder.pending());
    }
}

int readKeyNoEcho() {
    ensureOpen();
    Console& c = con();
    flushOutput();
    if (c.in == InMode::memory) {
        while (!haveKey()) {
            ++c.blockCount;
            if (c.hook) c.hook(c.blockCount);
            if (c.nextBurst >= c.bursts.size()) throw ProgramEnded{};
            c.keys = c.bursts[c.nextBurst++];
            c.keyPos = 0;
        }
        return takeKey();
    }
    while (!haveKey()) {
        // End of input or a hang-up: a reader without a keyboard is done,
        // once what was written is out.
        if (c.inputEnded) {
            if (c.in == InMode::decoded && c.decoder.pending()) {
                c.decoder.timeout(c.keys);  // a lone ESC typed last is still a key
                continue;
            }
            quitProgram();
        }
        const bool escWait = c.in == InMode::decoded && c.decoder.pending();
        const terminal::Wait w = terminal::waitForInput(escWait ? ESC_WAIT_MS : -1);
        if (w == terminal::Wait::input)
            readMoreInput();
        else if (w == terminal::Wait::event)
            handleEvents();
        else if (escWait)
            c.decoder.timeout(c.keys);
    }
    return takeKey();
}

void setWindow(int left, int top, int right, int bottom) {
    windowOp([&] { con().model.setWindow(left, top, right, bottom); });
}

void setTextColor(int color) {
    ensureOpen();
    con().model.setTextColor(color);
}

void setTextBackground(int color) {
    ensureOpen();
    con().model.setTextBackground(color);
}

void clearWindow() {
    windowOp([] { con().model.clearWindow(); });
}

void windowWrite(const char* text) {
    windowOp([&] {
        for (const char* p = text; *p; ++p) con().model.windowPut(static_cast<uint8_t>(*p));
    });
}

int readKeyEcho() {
    const int key = readKeyNoEcho();
    windowOp([&] { con().model.windowPut(static_cast<uint8_t>(key)); });
    return key;
}

int saveRect(int left, int top, int right, int bottom, unsigned char* buffer) {
    ensureOpen();
    return con().model.saveRect(left, top, right, bottom, buffer) ? 1 : 0;
}

int restoreRect(int left, int top, int right, int bottom, const unsigned char* buffer) {
    int result = 0;
    windowOp([&] { result = con().model.restoreRect(left, top, right, bottom, buffer) ? 1 : 0; });
    return result;
}

void quitProgram() {
    ensureOpen();
    flushOutput();
    if (con().memory) throw ProgramEnded{};
    std::fflush(nullptr);
    terminal::endProcess();
}
