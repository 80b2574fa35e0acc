// Door mode: one caller's connection. Key waits stay blocking reads with a
// time limit (the short wait after a lone ESC, the caller's idle limit, the
// time left), so a waiting reader spends no CPU; a hang-up ends it at once.
#include "console/door_console.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/caller_limits.h"
#include "console/capabilities.h"
#include "console/console_parts.h"
#include "console/descriptor_sink.h"
#include "console/key_decoder.h"
#include "console/key_reader.h"
#include "console/painted_output.h"
#include "console/terminal_type.h"
#include "console/stream_output.h"
#include "console/telnet_codec.h"
#include "console/terminal.h"

namespace {

// The caller's connection on the way out, bounded by the caller's limits.
class CallerSink : public Sink {
public:
    explicit CallerSink(const DoorConsoleSetup& setup)
        : out_(STDOUT_FILENO, &limits, setup.telnet), raw_(STDOUT_FILENO, &limits) {
        limits.idleMs = setup.idleMs;
        limits.timeLeftMs = setup.timeLeftMs;
        limits.stallMs = setup.stallMs;
        limits.startMs = limits.lastKeyMs = terminal::clockMs();
    }
    Delivered write(const char* bytes, size_t count) override { return out_.write(bytes, count); }
    // Bytes of the protocol's own (telnet's answers), not escaped.
    Delivered writeRaw(const char* bytes, size_t count) { return raw_.write(bytes, count); }

    CallerLimits limits;
    telnet::WindowSize window;  // the size the client last told (telnet's NAWS), {0, 0} before

private:
    DescriptorSink out_, raw_;
};

// A caller's keys: decoded as a caller's terminal sends them, through telnet
// where the line speaks it; a wait is limited by the caller's idle limit and
// time left, and nothing is repainted (the stream is the caller's screen).
class DoorKeys : public KeyReader<KeyDecoder> {
public:
    DoorKeys(CallerSink& sink, const DoorConsoleSetup& setup)
        : KeyReader(KeyDecoder(HighBytes::cp437, KeyLine::caller), setup.escWaitMs),
          sink_(sink),
          telnet_(setup.telnet) {
        data_.reserve(4096);
        reply_.reserve(256);
    }

    // Waits, until deadlineMs at the latest, for a telnet client to say what
    // terminal it is (a raw socket never does); the keys typed meanwhile are kept.
    void awaitTerminalType(long deadlineMs) {
        while (telnet_ && !codec_.terminalTypesSettled()) {
            const long left = deadlineMs - terminal::clockMs();
            if (left <= 0 || !takeInput(static_cast<int>(left))) return;
        }
    }
    const telnet::Codec& codec() const { return codec_; }

    // From now on keys are decoded as a terminal of these abilities sends them.
    void decodeAs(const TerminalCaps& caps) {
        retranslate(KeyDecoder(keySequences(caps.keys), HighBytes::utf8, KeyLine::caller));
        painted_ = true;
    }

    // The client's terminal has been asked who it is.
    void askedWhoItIs() { asked_ = true; }

    RelayResult lendLine(const char* const* argv) override {
        forget();  // keys typed before it, half a sequence too
        RelaySetup relay;
        relay.telnet = telnet_ ? &codec_ : nullptr;
        relay.deadlineMs = sink_.limits.nextLimitAt();
        relay.stallMs = sink_.limits.stallMs;
        const RelayResult result = relayProgram(argv, relay);
        if (result == RelayResult::hungUp) inputEnded();
        sink_.limits.lastKeyMs = terminal::clockMs();  // the transfer was the caller's doing
        return result;
    }

private:
    int waitLimitMs() override { return sink_.limits.keyWaitMs(terminal::clockMs()); }

    KeyEvent limitReached() override { return sink_.limits.reached(terminal::clockMs()); }

    void keyTaken() override { sink_.limits.lastKeyMs = terminal::clockMs(); }

    bool eventsReported() override {
        terminal::takeEvents();
        return false;
    }

    void received(const char* bytes, size_t count) override {
        if (!telnet_) {
            translate(bytes, count);
            return;
        }
        data_.clear();
        reply_.clear();
        const telnet::Heard heard = codec_.receive(bytes, count, data_, reply_);
        if (!reply_.empty()) sink_.writeRaw(reply_.data(), reply_.size());
        translate(data_.data(), data_.size());
        if (heard.window) {
            sink_.window = codec_.windowSize();
            resized_ = painted_;
        }
    }

    // A painted client that told a new size, said it is a multiplexer or that
    // it shows exact colours, is painted afresh for it.
    bool farEndChanged() override {
        return std::exchange(resized_, false) | multiplexerSaid() | exactColoursSaid();
    }

    bool identityAsked() override { return asked_; }

    CallerSink& sink_;
    bool telnet_;
    bool painted_ = false, resized_ = false, asked_ = false;
    telnet::Codec codec_;
    std::string data_, reply_;
};

// How long a telnet client has to name its terminal before the stream is
// chosen for it (clients answer at once; a raw socket never does).
constexpr long TERMINAL_TYPE_WAIT_MS = 2000;

// The name of the terminal to paint for, or "" for the stream.
std::string_view paintedTerminal(const telnet::Codec& codec) {
    if (callerScreen(codec) != CallerScreen::painter) return {};
    for (int i = 0; i < codec.terminalTypeCount(); ++i)
        if (terminalFamily(codec.terminalType(i)) == TerminalFamily::terminfo) return codec.terminalType(i);
    return {};
}

// What a caller's terminal of that name can do, from this machine's terminfo:
// a VT terminal is taken for the 7-bit one it names, anything else for UTF-8.
TerminalCaps callerCaps(std::string_view name, bool ownPalette) {
    const std::string term(name);
    const bool sevenBit = term.rfind("vt", 0) == 0;
    return detectCapabilities(term.c_str(), nullptr, sevenBit ? "ANSI_X3.4-1968" : "UTF-8",
                              ownPalette ? Palette::terminals : Palette::untold);
}

}  // namespace

void openDoorConsole(const DoorConsoleSetup& setup) {
    terminal::openStandardFiles();
    auto sink = std::make_unique<CallerSink>(setup);
    CallerSink& line = *sink;
    auto keys = std::make_unique<DoorKeys>(line, setup);
    // A board that gives the door a pseudo-terminal: raw, so keys come as
    // typed. The signals in any case: every way out gives everything back,
    // and a dropped connection shows as a failed write.
    const bool inTty = isatty(STDIN_FILENO) == 1;
    terminal::take(inTty, false);
    ConsoleParts parts;
    if (setup.telnet) {
        const std::string_view hello = telnet::greeting();
        line.writeRaw(hello.data(), hello.size());
        keys->awaitTerminalType(terminal::clockMs() + TERMINAL_TYPE_WAIT_MS);
        const std::string_view name = paintedTerminal(keys->codec());
        if (!name.empty()) {
            const TerminalCaps caps = callerCaps(name, setup.ownPalette);
            keys->decodeAs(caps);
            // The DEC line-drawing set designated before its first use (a
            // VT100's G1), as a local terminal's take does.
            if (caps.glyphs == GlyphEncoding::dec && !caps.enableAcs.empty())
                line.write(caps.enableAcs.data(), caps.enableAcs.size());
            if (caps.askIdentity) {
                line.write(IDENTITY_QUERY, sizeof IDENTITY_QUERY - 1);
                keys->askedWhoItIs();
            }
            parts.output = makePaintedOutput(line, caps, [&line](int& rows, int& cols) {
                if (line.window.rows == 0) return false;
                rows = line.window.rows;
                cols = line.window.columns;
                return true;
            });
        }
    }
    if (!parts.output) parts.output = makeStreamOutput(line, STREAM_CHUNK, StreamFarEnd::caller);
    parts.keys = std::move(keys);
    parts.sink = std::move(sink);
    parts.ownsProcess = true;
    installConsole(std::move(parts));
}
