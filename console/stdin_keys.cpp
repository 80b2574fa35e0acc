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

// On a terminal a key wait has no limit; a resize or a stop and continue
// is reported, for the screen to be painted afresh.
template <class Translate>
class StdinKeys : public KeyReader<Translate> {
public:
    explicit StdinKeys(Translate translate = Translate(), bool ctrlZSuspends = false)
        : KeyReader<Translate>(std::move(translate)),
          terminal_(isatty(STDIN_FILENO) == 1),
          ctrlZSuspends_(ctrlZSuspends && terminal_) {}

    // A reader on a terminal (a telnet or SSH session): the program's bytes
    // pass over the screen, which is painted afresh afterwards.
    RelayResult lendLine(const char* const* argv) override {
        if (!terminal_) return RelayResult::failed;
        this->forget();
        return relayProgram(argv, RelaySetup{});
    }

private:
    bool identityAsked() override { return terminal::askedWhoItIs(); }
    int attributesOwed() override { return terminal::answersOwed(); }
    bool suspends(int key) override { return ctrlZSuspends_ && key == CTRL_Z; }
    bool farEndChanged() override { return this->multiplexerSaid(); }

    bool eventsReported() override {
        const unsigned events = terminal::takeEvents();
        if (events & terminal::EVENT_RESUMED) terminal::retake();
        return events != 0;
    }

    bool terminal_;
    bool ctrlZSuspends_;
};

}  // namespace

std::unique_ptr<KeySource> makeDecodedStdinKeys(const std::vector<KeyRow>& declared, bool ctrlZSuspends) {
    return std::make_unique<StdinKeys<KeyDecoder>>(KeyDecoder(keySequences(declared)), ctrlZSuspends);
}

std::unique_ptr<KeySource> makeDosStdinKeys() {
    return std::make_unique<StdinKeys<DosKeyBytes>>();
}
