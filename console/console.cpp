// The console's free functions over the one screen model, passed on to the
// installed output and key source.
#include "console/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/console_parts.h"
#include "console/terminal.h"
#include "screen/key_codes.h"

namespace {

struct Console {
    ScreenModel model;
    ConsoleParts parts;
    // Why reading ended (KeyEvent::key: it has not): every read after returns it.
    KeyEvent ended = KeyEvent::key;
};

// The one console of the process: the modes install it, the loops use it.
Console*& current() {
    static Console* console = nullptr;
    return console;
}

// A console call with none installed is a slip in the program: whoever
// reads or writes installs one first (openConsole, openMemoryConsole...),
// and the real terminal is never taken behind its back.
Console& con() {
    if (!current()) {
        std::fputs("quillwire: a console call was made before any console was installed\n", stderr);
        std::abort();
    }
    return *current();
}

template <class Op>
void windowOp(Op&& op) {
    Console& c = con();
    if (!c.parts.output->followsWindows()) {
        op(c.model);
        return;
    }
    const Frame before = c.model.frame();
    op(c.model);
    c.parts.output->windowChanged(before, c.model);
}

void writeStream(const char* text, size_t count) {
    Console& c = con();
    c.model.feed(text, count);
    c.parts.output->streamWritten(text, count);
}

// A far end that takes nothing more ends the reading, as a hang-up does.
void noteDelivery(Console& c, Delivered d) {
    if (d == Delivered::all || c.ended != KeyEvent::key) return;
    c.ended = d == Delivered::stalled ? KeyEvent::stalled : KeyEvent::hungUp;
}

void flushTo(Console& c) {
    noteDelivery(c, c.parts.output->flush(c.model));
}

// The terminal's answers to what the process's own terminal session asked:
// the session keeps what it must give back, and what it asks to be sent in
// return goes out through the sink, as the screen does.
void actOnReplies(Console& c) {
    const TerminalReplies replies = c.parts.keys->takeReplies();
    if (!replies.any() || !c.parts.ownsProcess) return;
    const std::string_view reply = terminal::answered(replies);
    if (!reply.empty() && c.ended == KeyEvent::key) {
        flushTo(c);
        noteDelivery(c, c.parts.sink->write(reply.data(), reply.size()));
    }
}

// Events the console acts on itself: true when the read is to be taken again.
bool actedOn(Console& c, const KeyRead& read) {
    if (read.event == KeyEvent::answered) {
        actOnReplies(c);
        return true;
    }
    if (read.event == KeyEvent::suspend) {
        actOnReplies(c);  // the palette given back as the terminal told it
        flushTo(c);
        terminal::suspend();  // continued, the next read reports the screen to be painted again
        return true;
    }
    return false;
}

// While the canvas is not on the terminal (the small-terminal notice stands
// in for it) a key would act on a screen nobody sees: it is dropped, an
// extended key whole.
void dropKey(Console& c, const KeyRead& read) {
    if (read.key == KEY_EXTENDED) c.parts.keys->readKey();  // its scan code
}

}  // namespace

void installConsole(ConsoleParts parts) {
    delete current();
    current() = new Console{ScreenModel(), std::move(parts)};
}

bool consoleOwnsProcess() {
    return current() && current()->parts.ownsProcess;
}

const ScreenModel& installedModel() {
    return con().model;
}

Delivered writeBesideScreen(const char* bytes, size_t count) {
    Console& c = con();
    flushTo(c);
    if (c.ended != KeyEvent::key) return Delivered::gone;
    const Delivered d = c.parts.sink->write(bytes, count);
    noteDelivery(c, d);
    return d;
}

void flushScreen() {
    flushTo(con());
}

void repaintScreen() {
    Console& c = con();
    c.parts.output->forget();
    flushTo(c);
}

KeyEvent readingEnded() {
    return con().ended;
}

void putScreen(const char* text) {
    writeStream(text, std::strlen(text));
    writeStream("\n", 1);
}

void putText(const char* text) {
    writeStream(text, std::strlen(text));
}

bool keyWaiting() {
    Console& c = con();
    if (c.ended != KeyEvent::key) return false;
    while (c.parts.keys->keyWaiting()) {
        actOnReplies(c);
        if (c.parts.output->canvasShown()) return true;
        const KeyRead read = c.parts.keys->readKey();
        if (actedOn(c, read)) continue;
        if (read.event != KeyEvent::key) return true;  // for the next read to report
        dropKey(c, read);
    }
    actOnReplies(c);
    return false;
}

size_t waitingKeyBytes() {
    Console& c = con();
    return c.ended != KeyEvent::key ? 0 : c.parts.keys->waitingBytes();
}

KeyRead readKeyNoEcho() {
    Console& c = con();
    for (;;) {
        if (c.ended == KeyEvent::key) flushTo(c);
        if (c.ended != KeyEvent::key) return {c.ended};
        const KeyRead read = c.parts.keys->readKey();
        if (const TerminalIdentity identity = c.parts.keys->takeIdentity(); identity != TerminalIdentity::unknown)
            c.parts.output->terminalIdentified(identity);
        if (actedOn(c, read)) continue;
        if (read.event == KeyEvent::resized) return read;
        if (read.event != KeyEvent::key) {
            c.ended = read.event;
            return read;
        }
        if (c.parts.output->canvasShown()) return read;
        dropKey(c, read);
    }
}

void setWindow(int left, int top, int right, int bottom) {
    windowOp([&](ScreenModel& m) { m.setWindow(left, top, right, bottom); });
}

void setTextColor(int color) {
    con().model.setTextColor(color);
}

void setTextBackground(int color) {
    con().model.setTextBackground(color);
}

void clearWindow() {
    windowOp([](ScreenModel& m) { m.clearWindow(); });
}

void windowWrite(const char* text) {
    windowOp([&](ScreenModel& m) { m.windowWrite(text); });
}

KeyRead readKeyEcho() {
    const KeyRead read = readKeyNoEcho();
    if (read.event == KeyEvent::key)
        windowOp([&](ScreenModel& m) { m.windowPut(static_cast<uint8_t>(read.key)); });
    return read;
}

int saveRect(int left, int top, int right, int bottom, unsigned char* buffer) {
    return con().model.saveRect(left, top, right, bottom, buffer) ? 1 : 0;
}

int restoreRect(int left, int top, int right, int bottom, const unsigned char* buffer) {
    int result = 0;
    windowOp([&](ScreenModel& m) { result = m.restoreRect(left, top, right, bottom, buffer) ? 1 : 0; });
    return result;
}

RelayResult lendConnection(const char* const* argv) {
    Console& c = con();
    flushTo(c);
    if (c.ended != KeyEvent::key) return RelayResult::hungUp;
    const RelayResult result = c.parts.keys->lendLine(argv);
    if (result == RelayResult::hungUp) c.ended = KeyEvent::hungUp;
    c.parts.output->forget();  // the program's bytes have passed over the screen
    return result;
}

void pauseForReader(int ms) {
    Console& c = con();
    flushTo(c);
    if (c.ended == KeyEvent::key) c.parts.keys->pause(ms);
}

void closeConsole() {
    Console* c = current();
    if (!c) return;
    if (c->parts.ownsProcess) terminal::exiting();
    flushTo(*c);
    if (c->parts.ownsProcess) {
        c->parts.keys->settle();
        actOnReplies(*c);
        terminal::giveBack();
    }
}
