// Door mode: one caller's connection. Key waits stay blocking reads with a
// time limit (the short wait after a lone ESC, the caller's idle limit, the
// time left), so a waiting reader spends no CPU; a hang-up ends it at once.
#include "console/door_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "console/console.h"
#include "console/console_parts.h"
#include "console/key_decoder.h"
#include "console/key_reader.h"
#include "console/stream_output.h"
#include "console/telnet_codec.h"
#include "console/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t TELNET_BUFFER_RESERVE = 128 * 1024;

telnet::Codec* telnetState = nullptr;  // the connection's, while it speaks telnet

// The stream with every 0xFF doubled, for a telnet connection.
void writeTelnet(const char* bytes, size_t count) {
    static std::string escaped = [] {
        std::string s;
        s.reserve(TELNET_BUFFER_RESERVE);
        return s;
    }();
    escaped.clear();
    telnet::escape(bytes, count, escaped);
    terminal::writeAll(STDOUT_FILENO, escaped.data(), escaped.size());
}

void writePlain(const char* bytes, size_t count) {
    terminal::writeAll(STDOUT_FILENO, bytes, count);
}

// Milliseconds from now to t, within what one poll can wait (a caller may
// have weeks left; the wait is simply taken again).
int msUntil(Clock::time_point t) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
    if (ms < 0) return 0;
    return ms > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

// A caller's keys: decoded as a caller's terminal sends them, through telnet
// where the line speaks it; a wait is limited by the caller's idle limit and
// time left, and nothing is repainted (the stream is the caller's screen).
class DoorKeys : public KeyReader<KeyDecoder> {
public:
    explicit DoorKeys(const DoorConsoleSetup& setup)
        : KeyReader(KeyDecoder(HighBytes::cp437)), setup_(setup), start_(Clock::now()), lastKey_(start_) {
        data_.reserve(4096);
        reply_.reserve(256);
    }

    int readKey() override {
        const int key = KeyReader::readKey();
        lastKey_ = Clock::now();
        return key;
    }

    // Keys typed before the connection is lent are dropped, half a sequence too.
    void forget() { KeyReader::forget(KeyDecoder(HighBytes::cp437)); }
    void hungUp() { inputEnded(); }

private:
    // The nearer of the caller's limits, and what is done when it is reached.
    struct Limit {
        Clock::time_point at = Clock::time_point::max();
        void (*reached)() = nullptr;
    };
    Limit nearestLimit() const {
        Limit l;
        if (setup_.timeLeftMs >= 0) l = {start_ + std::chrono::milliseconds(setup_.timeLeftMs), setup_.timeUp};
        const auto idleAt = lastKey_ + std::chrono::milliseconds(setup_.idleMs);
        if (setup_.idleMs > 0 && idleAt < l.at) l = {idleAt, setup_.idle};
        return l;
    }

    int waitLimitMs() override {
        const Limit l = nearestLimit();
        return l.at == Clock::time_point::max() ? -1 : msUntil(l.at);
    }

    void limitReached() override {
        const Limit l = nearestLimit();
        if (l.reached && Clock::now() >= l.at) l.reached();
    }

    void eventsReported() override { terminal::takeEvents(); }

    void received(const char* bytes, size_t count) override {
        if (!telnetState) {
            translate(bytes, count);
            return;
        }
        data_.clear();
        reply_.clear();
        telnetState->receive(bytes, count, data_, reply_);
        if (!reply_.empty()) terminal::writeAll(STDOUT_FILENO, reply_.data(), reply_.size());
        translate(data_.data(), data_.size());
    }

    DoorConsoleSetup setup_;
    Clock::time_point start_, lastKey_;
    std::string data_, reply_;
};

DoorKeys* doorKeys = nullptr;  // the installed door console's

}  // namespace

void openDoorConsole(const DoorConsoleSetup& setup) {
    terminal::openStandardFiles();
    static telnet::Codec codec;
    telnetState = setup.telnet ? &codec : nullptr;
    ConsoleParts parts;
    parts.output = makeStreamOutput(setup.telnet ? writeTelnet : writePlain);
    auto keys = std::make_unique<DoorKeys>(setup);
    doorKeys = keys.get();
    parts.keys = std::move(keys);
    installProcessConsole(std::move(parts));
    // A board that gives the door a pseudo-terminal: raw, so keys come as
    // typed. The signals in any case: every way out runs the exit processing,
    // and a dropped connection shows as a failed write.
    const bool inTty = isatty(STDIN_FILENO) == 1;
    terminal::take(inTty, false);
    if (setup.telnet) {
        const std::string_view hello = telnet::greeting();
        terminal::writeAll(STDOUT_FILENO, hello.data(), hello.size());
    }
}

RelayResult lendConnection(const char* const* argv) {
    if (!consoleOwnsProcess()) return RelayResult::failed;
    flushConsole();
    if (!doorKeys) {
        // A reader on a terminal (a telnet or SSH session): the program's bytes
        // pass over the screen, which is painted afresh afterwards.
        if (isatty(STDIN_FILENO) != 1) return RelayResult::failed;
        const RelayResult result = relayProgram(argv, RelaySetup{});
        redrawConsole();
        return result;
    }
    doorKeys->forget();
    RelaySetup relay;
    relay.telnet = telnetState;
    const RelayResult result = relayProgram(argv, relay);
    if (result == RelayResult::hungUp) doorKeys->hungUp();
    return result;
}

void pauseForCaller(int ms) {
    flushConsole();
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const int left = msUntil(until);
        if (left == 0) return;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int n = ::poll(&p, 1, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0 && !(got < 0 && errno == EINTR)) return;  // hung up: no one to wait for
    }
}
