// Terminal key bytes to the PC's key bytes: ordinary keys as one byte, function
// and cursor keys as 0 and then their scan code. A pure state machine; the
// caller reads the terminal and decides when a pending ESC has waited enough.
#pragma once

#include <cstdint>
#include <string>

// Scan codes of the keys a terminal can send.
constexpr uint8_t KEYSCAN_F1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr uint8_t KEYSCAN_F11 = 0x85;
constexpr uint8_t KEYSCAN_F12 = 0x86;
constexpr uint8_t KEYSCAN_HOME = 0x47;
constexpr uint8_t KEYSCAN_UP = 0x48;
constexpr uint8_t KEYSCAN_PGUP = 0x49;
constexpr uint8_t KEYSCAN_LEFT = 0x4B;
constexpr uint8_t KEYSCAN_RIGHT = 0x4D;
constexpr uint8_t KEYSCAN_END = 0x4F;
constexpr uint8_t KEYSCAN_DOWN = 0x50;
constexpr uint8_t KEYSCAN_PGDN = 0x51;
constexpr uint8_t KEYSCAN_INSERT = 0x52;
constexpr uint8_t KEYSCAN_DELETE = 0x53;
// Ctrl-@ (a NUL from the terminal) keeps its PC form, 0 then 3.
constexpr uint8_t KEYSCAN_CTRL_AT = 0x03;
// A sequence nobody understands: an extended key that nothing acts on.
constexpr uint8_t KEYSCAN_UNKNOWN = 0x01;

class KeyDecoder {
public:
    // One byte from the terminal; appends the key bytes it completes to out.
    void feed(uint8_t byte, std::string& out);
    void feed(const char* bytes, size_t count, std::string& out) {
        for (size_t i = 0; i < count; ++i) feed(static_cast<uint8_t>(bytes[i]), out);
    }

    // True while a prefix is held: an ESC, an unfinished sequence or an
    // unfinished UTF-8 character. The caller waits a little for more bytes.
    bool pending() const { return state_ != State::ground; }

    // Nothing more came: a lone ESC is the ESC key, an unfinished sequence is
    // an extended key nothing acts on, an unfinished UTF-8 character is dropped.
    void timeout(std::string& out);

private:
    enum class State { ground, escape, escapeEscape, csi, csiLinux, ss3, utf8 };

    void startEscape();
    void finishCsi(uint8_t final, std::string& out);
    void finishSs3(uint8_t final, std::string& out);
    void ground(uint8_t byte, std::string& out);

    State state_ = State::ground;
    std::string params_;      // parameter and intermediate bytes so far
    int length_ = 0;          // bytes of the sequence so far
    char32_t codePoint_ = 0;  // UTF-8 being assembled
    int utf8Left_ = 0;
    char32_t utf8Min_ = 0;
};
