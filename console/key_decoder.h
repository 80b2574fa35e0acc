// Terminal key bytes to the PC's key bytes: ordinary keys as one byte, function
// and cursor keys as KEY_EXTENDED and then their scan code. A pure state
// machine; the caller reads the terminal and decides when a pending ESC has
// waited enough.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/key_codes.h"

// One row of a key table: the bytes a terminal sends for a key, and the key:
// a key byte, or extendedKey(scan) for a function or cursor key.
struct KeySequence {
    std::string_view bytes;
    int key;
};

constexpr int extendedKey(uint8_t scan) {
    return 0x100 | scan;
}

// Past this many bytes a sequence is given up on.
constexpr int MAX_KEY_SEQUENCE = 32;

// What bytes above 0x7F are: UTF-8 (a local terminal today), or a PC's own
// code-page-437 characters (an ANSI-BBS terminal's, in door mode).
enum class HighBytes { utf8, cp437 };

class KeyDecoder {
public:
    // Extra rows (a terminal's own declared keys) are looked up before the
    // built-in table. A row must begin with ESC and frame as one sequence here
    // (ESC x, ESC [ ... final, ESC O ... final, ESC [ [ x); other rows are
    // never reached and rows longer than MAX_KEY_SEQUENCE are dropped.
    KeyDecoder() = default;
    explicit KeyDecoder(HighBytes high);
    explicit KeyDecoder(std::span<const KeySequence> extra, HighBytes high = HighBytes::utf8);

    // One byte from the terminal; appends the key bytes it completes to out.
    void feed(uint8_t byte, std::string& out);
    void feed(const char* bytes, size_t count, std::string& out) {
        for (size_t i = 0; i < count; ++i) feed(static_cast<uint8_t>(bytes[i]), out);
    }

    // True while a prefix is held: an ESC, a zero byte, an unfinished sequence
    // or an unfinished UTF-8 character. The caller waits a little for more bytes.
    bool pending() const { return state_ != State::ground; }

    // Nothing more came: a lone ESC is the ESC key, a lone zero byte Ctrl-@,
    // an unfinished sequence or UTF-8 character is dropped.
    void timeout(std::string& out);

    // The terminal answered a keyboard query (CSI ? flags u) since the last
    // call: it has the progressive keyboard enhancement, whose keys (ESC as
    // CSI 27 u, Alt and Ctrl keys as CSI code ; modifiers u) are read as the
    // same keys, so that ESC needs no wait there.
    bool takeKeyboardOffer() {
        const bool offered = keyboardOffer_;
        keyboardOffer_ = false;
        return offered;
    }

private:
    enum class State { ground, escape, escapeEscape, csi, csiLinux, ss3, utf8, nul, discard };

    void ground(uint8_t byte, std::string& out);
    void escape(uint8_t byte, std::string& out);
    void escapeEscape(uint8_t byte, std::string& out);
    void csi(uint8_t byte, std::string& out);
    void csiLinux(uint8_t byte, std::string& out);
    void ss3(uint8_t byte, std::string& out);
    void utf8(uint8_t byte, std::string& out);
    void nul(uint8_t byte, std::string& out);
    void discard(uint8_t byte, std::string& out);

    void startEscape();
    void enter(State state, uint8_t byte);
    bool parameter(uint8_t byte, std::string& out);
    void brokenOff(uint8_t byte, std::string& out);
    int find(std::string_view bytes) const;
    int canonicalKey() const;
    void finish(uint8_t final, std::string& out);
    void enhancedKey(std::string& out);

    struct Row {
        std::string bytes;
        int key;
    };
    std::vector<Row> extra_;  // sorted by bytes

    HighBytes high_ = HighBytes::utf8;
    State state_ = State::ground;
    bool keyboardOffer_ = false;
    bool afterCr_ = false;                 // the last key was a CR: an LF or NUL after it is part of it
    char seq_[MAX_KEY_SEQUENCE + 1] = {};  // the sequence so far, without an Alt ESC
    int seqLength_ = 0;
    int paramStart_ = 0;      // where the parameter bytes begin in seq_
    int length_ = 0;          // bytes of the sequence so far, an Alt ESC included
    char32_t codePoint_ = 0;  // UTF-8 being assembled
    int utf8Left_ = 0;
    char32_t utf8Min_ = 0;
};
