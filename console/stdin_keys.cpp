#include "console/stdin_keys.h"

#include <string>
#include <utility>

#include "console/console_parts.h"
#include "console/key_decoder.h"
#include "console/key_reader.h"
#include "console/terminal.h"

namespace {

// Key bytes in DOS form already: taken as they are, never a partial key.
struct DosKeyBytes {
    void feed(const char* bytes, size_t count, std::string& out) { out.append(bytes, count); }
    bool pending() const { return false; }
    void timeout(std::string&) {}
};

// The decoder on the terminal: where it answers the keyboard query, its
// unambiguous keys are asked for (ESC then needs no wait).
struct TerminalKeys {
    KeyDecoder decoder;
    void feed(const char* bytes, size_t count, std::string& out) {
        decoder.feed(bytes, count, out);
        if (decoder.takeKeyboardOffer()) terminal::keyboardProtocolOffered();
    }
    bool pending() const { return decoder.pending(); }
    void timeout(std::string& out) { decoder.timeout(out); }
};

// On a terminal a key wait has no limit; a resize or a stop and continue
// repaints the screen.
template <class Translate>
class StdinKeys : public KeyReader<Translate> {
public:
    explicit StdinKeys(Translate translate = Translate()) : KeyReader<Translate>(std::move(translate)) {}

private:
    void eventsReported() override {
        const unsigned events = terminal::takeEvents();
        if (events & terminal::EVENT_RESUMED) terminal::retake();
        if (events != 0) redrawConsole();
    }
};

}  // namespace

std::unique_ptr<KeySource> makeDecodedStdinKeys(const std::vector<KeyRow>& declared) {
    std::vector<KeySequence> rows;
    for (const KeyRow& k : declared) rows.push_back({k.bytes, extendedKey(k.scan)});
    return std::make_unique<StdinKeys<TerminalKeys>>(TerminalKeys{KeyDecoder(rows)});
}

std::unique_ptr<KeySource> makeDosStdinKeys() {
    return std::make_unique<StdinKeys<DosKeyBytes>>();
}
