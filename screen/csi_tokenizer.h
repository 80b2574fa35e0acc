// Frames the screen stream's control sequences, ESC [ parameters intermediates
// final, a byte at a time, and hands each one on whole. It only frames: the
// screen model applies a sequence, the issue compiler's checks judge one.
// Fixed size and allocation-free, since it sits on the screen path.
#pragma once

#include <array>
#include <cstdint>

#include "screen/key_codes.h"

constexpr int CSI_MAX_PARAMS = 16;         // further parameters are counted, not kept
constexpr int CSI_MAX_PARAM_VALUE = 9999;  // larger numbers stop here

struct CsiSequence {
    int values[CSI_MAX_PARAMS];
    bool given[CSI_MAX_PARAMS];
    int count;     // parameters, as ';' separates them (0 when there are no parameter bytes)
    bool foreign;  // private markers (< = > ?), ':' or intermediates: not the console's form
    uint8_t final;

    // The index-th parameter as the console reads it: omitted or 0 is the fallback.
    int param(int index, int fallback) const {
        if (index >= count || index >= CSI_MAX_PARAMS || !given[index] || values[index] == 0) return fallback;
        return values[index];
    }
};

class CsiTokenizer {
public:
    enum class Step {
        text,       // the byte is not part of a sequence
        more,       // the byte belongs to a sequence not yet ended
        sequence,   // the byte ended a sequence: see sequence()
        dropped,    // ESC and a byte other than '[': both are dropped
        brokenOff,  // a control byte ended the sequence unfinished; push it again
    };

    // Inline: the screen stream pushes every byte of a sequence through here.
    Step push(uint8_t byte) {
        switch (state_) {
            case State::ground:
                if (byte != KEY_ESC) return Step::text;
                state_ = State::escape;
                return Step::more;
            case State::escape:
                state_ = byte == '[' ? State::csi : State::ground;
                if (byte != '[') return Step::dropped;
                seq_ = {};
                return Step::more;
            case State::csi:
                return csiByte(byte);
        }
        return Step::text;
    }
    const CsiSequence& sequence() const { return seq_; }
    bool inSequence() const { return state_ != State::ground; }

private:
    enum class State { ground, escape, csi };

    Step csiByte(uint8_t byte) {
        if (byte >= '0' && byte <= '9') {
            parameterDigit(byte - '0');
        } else if (byte == ';') {
            if (seq_.count == 0) seq_.count = 1;
            if (seq_.count <= CSI_MAX_PARAMS) ++seq_.count;
        } else if (byte >= 0x20 && byte <= 0x3F) {
            seq_.foreign = true;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            seq_.final = byte;
            state_ = State::ground;
            return Step::sequence;
        } else {
            state_ = State::ground;
            return Step::brokenOff;
        }
        return Step::more;
    }

    void parameterDigit(int digit) {
        if (seq_.count == 0) seq_.count = 1;
        if (seq_.count > CSI_MAX_PARAMS) return;
        int& value = seq_.values[seq_.count - 1];
        value = value * 10 + digit;
        if (value > CSI_MAX_PARAM_VALUE) value = CSI_MAX_PARAM_VALUE;
        seq_.given[seq_.count - 1] = true;
    }

    State state_ = State::ground;
    CsiSequence seq_ = {};
};

// The finals the console knows, in the order its documentation lists them.
enum class CsiOp {
    unknown,
    cursorPosition,
    cursorUp,
    cursorDown,
    cursorForward,
    cursorBack,
    eraseDisplay,
    saveCursor,
    restoreCursor,
    setAttributes
};

struct CsiFinal {
    uint8_t final;
    CsiOp op;
};

inline constexpr CsiFinal CSI_FINALS[] = {
    {'H', CsiOp::cursorPosition},  // CUP: row ; column
    {'A', CsiOp::cursorUp},        // CUU
    {'B', CsiOp::cursorDown},      // CUD
    {'C', CsiOp::cursorForward},   // CUF
    {'D', CsiOp::cursorBack},      // CUB
    {'J', CsiOp::eraseDisplay},    // ED: only 2, the whole screen
    {'s', CsiOp::saveCursor},      // SCOSC: save the cursor position
    {'u', CsiOp::restoreCursor},   // SCORC: restore it
    {'m', CsiOp::setAttributes},   // SGR: colours, bright, blink
};

// The rows as a lookup by final byte.
inline constexpr auto CSI_OPS = [] {
    std::array<CsiOp, 128> ops{};
    for (const CsiFinal& row : CSI_FINALS) ops[row.final] = row.op;
    return ops;
}();

inline CsiOp csiOp(uint8_t final) {
    return final < CSI_OPS.size() ? CSI_OPS[final] : CsiOp::unknown;
}
