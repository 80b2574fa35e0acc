/*
 * Backs the console with memory: output goes into one string shared by the whole process and keys
 * come from a list of bursts. Opening empties that string and removes the hook before the new
 * parts are installed, so a hook has to be set after opening. The stream output appends bytes as
 * they are written, while the painted one appends only when flushed. Running out of bursts throws
 * ProgramEnded out of the key read.
 */
#include "console/memory_console.h"

#include <utility>

#include "console/console_parts.h"
#include "console/key_queue.h"
#include "console/painted_output.h"
#include "console/stream_output.h"

namespace {

// What the memory console's outputs sent, and the hook of its key reads:
// kept here, where the test hooks read them.
constexpr size_t MEMORY_OUT_RESERVE = 1024 * 1024;

std::string& memoryOut() {
    static std::string out;
    return out;
}

std::function<void(int)>& keyReadHook() {
    static std::function<void(int)> hook;
    return hook;
}

// The screen stream, collected as stdout would receive it.
class MemoryStream : public ScreenOutput {
public:
    // Only windowBytes_ is reserved here; stream text goes straight to the shared string.
    MemoryStream() { windowBytes_.reserve(OUTPUT_BUFFER_RESERVE); }
    void streamWritten(const char* text, size_t count) override {
        forEachStreamPiece(text, count, [](const char* bytes, size_t n) { memoryOut().append(bytes, n); });
    }
    bool followsWindows() const override { return true; }
    void windowChanged(const Frame& before, const ScreenModel& after) override {
        windowChangeBytes(windowBytes_, before, after.frame(), after.streamAttr());
        memoryOut() += windowBytes_;
    }
    void flush(const ScreenModel&) override {}

private:
    std::string windowBytes_;
};

// The bytes painted onto a terminal of exactly 80x25.
class MemoryPainter : public ScreenOutput {
public:
    explicit MemoryPainter(const PaintOptions& options) : options_(options) {
        // Set whatever the caller passed, so erases to the row's end and of the whole screen may
        // be used.
        options_.wholeTerminal = true;
        bytes_.reserve(OUTPUT_BUFFER_RESERVE);
    }
    void streamWritten(const char*, size_t) override {}
    void flush(const ScreenModel& model) override {
        // paint replaces what bytes_ held, so each flush appends its own paint and no earlier one.
        state_.paint(bytes_, model, options_);
        memoryOut() += bytes_;
    }

private:
    PaintOptions options_;
    PaintState state_;
    std::string bytes_;
};

// Each burst let in when the program blocks with no key waiting.
class MemoryKeys : public KeySource {
public:
    explicit MemoryKeys(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

    bool keyWaiting() override { return keys_.any(); }
    size_t waitingBytes() override { return keys_.size(); }

    int readKey() override {
        // With bursts "ab" and "c", the first read blocks (count 1) and gives a, the second gives
        // b without blocking, and the third blocks (count 2) and gives c. An empty burst leaves
        // the queue empty, so the loop blocks and counts again.
        while (!keys_.any()) {
            ++blockCount_;
            // Called before the check for a next burst, so the read that ends the program reaches
            // the hook too.
            if (keyReadHook()) keyReadHook()(blockCount_);
            if (nextBurst_ >= bursts_.size()) throw ProgramEnded{};
            keys_.bytes = bursts_[nextBurst_++];
        }
        return keys_.take();
    }

private:
    std::vector<std::string> bursts_;
    size_t nextBurst_ = 0;
    KeyQueue keys_;
    int blockCount_ = 0;
};

void endProgram() {
    throw ProgramEnded{};
}

}  // namespace

namespace {

void openWith(std::vector<std::string> keyBursts, std::unique_ptr<ScreenOutput> output) {
    memoryOut().clear();
    // Clearing comes first, so an earlier console's output is never carried over; the reserve
    // spares regrowth up to 1 MiB.
    memoryOut().reserve(MEMORY_OUT_RESERVE);
    keyReadHook() = nullptr;
    ConsoleParts parts;
    parts.output = std::move(output);
    parts.keys = std::make_unique<MemoryKeys>(std::move(keyBursts));
    parts.endProgram = endProgram;
    installConsole(std::move(parts));
}

}  // namespace

void openMemoryConsole(std::vector<std::string> keyBursts, bool streamOutput) {
    if (streamOutput)
        openWith(std::move(keyBursts), std::make_unique<MemoryStream>());
    else
        openWith(std::move(keyBursts), std::make_unique<MemoryPainter>(PaintOptions{}));
}

// The options are copied, but a glyph table they point to is not: it must outlive the console.
void openMemoryConsole(std::vector<std::string> keyBursts, const PaintOptions& painted) {
    openWith(std::move(keyBursts), std::make_unique<MemoryPainter>(painted));
}

const ScreenModel& consoleModel() {
    return installedModel();
}

// A copy: output that comes later does not change it.
std::string consoleOutput() {
    return memoryOut();
}

void setKeyReadHook(std::function<void(int)> hook) {
    keyReadHook() = std::move(hook);
}
