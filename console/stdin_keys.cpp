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
    TerminalReplies takeReplies() { return {}; }
};

// Ctrl-Z, as a terminal sends it (raw mode reads it as a byte; the keyboard
// protocol's CSI 122 ; 5 u decodes to the same).
constexpr int CTRL_Z = 0x1A;

// A resize or a stop and continue is reported, for the screen to be painted
// afresh. A key wait has no limit but a remote reader's.
template <class Translate>
class StdinKeys : public KeyReader<Translate> {
public:
    StdinKeys(Translate translate, const RemoteReader* remote, bool ctrlZSuspends)
        : KeyReader<Translate>(std::move(translate), remote ? remote->escWaitMs : ESC_WAIT_MS),
          limits_(remote ? remote->limits : nullptr),
          terminal_(isatty(STDIN_FILENO) == 1),
          ctrlZSuspends_(ctrlZSuspends && terminal_) {}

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
    int attributesOwed() override { return terminal::answersOwed(); }
    bool suspends(int key) override { return ctrlZSuspends_ && key == CTRL_Z; }
    // A caller's terminal that says it shows exact colours is painted in them at once.
    bool farEndChanged() override { return this->multiplexerSaid() || (limits_ && this->exactColoursSaid()); }

    bool eventsReported() override {
        const unsigned events = terminal::takeEvents();
        if (events & terminal::EVENT_RESUMED) terminal::retake();
        return events != 0;
    }

    CallerLimits* limits_;
    bool terminal_;
    bool ctrlZSuspends_;
};

}  // namespace

std::unique_ptr<KeySource> makeDecodedStdinKeys(const std::vector<KeyRow>& declared, const RemoteReader* remote,
                                                bool ctrlZSuspends) {
    const KeyLine line = remote ? KeyLine::caller : KeyLine::terminal;
    return std::make_unique<StdinKeys<KeyDecoder>>(KeyDecoder(keySequences(declared), HighBytes::utf8, line), remote,
                                                   ctrlZSuspends);
}

std::unique_ptr<KeySource> makeDosStdinKeys(const RemoteReader* remote) {
    return std::make_unique<StdinKeys<DosKeyBytes>>(DosKeyBytes{}, remote, false);
}
