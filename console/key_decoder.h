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

#include "console/terminal_replies.h"
#include "screen/key_codes.h"
#include "screen/terminal_caps.h"

// One row of a key table: the bytes a terminal sends for a key, and the key:
// a key byte, or extendedKey(scan) for a function or cursor key.
struct KeySequence {
    std::string_view bytes;
    int key;
};

constexpr int extendedKey(uint8_t scan) {
    return 0x100 | scan;
}

// A terminfo entry's declared keys as rows for a decoder (they point into declared).
std::vector<KeySequence> keySequences(const std::vector<KeyRow>& declared);

// Past this many bytes a sequence is given up on.
constexpr int MAX_KEY_SEQUENCE = 32;

// What bytes above 0x7F are: UTF-8 (a local terminal today), or a PC's own
// code-page-437 characters (an ANSI-BBS terminal's, in door mode).
enum class HighBytes { utf8, cp437 };

// Where the bytes come from. A local terminal writes each key's bytes at once:
// an ESC read together with a printable key is Alt with that key, and a zero
// byte alone is Ctrl-@. A caller's line (a door, a telnet socket) may split
// anything anywhere: an ESC and a key are two keys, a zero byte is DOORWAY's
// and takes the next byte as its scan code, and a sequence once begun
// (ESC [, ESC O) waits for its end, however late they come.
enum class KeyLine { terminal, caller };

// How long a caller's lone ESC waits for the rest of its sequence unless set
// otherwise: past ordinary internet jitter, short enough that ESC still acts
// at once to the caller.
constexpr int CALLER_ESC_WAIT_MS = 400;

// Who the terminal is (DA2); its answer comes among the keys.
constexpr char IDENTITY_QUERY[] = "\x1b[>c";

// What a held prefix asks of whoever reads the bytes.
enum class KeyWait {
    none,       // nothing held
    brief,      // wait the ESC wait for more bytes, then call timeout()
    untilMore,  // wait for the next byte however long it takes: no timeout()
                // (at the end of input timeout() still gives what can be given)
};

class KeyDecoder {
public:
    // Extra rows (a terminal's own declared keys) are looked up before the
    // built-in table. A row must begin with ESC and frame as one sequence here
    // (ESC x, ESC [ ... final, ESC O ... final, ESC [ [ x); other rows are
    // never reached and rows longer than MAX_KEY_SEQUENCE are dropped.
    KeyDecoder() = default;
    explicit KeyDecoder(HighBytes high, KeyLine line = KeyLine::terminal);
    explicit KeyDecoder(std::span<const KeySequence> extra, HighBytes high = HighBytes::utf8,
                        KeyLine line = KeyLine::terminal);

    // One byte, of the same read as the byte before it; appends the key bytes
    // it completes to out.
    void feed(uint8_t byte, std::string& out);
    // The bytes of one read (what a terminal wrote at once, as far as the
    // line lets it be known).
    void feed(const char* bytes, size_t count, std::string& out);

    // True while a prefix is held: an ESC, a zero byte, an unfinished sequence
    // or an unfinished UTF-8 character. wait() says how long to wait for more.
    bool pending() const { return state_ != State::ground; }
    KeyWait wait() const;

    // Nothing more came: a lone ESC is the ESC key, a lone zero byte Ctrl-@,
    // an unfinished sequence or UTF-8 character is dropped.
    void timeout(std::string& out);

    // What the terminal answered since the last call, from a terminal's line
    // alone: the keyboard query (CSI ? flags u; it has the progressive
    // keyboard enhancement, whose keys, ESC as CSI 27 u, Alt and Ctrl keys as
    // CSI code ; modifiers u, are read as the same keys, so that ESC needs no
    // wait there), its palette (OSC 4 ; n ; rgb:... ended by BEL or ST), its
    // modes (DECRQM's CSI ? mode ; state $ y) and its primary attributes
    // (CSI ? ... c). None of them is ever a key.
    TerminalReplies takeReplies() {
        const TerminalReplies replies = replies_;
        replies_ = TerminalReplies{};
        return replies;
    }
    bool repliesWaiting() const { return replies_.any(); }

    // The terminal's answer to who it is (IDENTITY_QUERY's, CSI > kind ;
    // version ; rom c) since
    // the last call: GNU screen's kind is 83 ('S'), tmux's 84 ('T'), any other
    // a terminal of its own.
    TerminalIdentity takeIdentity() {
        const TerminalIdentity identity = identity_;
        identity_ = TerminalIdentity::unknown;
        return identity;
    }

private:
    enum class State { ground, escape, escapeEscape, csi, csiLinux, ss3, osc, oscEscape, utf8, nul, discard };

    void ground(uint8_t byte, std::string& out);
    void escape(uint8_t byte, std::string& out);
    void escapeEscape(uint8_t byte, std::string& out);
    void csi(uint8_t byte, std::string& out);
    void csiLinux(uint8_t byte, std::string& out);
    void ss3(uint8_t byte, std::string& out);
    void osc(uint8_t byte, std::string& out);
    void oscEscape(uint8_t byte, std::string& out);
    void utf8(uint8_t byte, std::string& out);
    void nul(uint8_t byte, std::string& out);
    void discard(uint8_t byte, std::string& out);

    void startEscape();
    void enter(State state, uint8_t byte);
    bool parameter(uint8_t byte, std::string& out);
    void brokenOff(uint8_t byte, std::string& out);
    int keyOf(std::string_view bytes) const;
    int canonicalKey() const;
    void finish(uint8_t final, std::string& out);
    void enhancedKey(std::string& out);
    void identityAnswer();
    void modeAnswer();
    void oscEnded();

    struct Row {
        std::string bytes;
        int key;
    };
    std::vector<Row> extra_;  // sorted by bytes

    HighBytes high_ = HighBytes::utf8;
    KeyLine line_ = KeyLine::terminal;
    State state_ = State::ground;
    TerminalReplies replies_;
    TerminalIdentity identity_ = TerminalIdentity::unknown;
    bool escapeReadBefore_ = false;        // the ESC held came in an earlier read than the byte now
    bool afterCr_ = false;                 // the last key was a CR: an LF or NUL after it is part of it
    char seq_[MAX_KEY_SEQUENCE + 1] = {};  // the sequence so far, without an Alt ESC
    int seqLength_ = 0;
    int paramStart_ = 0;      // where the parameter bytes begin in seq_
    int length_ = 0;          // bytes of the sequence so far, an Alt ESC included
    // An OSC's text (a palette answer); past its bound the rest is dropped.
    static constexpr int OSC_MAX = 128;
    char osc_[OSC_MAX] = {};
    int oscLength_ = 0;
    bool oscTooLong_ = false;
    char32_t codePoint_ = 0;  // UTF-8 being assembled
    int utf8Left_ = 0;
    char32_t utf8Min_ = 0;
};
