/*
 * Steps a three-state machine one byte at a time, collecting parameters in seq_ until a final byte
 * completes the sequence; csiOp maps such a final to its operation.
 */
#include "console/csi_tokenizer.h"

#include <algorithm>

#include "console/key_codes.h"

CsiTokenizer::Step CsiTokenizer::push(uint8_t byte) {
    switch (state_) {
        case State::ground:
            if (byte != KEY_ESC) return Step::text;
            state_ = State::escape;
            return Step::more;
        case State::escape:
            if (byte != '[') {
                state_ = State::ground;
                return Step::dropped;
            }
            state_ = State::csi;
            // Cleared only here, so a finished sequence stays readable until the next ESC [
            // arrives.
            seq_ = {};
            return Step::more;
        case State::csi:
            break;
    }
    if (byte >= '0' && byte <= '9') {
        parameterDigit(byte - '0');
    } else if (byte == ';') {
        if (seq_.count == 0) seq_.count = 1;
        // An empty first parameter counts too: ";5" gives count 2 with only values[1] given. The
        // count stops at 17, which makes parameterDigit ignore further digits.
        if (seq_.count <= CSI_MAX_PARAMS) ++seq_.count;
    } else if (byte >= 0x20 && byte <= 0x3F) {
        seq_.foreign = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        seq_.final = byte;
        state_ = State::ground;
        return Step::sequence;
    } else {
        // Back to ground first, so an ESC pushed again starts a new sequence.
        state_ = State::ground;
        return Step::brokenOff;
    }
    return Step::more;
}

void CsiTokenizer::parameterDigit(int digit) {
    if (seq_.count == 0) seq_.count = 1;
    if (seq_.count > CSI_MAX_PARAMS) return;
    int& value = seq_.values[seq_.count - 1];
    // Clamping at every digit keeps the product within int: at most 9999 * 10 + 9.
    value = std::min(value * 10 + digit, CSI_MAX_PARAM_VALUE);
    seq_.given[seq_.count - 1] = true;
}

CsiOp csiOp(uint8_t final) {
    for (const CsiFinal& row : CSI_FINALS)
        if (row.final == final) return row.op;
    return CsiOp::unknown;
}
