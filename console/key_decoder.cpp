// The sequences of the terminals in use: xterm and its followers (VTE, kitty,
// alacritty), VT220, screen and tmux, rxvt, the Linux console, and the
// ANSI-BBS terminals callers use (with DOORWAY mode, a zero byte and a scan
// code); with xterm's modifier parameters read as the same key.
#include "console/key_decoder.h"

#include <algorithm>

#include "screen/cp437.h"

namespace {

constexpr int F1 = extendedKey(SCAN_F1), F2 = extendedKey(SCAN_F2), F3 = extendedKey(SCAN_F3),
              F4 = extendedKey(SCAN_F4), F5 = extendedKey(SCAN_F5), F6 = extendedKey(SCAN_F6),
              F7 = extendedKey(SCAN_F7), F8 = extendedKey(SCAN_F8), F9 = extendedKey(SCAN_F9),
              F10 = extendedKey(SCAN_F10), F11 = extendedKey(SCAN_F11), F12 = extendedKey(SCAN_F12),
              HOME = extendedKey(SCAN_HOME), END = extendedKey(SCAN_END), PGUP = extendedKey(SCAN_PGUP),
              PGDN = extendedKey(SCAN_PGDN), INS = extendedKey(SCAN_INSERT), DEL = extendedKey(SCAN_DELETE),
              UP = extendedKey(SCAN_UP), DOWN = extendedKey(SCAN_DOWN), LEFT = extendedKey(SCAN_LEFT),
              RIGHT = extendedKey(SCAN_RIGHT);

// A row for bytes that are no key: the sequence is taken and nothing typed.
constexpr int NO_TYPING = 0;

// Sorted by bytes. Modified keys (ESC [ 1 ; 5 A, ESC [ 5 ^) are looked up with
// their modifiers dropped, so each key needs one row.
constexpr KeySequence KEYS[] = {
    {"\x1b"
     "1",
     F1},  // Alt-1 and Alt-2 stand in for F1 and F2 where the terminal keeps those
    {"\x1b"
     "2",
     F2},
    {"\x1bOA", UP},  // application cursor keys
    {"\x1bOB", DOWN},
    {"\x1bOC", RIGHT},
    {"\x1bOD", LEFT},
    {"\x1bOF", END},
    {"\x1bOH", HOME},
    {"\x1bOM", KEY_ENTER},  // the keypad in application mode
    {"\x1bOP", F1},         // VT100 PF1-PF4
    {"\x1bOQ", F2},
    {"\x1bOR", F3},
    {"\x1bOS", F4},
    {"\x1bOa", UP},  // rxvt: Ctrl with a cursor key
    {"\x1bOb", DOWN},
    {"\x1bOc", RIGHT},
    {"\x1bOd", LEFT},
    {"\x1bOj", '*'},  // the keypad in application mode
    {"\x1bOk", '+'},
    {"\x1bOl", ','},
    {"\x1bOm", '-'},
    {"\x1bOn", '.'},
    {"\x1bOo", '/'},
    {"\x1bOp", '0'},
    {"\x1bOq", '1'},
    {"\x1bOr", '2'},
    {"\x1bOs", '3'},
    {"\x1bOt", '4'},
    {"\x1bOu", '5'},
    {"\x1bOv", '6'},
    {"\x1bOw", '7'},
    {"\x1bOx", '8'},
    {"\x1bOy", '9'},
    {"\x1b[11~", F1},  // rxvt, VT220 F1-F5
    {"\x1b[12~", F2},
    {"\x1b[13~", F3},
    {"\x1b[14~", F4},
    {"\x1b[15~", F5},
    {"\x1b[17~", F6},
    {"\x1b[18~", F7},
    {"\x1b[19~", F8},
    {"\x1b[1~", HOME},  // VT220, screen, tmux
    {"\x1b[20~", F9},
    {"\x1b[21~", F10},
    {"\x1b[23~", F11},
    {"\x1b[24~", F12},
    {"\x1b[2~", INS},
    {"\x1b[3~", DEL},
    {"\x1b[4~", END},
    {"\x1b[5~", PGUP},
    {"\x1b[6~", PGDN},
    {"\x1b[7~", HOME},  // rxvt
    {"\x1b[8~", END},
    {"\x1b[@", INS},  // ANSI-BBS
    {"\x1b[A", UP},   // normal cursor keys
    {"\x1b[B", DOWN},
    {"\x1b[C", RIGHT},
    {"\x1b[D", LEFT},
    {"\x1b[F", END},
    {"\x1b[H", HOME},
    {"\x1b[I", NO_TYPING},  // focus in and out: the terminal's reports, not keys
    {"\x1b[K", END},        // ANSI-BBS
    {"\x1b[O", NO_TYPING},
    {"\x1b[P", F1},  // xterm's F1-F4 with a modifier
    {"\x1b[Q", F2},
    {"\x1b[R", F3},
    {"\x1b[S", F4},
    {"\x1b[U", PGDN},  // ANSI-BBS
    {"\x1b[V", PGUP},
    {"\x1b[[A", F1},  // the Linux console's F1-F5
    {"\x1b[[B", F2},
    {"\x1b[[C", F3},
    {"\x1b[[D", F4},
    {"\x1b[[E", F5},
    {"\x1b[a", UP},  // rxvt: Shift with a cursor key
    {"\x1b[b", DOWN},
    {"\x1b[c", RIGHT},
    {"\x1b[d", LEFT},
};

constexpr bool byBytes(const KeySequence& a, const KeySequence& b) {
    return a.bytes < b.bytes;
}
static_assert(std::is_sorted(std::begin(KEYS), std::end(KEYS), byBytes));

constexpr int NO_KEY = -1;

template <typename Rows>
int lookUp(const Rows& rows, std::string_view bytes) {
    auto row = std::lower_bound(std::begin(rows), std::end(rows), bytes,
                                [](const auto& r, std::string_view b) { return r.bytes < b; });
    return row != std::end(rows) && row->bytes == bytes ? row->key : NO_KEY;
}

// A key found, or nothing for a sequence nobody knows (swallowed whole).
void emit(std::string& out, int key) {
    if (key == NO_KEY || key == NO_TYPING) return;
    if (key >= 0x100) out += static_cast<char>(KEY_EXTENDED);
    out += static_cast<char>(key & 0xFF);
}

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The first number of a parameter string ("15;5" gives 15); -1 if none.
int firstNumber(std::string_view params) {
    int n = -1;
    for (char ch : params) {
        if (!isDigit(ch)) break;
        n = (n < 0 ? 0 : n * 10) + (ch - '0');
        if (n > 9999) return -1;
    }
    return n;
}

// The keypad's keys in the keyboard enhancement's private code points, from
// KP_0 on, each as the key the PC has.
// The kinds of terminal that answer who they are as multiplexers.
constexpr int SCREEN_KIND = 83, TMUX_KIND = 84;

// Terminals of their own that show 24-bit colour as it is sent, by their
// answer's kind and version.
struct TrueColorTerminal {
    int kind, fromVersion, toVersion;
};
constexpr int ANY_VERSION = 0x10FFFF;
constexpr TrueColorTerminal TRUE_COLOR_TERMINALS[] = {
    {0, 136, 136},           // PuTTY
    {41, 331, ANY_VERSION},  // xterm from patch 331, which has direct colour
    {65, 0, ANY_VERSION},    // VTE
    {1, 4000, 4000},         // kitty
};

constexpr int KEYPAD_FIRST = 57399;
constexpr int KEYPAD_KEYS[] = {'0', '1', '2', '3', '4', '5',       '6',  '7',  '8',    '9',  '.',
                               '/', '*', '-', '+', KEY_ENTER, '=', ',', LEFT, RIGHT, UP,   DOWN,
                               PGUP, PGDN, HOME, END, INS, DEL};
// Its modifier bits (the parameter less one); the lock keys' are not keys.
constexpr int MOD_ALT = 2, MOD_CTRL = 4, MOD_OTHERS = 8 | 16 | 32, MOD_LOCKS = 64 | 128;

// A number of at most five digits from params at i, i moved past it; -1 if none.
int numberAt(std::string_view params, size_t& i) {
    int n = -1;
    for (; i < params.size() && isDigit(params[i]); ++i) {
        n = (n < 0 ? 0 : n * 10) + (params[i] - '0');
        if (n > 0x10FFFF) return -1;
    }
    return n;
}

// A table row's key: a key byte or an extended key, and never a zero byte.
bool validKey(int key) {
    return (key > 0 && key < 0x100) || (key > 0x100 && key <= 0x1FF);
}

}  // namespace

KeyDecoder::KeyDecoder(HighBytes high, KeyLine line) : high_(high), line_(line) {}

KeyDecoder::KeyDecoder(std::span<const KeySequence> extra, HighBytes high, KeyLine line)
    : high_(high), line_(line) {
    for (const KeySequence& row : extra)
        if (row.bytes.size() >= 2 && row.bytes.size() <= MAX_KEY_SEQUENCE &&
            static_cast<uint8_t>(row.bytes[0]) == KEY_ESC && validKey(row.key))
            extra_.push_back(Row{std::string(row.bytes), row.key});
    std::stable_sort(extra_.begin(), extra_.end(),
                     [](const Row& a, const Row& b) { return a.bytes < b.bytes; });
}

void KeyDecoder::feed(uint8_t byte, std::string& out) {
    switch (state_) {
        case State::ground:
            return ground(byte, out);
        case State::escape:
            return escape(byte, out);
        case State::escapeEscape:
            return escapeEscape(byte, out);
        case State::csi:
            return csi(byte, out);
        case State::csiLinux:
            return csiLinux(byte, out);
        case State::ss3:
            return ss3(byte, out);
        case State::osc:
            return osc(byte, out);
        case State::oscEscape:
            return oscEscape(byte, out);
        case State::utf8:
            return utf8(byte, out);
        case State::nul:
            return nul(byte, out);
        case State::discard:
            return discard(byte, out);
    }
}

void KeyDecoder::feed(const char* bytes, size_t count, std::string& out) {
    if (state_ == State::escape || state_ == State::escapeEscape) escapeReadBefore_ = true;
    for (size_t i = 0; i < count; ++i) feed(static_cast<uint8_t>(bytes[i]), out);
}

KeyWait KeyDecoder::wait() const {
    switch (state_) {
        case State::ground:
            return KeyWait::none;
        case State::escape:
        case State::escapeEscape:
        case State::utf8:
            return KeyWait::brief;  // a lone ESC is a key of its own; a broken character nothing
        case State::nul:
        case State::csi:
        case State::csiLinux:
        case State::ss3:
        case State::osc:
        case State::oscEscape:
        case State::discard:
            break;
    }
    return line_ == KeyLine::caller ? KeyWait::untilMore : KeyWait::brief;
}

void KeyDecoder::startEscape() {
    state_ = State::escape;
    escapeReadBefore_ = false;
    seq_[0] = static_cast<char>(KEY_ESC);
    seqLength_ = 1;
    length_ = 1;
}

// One more byte of the sequence's introducer, and the state it leads to.
void KeyDecoder::enter(State state, uint8_t byte) {
    state_ = state;
    seq_[seqLength_++] = static_cast<char>(byte);
    paramStart_ = seqLength_;
    ++length_;
}

void KeyDecoder::ground(uint8_t byte, std::string& out) {
    // Over telnet Enter comes as CR LF or CR NUL: one Enter.
    const bool afterCr = afterCr_;
    afterCr_ = false;
    if (afterCr && (byte == '\n' || byte == 0x00)) return;
    if (byte == KEY_ESC) {
        startEscape();
    } else if (byte == KEY_DEL || byte == KEY_BACKSPACE) {
        out += static_cast<char>(KEY_BACKSPACE);
    } else if (byte == 0x00) {
        state_ = State::nul;  // DOORWAY's scan code follows, or Ctrl-@ alone
    } else if (byte < 0x80) {
        out += static_cast<char>(byte);
        afterCr_ = byte == KEY_ENTER;
    } else if (high_ == HighBytes::cp437) {
        out += static_cast<char>(byte);  // a PC's own character
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        state_ = State::utf8, codePoint_ = byte & 0x1F, utf8Left_ = 1, utf8Min_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        state_ = State::utf8, codePoint_ = byte & 0x0F, utf8Left_ = 2, utf8Min_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        state_ = State::utf8, codePoint_ = byte & 0x07, utf8Left_ = 3, utf8Min_ = 0x10000;
    }
    // Anything else above 0x7F is not UTF-8 and is dropped.
}

void KeyDecoder::escape(uint8_t byte, std::string& out) {
    if (byte == '[') {
        enter(State::csi, byte);
    } else if (byte == ']' && line_ == KeyLine::terminal) {
        // An OSC: a terminal's answer (its palette); no key sends one. A
        // caller's line has none to send, and there ESC ] stays two keys.
        state_ = State::osc;
        oscLength_ = 0;
        oscTooLong_ = false;
    } else if (byte == 'O') {
        enter(State::ss3, byte);
    } else if (byte == KEY_ESC) {
        state_ = State::escapeEscape;
        ++length_;
    } else if (byte >= 0x20 && byte < 0x7f) {
        // Alt with a key: a row (Alt-1, Alt-2); else, from a terminal in one
        // read, an Alt combination, which does nothing; else the ESC key and
        // then that key.
        state_ = State::ground;
        seq_[seqLength_++] = static_cast<char>(byte);
        const int key = keyOf({seq_, static_cast<size_t>(seqLength_)});
        if (key != NO_KEY) return emit(out, key);
        if (line_ == KeyLine::terminal && !escapeReadBefore_) return;
        out += static_cast<char>(KEY_ESC);
        ground(byte, out);
    } else {
        state_ = State::ground;  // the ESC key, then whatever came next
        out += static_cast<char>(KEY_ESC);
        ground(byte, out);
    }
}

void KeyDecoder::escapeEscape(uint8_t byte, std::string& out) {
    if (byte == '[' || byte == 'O') {
        // Alt with a cursor or function key (rxvt): the same key.
        enter(byte == '[' ? State::csi : State::ss3, byte);
    } else {
        const bool readBefore = escapeReadBefore_;
        out += static_cast<char>(KEY_ESC);
        startEscape();
        escapeReadBefore_ = readBefore;
        escape(byte, out);
    }
}

void KeyDecoder::csi(uint8_t byte, std::string& out) {
    if (length_ == 2 && byte == '[') return enter(State::csiLinux, byte);  // ESC [ [ A..E
    // rxvt ends Shift keys with '$'; no key sends it as an intermediate, but
    // a DECRQM answer (private: CSI ? ...) has it as one.
    const bool privateSequence = seqLength_ > paramStart_ && seq_[paramStart_] == '?';
    if ((byte != '$' || privateSequence) && parameter(byte, out)) return;
    if (byte >= 0x20 && byte <= 0x7e) return finish(byte, out);
    brokenOff(byte, out);
}

void KeyDecoder::ss3(uint8_t byte, std::string& out) {
    if (parameter(byte, out)) return;
    if (byte >= 0x20 && byte <= 0x7e) return finish(byte, out);
    brokenOff(byte, out);
}

void KeyDecoder::csiLinux(uint8_t byte, std::string& out) {
    if (byte >= 0x40 && byte <= 0x7e) return finish(byte, out);
    brokenOff(byte, out);
}

// Parameter and intermediate bytes are held; past the bound the rest of the
// sequence is read and dropped without being held.
bool KeyDecoder::parameter(uint8_t byte, std::string&) {
    if (byte < 0x20 || byte > 0x3f) return false;
    if (++length_ > MAX_KEY_SEQUENCE) {
        state_ = State::discard;
        return true;
    }
    seq_[seqLength_++] = static_cast<char>(byte);
    return true;
}

void KeyDecoder::discard(uint8_t byte, std::string& out) {
    if (byte >= 0x20 && byte <= 0x3f) return;
    if (byte >= 0x40 && byte <= 0x7e) {
        state_ = State::ground;
        return;
    }
    brokenOff(byte, out);
}

// Inside an OSC: BEL or ST (ESC \) ends it; any other control byte breaks
// it off, and the byte counts as it would elsewhere.
void KeyDecoder::osc(uint8_t byte, std::string& out) {
    if (byte == 0x07) return oscEnded();
    if (byte == KEY_ESC) {
        state_ = State::oscEscape;
        return;
    }
    if (byte < 0x20) return brokenOff(byte, out);
    if (oscLength_ < OSC_MAX)
        osc_[oscLength_++] = static_cast<char>(byte);
    else
        oscTooLong_ = true;
}

void KeyDecoder::oscEscape(uint8_t byte, std::string& out) {
    if (byte == '\\') return oscEnded();
    startEscape();  // the OSC is dropped; the ESC begins whatever follows
    escape(byte, out);
}

// A control byte inside a sequence: the sequence is broken off and dropped.
void KeyDecoder::brokenOff(uint8_t byte, std::string& out) {
    state_ = State::ground;
    ground(byte, out);
}

// After a zero byte: DOORWAY's scan code, passed on as an extended key.
void KeyDecoder::nul(uint8_t byte, std::string& out) {
    state_ = State::ground;
    if (byte == 0x00) {  // two Ctrl-@ presses, or Ctrl-@ and then a DOORWAY key
        emit(out, extendedKey(SCAN_CTRL_AT));
        state_ = State::nul;
        return;
    }
    emit(out, extendedKey(byte));
}

void KeyDecoder::utf8(uint8_t byte, std::string& out) {
    if ((byte & 0xC0) != 0x80) {  // not a continuation: the character is dropped
        state_ = State::ground;
        return ground(byte, out);
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
    if (--utf8Left_ > 0) return;
    state_ = State::ground;
    if (codePoint_ < utf8Min_ || (codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF) || codePoint_ > 0x10FFFF)
        return;
    const int pc = unicodeToCp437(codePoint_);
    if (pc > 0) out += static_cast<char>(pc);
}

int KeyDecoder::keyOf(std::string_view bytes) const {
    const int key = lookUp(extra_, bytes);
    return key != NO_KEY ? key : lookUp(KEYS, bytes);
}

// The sequence with its modifiers dropped: ESC [ n ~ for the VT220 kind (rxvt
// ends with ^, $ or @ for Ctrl, Shift, both), otherwise the introducer and the
// final alone. A sequence of private parameters has no such form, and a
// cursor position report (ESC [ row ; col R) is the terminal's, not a key
// (xterm's Shift-F3 looks the same and is given up for it).
int KeyDecoder::canonicalKey() const {
    const std::string_view params(seq_ + paramStart_, static_cast<size_t>(seqLength_ - 1 - paramStart_));
    const char final = seq_[seqLength_ - 1];
    if (seq_[1] == '[' && final == 'R' && !params.empty()) return NO_TYPING;
    char form[8] = {seq_[0], seq_[1]};
    size_t length = 2;
    if (seq_[1] == '[' && !params.empty() && !isDigit(params[0]) && params[0] != ';') return NO_KEY;
    if (seq_[1] == '[' && (final == '~' || final == '^' || final == '$' || final == '@')) {
        const int n = firstNumber(params);
        if (n < 0) return NO_KEY;
        if (n >= 1000) form[length++] = static_cast<char>('0' + n / 1000);
        if (n >= 100) form[length++] = static_cast<char>('0' + n / 100 % 10);
        if (n >= 10) form[length++] = static_cast<char>('0' + n / 10 % 10);
        form[length++] = static_cast<char>('0' + n % 10);
        form[length++] = '~';
    } else {
        form[length++] = final;
    }
    const int key = keyOf({form, length});
    // A modified keypad key is not a typed character.
    return key < 0x100 && !params.empty() ? NO_KEY : key;
}

// CSI > kind ; version ; rom c: the terminal's answer to who it is.
void KeyDecoder::identityAnswer() {
    const std::string_view params(seq_ + 3, static_cast<size_t>(seqLength_ - 4));
    size_t i = 0;
    const int kind = numberAt(params, i);
    if (kind < 0) return;
    if (i < params.size() && params[i] == ';') ++i;
    const int version = numberAt(params, i);
    identity_ = kind == SCREEN_KIND ? TerminalIdentity::screen
                : kind == TMUX_KIND ? TerminalIdentity::tmux
                                    : TerminalIdentity::terminal;
    for (const TrueColorTerminal& t : TRUE_COLOR_TERMINALS)
        if (kind == t.kind && version >= t.fromVersion && version <= t.toVersion)
            identity_ = TerminalIdentity::trueColorTerminal;
}

namespace {

bool isHexDigit(char ch) {
    return isDigit(ch) || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// rgb:R/G/B with one to four hex digits a component, as a terminal answers.
bool rgbColourText(std::string_view colour) {
    if (colour.substr(0, 4) != "rgb:") return false;
    size_t i = 4;
    for (int component = 0; component < 3; ++component) {
        if (component > 0 && (i >= colour.size() || colour[i++] != '/')) return false;
        const size_t start = i;
        while (i < colour.size() && isHexDigit(colour[i]) && i - start < 4) ++i;
        if (i == start) return false;
    }
    return i == colour.size();
}

}  // namespace

// OSC 4 ; n ; colour [; n ; colour]...: the palette as the terminal has it. A
// pair that makes no sense ends the reading of the rest.
void KeyDecoder::oscEnded() {
    state_ = State::ground;
    const std::string_view body(osc_, static_cast<size_t>(oscLength_));
    if (oscTooLong_ || body.substr(0, 2) != "4;") return;
    size_t i = 2;
    while (i < body.size()) {
        const int n = numberAt(body, i);
        if (n < 0 || n > 15 || i >= body.size() || body[i] != ';') return;
        const size_t start = ++i;
        while (i < body.size() && body[i] != ';') ++i;
        const std::string_view text = body.substr(start, i - start);
        if (!rgbColourText(text)) return;
        PaletteColour& colour = replies_.palette[static_cast<size_t>(n)];
        colour = PaletteColour{};
        text.copy(colour.text.data(), text.size());
        replies_.paletteAnswered = static_cast<uint16_t>(replies_.paletteAnswered | 1u << n);
        if (i < body.size()) ++i;
    }
}

// CSI ? mode ; state $ y: how a mode the reader asked about stands.
void KeyDecoder::modeAnswer() {
    const std::string_view params(seq_ + paramStart_ + 1, static_cast<size_t>(seqLength_ - paramStart_ - 3));
    size_t i = 0;
    const int mode = numberAt(params, i);
    if (mode < 0 || i >= params.size() || params[i] != ';') return;
    ++i;
    const int state = numberAt(params, i);
    if (state < 0 || i != params.size()) return;
    for (int m = 0; m < ASKED_MODE_COUNT; ++m) {
        if (ASKED_MODES[m] != mode) continue;
        replies_.modes[static_cast<size_t>(m)] = state == 1 ? ModeState::set
                                                 : state == 2
                                                     ? ModeState::reset
                                                     : ModeState::unknown;  // 0, or 3 and 4: not to be set
    }
}

// CSI code [: alternates] [; modifiers [: event]] u: a key of the keyboard
// enhancement, or with '?' the terminal's answer to the query.
void KeyDecoder::enhancedKey(std::string& out) {
    const std::string_view params(seq_ + paramStart_, static_cast<size_t>(seqLength_ - 1 - paramStart_));
    if (!params.empty() && params[0] == '?') {
        replies_.keyboardOffered = true;
        return;
    }
    size_t i = 0;
    const int code = numberAt(params, i);
    while (i < params.size() && params[i] != ';') ++i;  // alternate codes: not asked for
    int mods = 1;
    if (i < params.size()) {
        ++i;
        mods = numberAt(params, i);
    }
    if (code < 0 || mods < 1) return;
    const int held = (mods - 1) & ~MOD_LOCKS;
    if (held & MOD_OTHERS) return;  // Super, Hyper, Meta: no PC key
    if (code == KEY_ESC) return emit(out, KEY_ESC);
    if (code >= KEYPAD_FIRST && code < KEYPAD_FIRST + static_cast<int>(std::size(KEYPAD_KEYS)))
        return emit(out, KEYPAD_KEYS[code - KEYPAD_FIRST]);
    if (code == KEY_DEL || code == KEY_BACKSPACE) return emit(out, KEY_BACKSPACE);
    if (code < 0x20) return emit(out, code);  // Enter, Tab
    if (held & MOD_CTRL) {
        // Ctrl with a letter or one of @ [ \ ] ^ _: its control byte, as a terminal sends it.
        const int upper = code >= 'a' && code <= 'z' ? code - 0x20 : code;
        if (upper >= '@' && upper <= '_' && !(held & MOD_ALT)) emit(out, upper & 0x1F);
        return;
    }
    if (code >= 0x80) {
        if (const int pc = unicodeToCp437(static_cast<char32_t>(code)); pc > 0 && !(held & MOD_ALT))
            emit(out, pc);
        return;
    }
    if (!(held & MOD_ALT) || code > 0x7E) return emit(out, code);
    // Alt with a key: a row (Alt-1, Alt-2), else an Alt combination, which
    // does nothing, as from a terminal's ESC and key in one read.
    const char alt[2] = {static_cast<char>(KEY_ESC), static_cast<char>(code)};
    emit(out, keyOf({alt, 2}));
}

void KeyDecoder::finish(uint8_t final, std::string& out) {
    const bool linuxConsole = state_ == State::csiLinux;
    state_ = State::ground;
    seq_[seqLength_++] = static_cast<char>(final);
    if (!linuxConsole && final == 'u' && seq_[1] == '[' && length_ + 1 == seqLength_) return enhancedKey(out);
    const bool plain = !linuxConsole && seq_[1] == '[' && length_ + 1 == seqLength_;
    if (plain && final == 'c' && seq_[2] == '>') return identityAnswer();
    if (plain && final == 'c' && seq_[2] == '?') {
        ++replies_.attributesAnswered;
        return;
    }
    if (plain && final == 'y' && seq_[2] == '?' && seqLength_ >= 5 && seq_[seqLength_ - 2] == '$')
        return modeAnswer();
    int key = keyOf({seq_, static_cast<size_t>(seqLength_)});
    if (key == NO_KEY && !linuxConsole) key = canonicalKey();
    emit(out, key);
}

void KeyDecoder::timeout(std::string& out) {
    switch (state_) {
        case State::ground:
            return;
        case State::escape:
            out += static_cast<char>(KEY_ESC);
            break;
        case State::escapeEscape:
            out += static_cast<char>(KEY_ESC);
            out += static_cast<char>(KEY_ESC);
            break;
        case State::nul:
            emit(out, extendedKey(SCAN_CTRL_AT));  // never a loose zero byte
            break;
        default:
            break;  // a sequence left unfinished, or a UTF-8 character: dropped
    }
    state_ = State::ground;
}

std::vector<KeySequence> keySequences(const std::vector<KeyRow>& declared) {
    std::vector<KeySequence> rows;
    for (const KeyRow& k : declared) rows.push_back({k.bytes, extendedKey(k.scan)});
    return rows;
}
