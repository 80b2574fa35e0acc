// Enough telnet for a caller on a raw socket: the reader echoes and wants a
// character at a time, 8-bit clean both ways; every other option is refused.
// A pure codec: bytes from the socket in, key bytes and protocol replies out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace telnet {

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3;

// A subnegotiation longer than this is given up on and its bytes dropped.
constexpr int SUBNEGOTIATION_MAX = 512;

// What the reader says first: WILL ECHO, WILL SUPPRESS-GO-AHEAD, and BINARY
// asked for both ways.
std::string_view greeting();

// Data bytes for the socket: the glyph 0xFF goes as IAC IAC.
void escape(const char* bytes, size_t count, std::string& out);

class Codec {
public:
    Codec();
    // Bytes from the socket: the caller's data goes to data (IAC sequences
    // taken out, CR NUL as CR), answers to the caller's requests to reply.
    void receive(const char* bytes, size_t count, std::string& data, std::string& reply);

private:
    enum class State { data, cr, iac, verb, sb, sbIac };
    void onData(uint8_t byte, std::string& data);
    void onIac(uint8_t byte, std::string& data);
    void onVerb(uint8_t option, std::string& reply);
    void onSb(uint8_t byte);
    void onSbIac(uint8_t byte);

    State state_ = State::data;
    uint8_t verb_ = 0;
    int sbLength_ = 0;
    // Per option: on at our end (we WILL) and at theirs (they WILL), and
    // whether we asked, so that an answer to our request is not answered again.
    bool ours_[256], theirs_[256], askedOurs_[256], askedTheirs_[256];
};

}  // namespace telnet
