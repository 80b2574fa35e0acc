#include "console/stdin_keys.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "console/key_decoder.h"
#include "console/key_reader.h"
#include "console/terminal.h"

namespace {

// Key bytes in DOS form already: taken as they are, never a partial key.
struct DosKeyBytes {
    void feed(const char* bytes, size_t count, std::string& out) { out.append(bytes, count); }
    bool pending() const { return false; }
    KeyWait wait() const { return KeyWait::none; }
    void timeout(std::string&) {}
    TerminalIdentity takeIdentity() { return TerminalIdentity::unknown; }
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
    KeyWait wait() const { return decoder.wait(); }
    void timeout(std::string& out) { decoder.timeout(out); }
    TerminalIdentity takeIdentity() { return decoder.takeIdentity(); }
};

// A resize or a stop and continue is reported, for the screen to be painted
// afresh. A key wait has no limit but a remote reader's.
template <class Translate>
class StdinKeys : public KeyReader<Translate> {
public:
    StdinKeys(Translate translate, const RemoteReader* remote)
        : KeyReader<Translate>(std::move(translate), remote ? remote->escWaitMs : ESC_WAIT_MS),
          limits_(remote ? remote->limits : nullptr),
          terminal_(isatty(STDIN_FILENO) == 1) {}

    // A reader on a terminal (a telnet or SSH session): the program's bytes
    // pass over the screen, which is painted afresh afterwards.
    RelayResult lendLine(const char* const* argv) override {
        if (!terminal_) return RelayResult::failed;
        this->forget();
        RelaySetup relay;
        if (limits_) {
            relay.deadlineMs = limits_->nextLimitAt();
            relay.stallMs = limits_->stallMs;
        }
        const RelayResult result = relayProgram(argv, relay);
        if (limits_) limits_->lastKeyMs = terminal::clockMs();  // the transfer was the reader's doing
        return result;
    }

private:
    int waitLimitMs() override { return limits_ ? limits_->keyWaitMs(terminal::clockMs()) : -1; }
    KeyEvent limitReached() override {
        return limits_ ? limits_->reached(terminal::clockMs()) : KeyEvent::key;
    }
    void keyTaken() override {
        if (limits_) limits_->lastKeyMs = terminal::clockMs();
    }
    bool identityAsked() override { return terminal::askedWhoItIs(); }
    // A caller's terminal that says it shows exact colours is painted in them at once.
    bool farEndChanged() override { return this->multiplexerSaid() || (limits_ && this->exactColoursSaid()); }

    bool eventsReported() override {
        const unsigned events = terminal::takeEvents();
        if (events & terminal::EVENT_RESUMED) terminal::retake();
        return events != 0;
    }

    CallerLimits* limits_;
    bool terminal_;
};

}  // namespace

std::unique_ptr<KeySource> makeDecodedStdinKeys(const std::vector<KeyRow>& declared,
                                                const RemoteReader* remote) {
    const KeyLine line = remote ? KeyLine::caller : KeyLine::terminal;
    return std::make_unique<StdinKeys<TerminalKeys>>(
        TerminalKeys{KeyDecoder(keySequences(declared), HighBytes::utf8, line)}, remote);
}

std::unique_ptr<KeySource> makeDosStdinKeys(const RemoteReader* remote) {
    return std::make_unique<StdinKeys<DosKeyBytes>>(DosKeyBytes{}, remote);
}
