// The console's free functions over the one screen model, passed on to the
// installed output and key source.
#include "console/console.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/console_parts.h"
#include "console/console_setup.h"
#include "screen/key_codes.h"

namespace {

struct Console {
    ScreenModel model;
    ConsoleParts parts;
};

// Never freed at exit: the exit processing still flushes through it.
Console*& current() {
    static Console* console = nullptr;
    return console;
}

Console& con() {
    if (!current()) openConsole();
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

void flushConsole() {
    Console& c = con();
    c.parts.output->flush(c.model);
}

void redrawConsole() {
    Console& c = con();
    c.parts.output->redraw(c.model);
}

void flushScreen() {
    flushConsole();
}

void putScreen(const char* text) {
    writeStream(text, std::strlen(text));
    writeStream("\n", 1);
}

void putText(const char* text) {
    writeStream(text, std::strlen(text));
}

// While the canvas is not on the terminal (the small-terminal notice stands
// in for it) a key would act on a screen nobody sees: it is dropped, an
// extended key whole.
void dropKey(Console& c, int key) {
    if (key == KEY_EXTENDED) c.parts.keys->readKey();  // its scan code
}

bool keyWaiting() {
    Console& c = con();
    while (c.parts.keys->keyWaiting()) {
        if (c.parts.output->canvasShown()) return true;
        dropKey(c, c.parts.keys->readKey());
    }
    return false;
}

size_t waitingKeyBytes() {
    return con().parts.keys->waitingBytes();
}

int readKeyNoEcho() {
    Console& c = con();
    for (;;) {
        c.parts.output->flush(c.model);
        const int key = c.parts.keys->readKey();
        if (c.parts.output->canvasShown()) return key;
        dropKey(c, key);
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

int readKeyEcho() {
    const int key = readKeyNoEcho();
    windowOp([&](ScreenModel& m) { m.windowPut(static_cast<uint8_t>(key)); });
    return key;
}

int saveRect(int left, int top, int right, int bottom, unsigned char* buffer) {
    return con().model.saveRect(left, top, right, bottom, buffer) ? 1 : 0;
}

int restoreRect(int left, int top, int right, int bottom, const unsigned char* buffer) {
    int result = 0;
    windowOp([&](ScreenModel& m) { result = m.restoreRect(left, top, right, bottom, buffer) ? 1 : 0; });
    return result;
}

void quitProgram() {
    Console& c = con();
    c.parts.output->flush(c.model);
    c.parts.endProgram();
    std::abort();  // endProgram does not return
}
