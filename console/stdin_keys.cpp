#include "console/stdin_keys.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "console/console.h"
#include "console/console_parts.h"
#include "console/key_decoder.h"
#include "console/terminal.h"

namespace {

// How long a lone ESC waits for the rest of a sequence.
constexpr int ESC_WAIT_MS = 50;

// Key bytes in DOS form already: taken as they are, never a partial key.
struct DosKeyBytes {
    void feed(const char* bytes, size_t count, std::string& out) { out.append(bytes, count); }
    bool pending() const { return false; }
    void timeout(std::string&) {}
};

// Translate turns the bytes read into keys: feed, pending (a key begun but
// not finished, such as a lone ESC) and timeout (the pending bytes taken as
// keys), as the key decoder has them.
template <class Translate>
class StdinKeys : public KeySource {
public:
    explicit StdinKeys(Translate translate = Translate()) : translate_(std::move(translate)) {}

    bool keyWaiting() override {
        if (haveKey()) return true;
        if (inputEnded_) return false;
        if (translate_.pending()) return true;
        for (;;) {
            const terminal::Wait w = terminal::waitForInput(0);
            if (w == terminal::Wait::timeout) return false;
            if (w == terminal::Wait::event) {
                handleEvents();
                continue;
            }
            readMore();
            return haveKey() || translate_.pending();
        }
    }

    // Those decoded and those the terminal holds still, as bytes.
    size_t waitingBytes() override {
        int queued = 0;
        if (inputEnded_ || ioctl(STDIN_FILENO, FIONREAD, &queued) != 0 || queued < 0) queued = 0;
        return keys_.size() - keyPos_ + static_cast<size_t>(queued) + (translate_.pending() ? 1 : 0);
    }

    int readKey() override {
        while (!haveKey()) {
            // End of input or a hang-up: a reader without a keyboard is done,
            // once what was written is out.
            if (inputEnded_) {
                if (translate_.pending()) {
                    translate_.timeout(keys_);  // a lone ESC typed last is still a key
                    continue;
                }
                quitProgram();
            }
            const bool escWait = translate_.pending();
            const terminal::Wait w = terminal::waitForInput(escWait ? ESC_WAIT_MS : -1);
            if (w == terminal::Wait::input)
                readMore();
            else if (w == terminal::Wait::event)
                handleEvents();
            else if (escWait)
                translate_.timeout(keys_);
        }
        return static_cast<unsigned char>(keys_[keyPos_++]);
    }

private:
    bool haveKey() {
        if (keyPos_ < keys_.size()) return true;
        keys_.clear();
        keyPos_ = 0;
        return false;
    }

    void readMore() {
        char buffer[4096];
        const size_t n = terminal::readInput(buffer, sizeof buffer);
        if (n == 0) inputEnded_ = true;
        translate_.feed(buffer, n, keys_);
    }

    static void handleEvents() {
        const unsigned events = terminal::takeEvents();
        if (events & terminal::EVENT_RESUMED) terminal::retake();
        if (events != 0) redrawConsole();
    }

    Translate translate_;
    std::string keys_;  // key bytes waiting, in DOS form
    size_t keyPos_ = 0;
    bool inputEnded_ = false;  // end of input or a hang-up has been read
};

}  // namespace

std::unique_ptr<KeySource> makeDecodedStdinKeys(const std::vector<KeyRow>& declared) {
    std::vector<KeySequence> rows;
    for (const KeyRow& k : declared) rows.push_back({k.bytes, extendedKey(k.scan)});
    return std::make_unique<StdinKeys<KeyDecoder>>(KeyDecoder(rows));
}

std::unique_ptr<KeySource> makeDosStdinKeys() {
    return std::make_unique<StdinKeys<DosKeyBytes>>();
}
