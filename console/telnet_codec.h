// Enough telnet for a caller on a raw socket: the reader echoes and wants a
// character at a time, 8-bit clean both ways, and asks the client for its
// terminal types and its window size; every other option is refused.
// A pure codec: bytes from the socket in, key bytes, protocol replies and
// what the client said of itself out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace telnet {

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_TTYPE = 24, OPT_NAWS = 31;
constexpr uint8_t TTYPE_IS = 0, TTYPE_SEND = 1;

// Of a subnegotiation this many bytes are kept (the option and its answer);
// a longer one is read on to its IAC SE, however long, and ignored.
constexpr int SUBNEGOTIATION_KEPT = 64;
// Terminal-type names: at most this many are asked for, each at most this
// long (letters, digits and - . / _ + only).
constexpr int TERMINAL_NAMES_MAX = 8;
constexpr int TERMINAL_NAME_MAX = 40;
// A window size outside 1 to this, either way, is not believed.
constexpr int WINDOW_SIDE_MAX = 1000;

// What the reader says first: WILL ECHO, WILL SUPPRESS-GO-AHEAD, BINARY asked
// for both ways, DO TERMINAL-TYPE and DO NAWS.
std::string_view greeting();

// Data bytes for the socket: the glyph 0xFF goes as IAC IAC.
void escape(const char* bytes, size_t count, std::string& out);

struct WindowSize {
    int columns = 0, rows = 0;  // 0: not told
};

// What one receive brought besides data and replies.
struct Heard {
    bool terminalTypes = false;  // the terminal-type names are complete (terminalTypesSettled)
    bool window = false;         // a new window size (at the start, or after a resize)
};

class Codec {
public:
    Codec();
    // Bytes from the socket: the caller's data goes to data (IAC sequences
    // taken out, CR NUL as CR), answers to the caller's requests and our
    // questions to reply.
    Heard receive(const char* bytes, size_t count, std::string& data, std::string& reply);

    // The terminal-type names the client offered, in order, in lower case.
    int terminalTypeCount() const { return nameCount_; }
    std::string_view terminalType(int index) const;
    // The client has said all it will of its terminal type: a name came
    // again, TERMINAL_NAMES_MAX came, an answer was bad, or it refused the
    // option. Until then (and for a client that never answers) false.
    bool terminalTypesSettled() const { return namesSettled_; }
    // The window size the client last reported, {0, 0} before any.
    WindowSize windowSize() const { return window_; }

private:
    enum class State { data, cr, iac, verb, sb, sbIac };
    void onData(uint8_t byte, std::string& data);
    void onIac(uint8_t byte, std::string& data);
    void onVerb(uint8_t option, std::string& reply);
    void onSb(uint8_t byte);
    void onSbIac(uint8_t byte, std::string& reply);
    void keep(uint8_t byte);
    void subnegotiation(std::string& reply);
    void terminalTypeAnswer(std::string_view name, std::string& reply);
    void windowAnswer(std::string_view size);
    void theirsOn(uint8_t option, std::string& reply);
    void theirsOff(uint8_t option);

    State state_ = State::data;
    uint8_t verb_ = 0;
    // The subnegotiation being read: its first bytes, and whether it ran past them.
    char sb_[SUBNEGOTIATION_KEPT] = {};
    int sbLength_ = 0;
    bool sbOverlong_ = false;
    // Per option: on at our end (we WILL) and at theirs (they WILL), and
    // whether we asked, so that an answer to our request is not answered again.
    bool ours_[256], theirs_[256], askedOurs_[256], askedTheirs_[256];

    char names_[TERMINAL_NAMES_MAX][TERMINAL_NAME_MAX] = {};
    int nameLengths_[TERMINAL_NAMES_MAX] = {};
    int nameCount_ = 0;
    bool nameAsked_ = false;  // a SEND is out: one IS answer is awaited
    bool namesSettled_ = false;
    WindowSize window_;
    Heard heard_;
};

}  // namespace telnet
