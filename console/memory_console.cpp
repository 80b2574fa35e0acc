/*
 * Builds a console whose keys come from given strings and whose output collects in one string.
 * Opening clears the shared output and hook, then installs a sink, an output and a key source
 * together. From then on flushed bytes are appended to that string, and blocking reads pull in the
 * bursts one by one. A hook has to be set after opening, since opening drops it.
 */
#include "console/memory_console.h"

#include <utility>

#include "console/console_parts.h"
#include "console/key_queue.h"
#include "console/painted_output.h"
#include "console/stream_output.h"

namespace {

// What the memory console's output sent, and the hook of its key reads:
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

// Memory as a sink: everything is taken at once.
class MemorySink : public Sink {
public:
    Delivered write(const char* bytes, size_t count) override {
        memoryOut().append(bytes, count);
        return Delivered::all;
    }
};

// Each burst let in when the program blocks with no key waiting.
class MemoryKeys : public KeySource {
public:
    explicit MemoryKeys(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

    // Looks at the current burst only, so polling without a blocking read never brings in the next
    // one.
    bool keyWaiting() override { return keys_.any(); }
    size_t waitingBytes() override { return keys_.size(); }

    KeyRead readKey() override {
        // The count and hook run even when no burst is left: with two one-key bursts, the third
        // read calls the hook with 3, then reports hungUp.
        while (!keys_.any()) {
            ++blockCount_;
            if (keyReadHook()) keyReadHook()(blockCount_);
            if (nextBurst_ >= bursts_.size()) return {KeyEvent::hungUp};
            keys_.bytes = bursts_[nextBurst_++];
        }
        return {KeyEvent::key, keys_.take()};
    }

private:
    std::vector<std::string> bursts_;
    size_t nextBurst_ = 0;
    KeyQueue keys_;
    int blockCount_ = 0;
};

template <class MakeOutput>
void openWith(std::vector<std::string> keyBursts, MakeOutput&& makeOutput) {
    memoryOut().clear();
    memoryOut().reserve(MEMORY_OUT_RESERVE);
    keyReadHook() = nullptr;
    ConsoleParts parts;
    parts.sink = std::make_unique<MemorySink>();
    // The output keeps a reference to the sink, which stays valid when parts is moved because the
    // sink lives on the heap.
    parts.output = makeOutput(*parts.sink);
    parts.keys = std::make_unique<MemoryKeys>(std::move(keyBursts));
    installConsole(std::move(parts));
}

}  // namespace

void openMemoryConsole(std::vector<std::string> keyBursts, bool streamOutput) {
    if (streamOutput)
        openWith(std::move(keyBursts), [](Sink& sink) { return makeStreamOutput(sink, 1); });
    else
        openMemoryConsole(std::move(keyBursts), PaintOptions{});
}

void openMemoryConsole(std::vector<std::string> keyBursts, const PaintOptions& painted) {
    // No size function is passed, so the painted output turns wholeTerminal on, whatever the given
    // options say.
    openWith(std::move(keyBursts),
             [&](Sink& sink) { return makePaintedOutput(sink, painted); });
}

const ScreenModel& consoleModel() {
    return installedModel();
}

std::string consoleOutput() {
    return memoryOut();
}

void setKeyReadHook(std::function<void(int)> hook) {
    keyReadHook() = std::move(hook);
}
