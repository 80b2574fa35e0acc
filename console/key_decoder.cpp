// The sequences of the terminals in use: xterm and its followers (VTE, kitty,
// alacritty), VT220, screen and tmux, rxvt, the Linux console; with xterm's
// modifier parameters read as the same key.
#include "console/key_decoder.h"

#include "console/cp437.h"

namespace {

// Past this many bytes a sequence is given up on.
constexpr int MAX_SEQUENCE = 32;

void extended(std::string& out, uint8_t scan) {
    out += '\0';
    out += static_cast<char>(scan);
}

// The first number of a parameter string ("15;5" gives 15); -1 if none.
int firstNumber(const std::string& params) {
    int n = -1;
    for (char ch : params) {
        if (ch < '0' || ch > '9') break;
        n = (n < 0 ? 0 : n * 10) + (ch - '0');
        if (n > 9999) return -1;
    }
    return n;
}

// Finals shared by CSI and SS3: cursor keys, Home, End, F1-F4.
int letterKey(uint8_t final) {
    switch (final) {
        case 'A':
        case 'a':
            return KEYSCAN_UP;  // rxvt: lower case with Shift
        case 'B':
        case 'b':
            return KEYSCAN_DOWN;
        case 'C':
        case 'c':
            return KEYSCAN_RIGHT;
        case 'D':
        case 'd':
            return KEYSCAN_LEFT;
        case 'H':
            return KEYSCAN_HOME;
        case 'F':
            return KEYSCAN_END;
        case 'P':
            return KEYSCAN_F1;
        case 'Q':
            return KEYSCAN_F1 + 1;
        case 'R':
            return KEYSCAN_F1 + 2;
        case 'S':
            return KEYSCAN_F1 + 3;
        default:
            return -1;
    }
}

// VT220-style ESC [ n ~ (rxvt ends with ^, $ or @ for Ctrl, Shift, both).
int tildeKey(int n) {
    switch (n) {
        case 1:
        case 7:
            return KEYSCAN_HOME;  // VT220, screen, tmux; rxvt
        case 2:
            return KEYSCAN_INSERT;
        case 3:
            return KEYSCAN_DELETE;
        case 4:
        case 8:
            return KEYSCAN_END;
        case 5:
            return KEYSCAN_PGUP;
        case 6:
            return KEYSCAN_PGDN;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return KEYSCAN_F1 + (n - 11);  // F1-F5
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return KEYSCAN_F1 + 5 + (n - 17);  // F6-F10
        case 23:
            return KEYSCAN_F11;
        case 24:
            return KEYSCAN_F12;
        default:
            return -1;
    }
}

}  // namespace

void KeyDecoder::startEscape() {
    state_ = State::escape;
    params_.clear();
    length_ = 1;
}

void KeyDecoder::feed(uint8_t byte, std::string& out) {
    switch (state_) {
        case State::ground:
            ground(byte, out);
            return;

        case State::escape:
            if (byte == '[') {
                state_ = State::csi;
                ++length_;
            } else if (byte == 'O') {
                state_ = State::ss3;
                ++length_;
            } else if (byte == 0x1b) {
                state_ = State::escapeEscape;
                ++length_;
            } else if (byte == '1' || byte == '2') {
                // Alt-1 and Alt-2 stand in for F1 and F2 where the terminal keeps those.
                state_ = State::ground;
                extended(out, byte == '1' ? KEYSCAN_F1 : KEYSCAN_F1 + 1);
            } else if (byte >= 0x20 && byte < 0x7f) {
                state_ = State::ground;  // Alt with another key: nothing acts on it
                extended(out, KEYSCAN_UNKNOWN);
            } else {
                state_ = State::ground;  // the ESC key, then whatever came next
                out += '\x1b';
                ground(byte, out);
            }
            return;

        case State::escapeEscape:
            if (byte == '[' || byte == 'O') {
                // Alt with a cursor or function key (rxvt): the same key.
                state_ = byte == '[' ? State::csi : State::ss3;
                ++length_;
            } else {
                out += '\x1b';
                startEscape();
                feed(byte, out);
            }
            return;

        case State::csi:
            if (length_ == 2 && byte == '[') {  // Linux console F1-F5: ESC [ [ A..E
                state_ = State::csiLinux;
                ++length_;
                return;
            }
            [[fallthrough]];
        case State::ss3:
            // rxvt ends Shift keys with '$'; no key sends it as an intermediate.
            if (byte >= 0x20 && byte <= 0x3f && !(byte == '$' && state_ == State::csi)) {
                if (++length_ > MAX_SEQUENCE) {
                    state_ = State::ground;
                    extended(out, KEYSCAN_UNKNOWN);
                    return;
                }
                params_ += static_cast<char>(byte);
                return;
            }
            if (byte >= 0x20 && byte <= 0x7e) {
                const State was = state_;
                state_ = State::ground;
                if (was == State::csi)
                    finishCsi(byte, out);
                else
                    finishSs3(byte, out);
                return;
            }
            // A control byte inside a sequence: the sequence is broken off.
            state_ = State::ground;
            extended(out, KEYSCAN_UNKNOWN);
            ground(byte, out);
            return;

        case State::csiLinux:
            state_ = State::ground;
            if (byte >= 'A' && byte <= 'E')
                extended(out, static_cast<uint8_t>(KEYSCAN_F1 + (byte - 'A')));
            else if (byte >= 0x40 && byte <= 0x7e)
                extended(out, KEYSCAN_UNKNOWN);
            else {
                extended(out, KEYSCAN_UNKNOWN);
                ground(byte, out);
            }
            return;

        case State::utf8:
            if ((byte & 0xC0) != 0x80) {  // not a continuation: the character is dropped
                state_ = State::ground;
                ground(byte, out);
                return;
            }
            codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
            if (--utf8Left_ > 0) return;
            state_ = State::ground;
            if (codePoint_ < utf8Min_ || (codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF) ||
                codePoint_ > 0x10FFFF)
                return;
            {
                const int pc = unicodeToCp437(codePoint_);
                if (pc > 0) out += static_cast<char>(pc);
            }
            return;
    }
}

void KeyDecoder::ground(uint8_t byte, std::string& out) {
    if (byte == 0x1b) {
        startEscape();
    } else if (byte == 0x7f || byte == 0x08) {
        out += '\x08';
    } else if (byte == 0x00) {
        extended(out, KEYSCAN_CTRL_AT);  // never a loose zero byte
    } else if (byte < 0x80) {
        out += static_cast<char>(byte);
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        state_ = State::utf8, codePoint_ = byte & 0x1F, utf8Left_ = 1, utf8Min_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        state_ = State::utf8, codePoint_ = byte & 0x0F, utf8Left_ = 2, utf8Min_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        state_ = State::utf8, codePoint_ = byte & 0x07, utf8Left_ = 3, utf8Min_ = 0x10000;
    }
    // Anything else above 0x7F is not UTF-8 and is dropped.
}

void KeyDecoder::finishCsi(uint8_t final, std::string& out) {
    const bool plainParams = params_.empty() || (params_[0] >= '0' && params_[0] <= '9') || params_[0] == ';';
    int key = -1;
    if (plainParams) {
        if (final == '~' || final == '^' || final == '$' || final == '@')
            key = tildeKey(firstNumber(params_));
        else
            key = letterKey(final);
    }
    extended(out, key < 0 ? KEYSCAN_UNKNOWN : static_cast<uint8_t>(key));
}

void KeyDecoder::finishSs3(uint8_t final, std::string& out) {
    int key = letterKey(final);
    if (key >= 0) {
        extended(out, static_cast<uint8_t>(key));
        return;
    }
    // The keypad in application mode.
    if (final == 'M' && params_.empty()) {
        out += '\r';
    } else if (final >= 'j' && final <= 'y' && params_.empty()) {
        out += static_cast<char>(final - 'j' + '*');  // * + , - . / 0-9
    } else {
        extended(out, KEYSCAN_UNKNOWN);
    }
}

void KeyDecoder::timeout(std::string& out) {
    switch (state_) {
        case State::ground:
            return;
        case State::escape:
            out += '\x1b';
            break;
        case State::escapeEscape:
            out += "\x1b\x1b";
            break;
        case State::utf8:
            break;
        default:
            extended(out, KEYSCAN_UNKNOWN);
            break;
    }
    state_ = State::ground;
}
