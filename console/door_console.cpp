// Door mode: one caller's connection. Key waits stay blocking reads with a
// time limit (the short wait after a lone ESC, the caller's idle limit, the
// time left), so a waiting reader spends no CPU; a hang-up ends it at once.
#include "console/door_console.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "console/caller_limits.h"
#include "console/console_parts.h"
#include "console/descriptor_sink.h"
#include "console/key_decoder.h"
#include "console/key_reader.h"
#include "console/stream_output.h"
#include "console/telnet_codec.h"
#include "console/terminal.h"

namespace {

// The caller's connection on the way out, bounded by the caller's limits.
class CallerSink : public Sink {
public:
    CallerSink(const DoorConsoleSetup& setup) : out_(STDOUT_FILENO, &limits, setup.telnet) {
        limits.idleMs = setup.idleMs;
        limits.timeLeftMs = setup.timeLeftMs;
        limits.startMs = limits.lastKeyMs = terminal::clockMs();
    }
    Delivered write(const char* bytes, size_t count) override { return out_.write(bytes, count); }
    // Bytes of the protocol's own (telnet's answers), not escaped.
    Delivered writeRaw(const char* bytes, size_t count) {
        return terminal::writeAll(STDOUT_FILENO, bytes, count, limits.writeDeadline(terminal::clockMs())) ==
                       terminal::Written::all
                   ? Delivered::all
                   : Delivered::stalled;
    }

    CallerLimits limits;

private:
    DescriptorSink out_;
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
    int waitLimitMs() override {
        const long at = sink_.limits.nextLimitAt();
        if (at < 0) return -1;
        const long left = at - terminal::clockMs();
        return left <= 0 ? 0 : left > INT_WAIT_MAX ? INT_WAIT_MAX : static_cast<int>(left);
    }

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
        codec_.receive(bytes, count, data_, reply_);
        if (!reply_.empty()) sink_.writeRaw(reply_.data(), reply_.size());
        translate(data_.data(), data_.size());
    }

    // The longest one poll waits (a caller may have weeks left; the wait is simply taken again).
    static constexpr long INT_WAIT_MAX = 1L << 30;

    CallerSink& sink_;
    bool telnet_;
    telnet::Codec codec_;
    std::string data_, reply_;
};

}  // namespace

void openDoorConsole(const DoorConsoleSetup& setup) {
    terminal::openStandardFiles();
    auto sink = std::make_unique<CallerSink>(setup);
    CallerSink& line = *sink;
    ConsoleParts parts;
    parts.output = makeStreamOutput(line, STREAM_CHUNK, StreamFarEnd::caller);
    parts.keys = std::make_unique<DoorKeys>(line, setup);
    parts.sink = std::move(sink);
    parts.ownsProcess = true;
    installConsole(std::move(parts));
    // A board that gives the door a pseudo-terminal: raw, so keys come as
    // typed. The signals in any case: every way out gives everything back,
    // and a dropped connection shows as a failed write.
    const bool inTty = isatty(STDIN_FILENO) == 1;
    terminal::take(inTty, false);
    if (setup.telnet) {
        const std::string_view hello = telnet::greeting();
        line.writeRaw(hello.data(), hello.size());
    }
}
