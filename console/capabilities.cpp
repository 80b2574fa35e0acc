#include "console/capabilities.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "console/key_decoder.h"

#ifdef QW_HAVE_TERMINFO
#include <term.h>  // last: it defines many short macros
#endif

namespace {

// Longer TERM names than this are not looked up.
constexpr size_t TERM_NAME_MAX = 64;
// A declared key sequence is used only within these bounds.
constexpr size_t KEY_SEQUENCE_MAX = 16;

// Terminals that show the PC's own character set: ANSI-BBS, PC-ANSI and
// ANSI.SYS emulations, and the BBS terminals.
constexpr const char* CP437_TERMINALS[] = {
    "ansi",         "ansi-bbs",    "ansi-m",    "ansi-mono",   "ansi.sys",  "ansi.sysk",
    "ansi.sys-old", "ansisysk",    "nansi.sys", "nansi.sysk",  "pcansi",    "pcansi-m",
    "pcansi-25",    "pcansi-25-m", "pcansi-33", "pcansi-33-m", "pcansi-43", "pcansi-43-m",
    "pcansi-mono",  "ansi-nt",     "syncterm",  "bbs-ansi",
};

// The terminfo key names and the PC keys they stand for.
struct KeyName {
    const char* capability;
    uint8_t scan;
};
constexpr KeyName KEY_NAMES[] = {
    {"kf1", KEYSCAN_F1},       {"kf2", KEYSCAN_F1 + 1},   {"kf3", KEYSCAN_F1 + 2}, {"kf4", KEYSCAN_F1 + 3},
    {"kf5", KEYSCAN_F1 + 4},   {"kf6", KEYSCAN_F1 + 5},   {"kf7", KEYSCAN_F1 + 6}, {"kf8", KEYSCAN_F1 + 7},
    {"kf9", KEYSCAN_F1 + 8},   {"kf10", KEYSCAN_F1 + 9},  {"kf11", KEYSCAN_F11},   {"kf12", KEYSCAN_F12},
    {"khome", KEYSCAN_HOME},   {"kend", KEYSCAN_END},     {"kpp", KEYSCAN_PGUP},   {"knp", KEYSCAN_PGDN},
    {"kcuu1", KEYSCAN_UP},     {"kcud1", KEYSCAN_DOWN},   {"kcub1", KEYSCAN_LEFT}, {"kcuf1", KEYSCAN_RIGHT},
    {"kich1", KEYSCAN_INSERT}, {"kdch1", KEYSCAN_DELETE},
};

bool plainTermName(const char* term) {
    const size_t length = term ? std::strlen(term) : 0;
    if (length == 0 || length > TERM_NAME_MAX) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = term[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '+' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool cp437Terminal(const char* term) {
    for (const char* name : CP437_TERMINALS)
        if (strcasecmp(term, name) == 0) return true;
    return false;
}

bool utf8Codeset(const char* codeset) {
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

bool directColorterm(const char* colorterm) {
    return colorterm && (strcasecmp(colorterm, "truecolor") == 0 || strcasecmp(colorterm, "24bit") == 0);
}

// A key a terminal sends: ESC and printable bytes, within bounds. A lone byte
// (some entries give ^H for the left arrow) would take a key away.
bool usableKeySequence(const char* s) {
    const size_t length = std::strlen(s);
    if (length < 2 || length > KEY_SEQUENCE_MAX || s[0] != '\x1b') return false;
    for (size_t i = 1; i < length; ++i)
        if (s[i] < 0x20 || s[i] > 0x7e) return false;
    return true;
}

#ifdef QW_HAVE_TERMINFO

// terminfo's answers: absent, or not of that kind, reads as none.
const char* stringCap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

bool flagCap(const char* name) {
    return tigetflag(const_cast<char*>(name)) > 0;
}

// The entry for term into caps; false when terminfo has none.
bool readTerminfo(const char* term, TerminalCaps& caps) {
    int error = 0;
    if (setupterm(const_cast<char*>(term), -1, &error) != 0) return false;  // ERR: no such entry
    caps.known = true;
    caps.backColorErase = flagCap("bce");
    const int colorCount = tigetnum(const_cast<char*>("colors"));
    if (flagCap("RGB") || flagCap("Tc"))
        caps.colors = ColorDepth::direct24;
    else if (colorCount >= 256)
        caps.colors = ColorDepth::indexed256;
    const char* acs = stringCap("acsc");
    const char* smacs = stringCap("smacs");
    const char* rmacs = stringCap("rmacs");
    if (acs && smacs && rmacs) {
        caps.acsc = acs;
        caps.enterAcs = smacs;
        caps.exitAcs = rmacs;
    }
    const char* smcup = stringCap("smcup");
    const char* rmcup = stringCap("rmcup");
    caps.enterScreen = smcup && rmcup ? smcup : "";
    caps.exitScreen = smcup && rmcup ? rmcup : "";
    for (const KeyName& k : KEY_NAMES) {
        const char* s = stringCap(k.capability);
        if (s && usableKeySequence(s)) caps.keys.push_back({s, k.scan});
    }
    del_curterm(cur_term);
    return true;
}

#else

bool readTerminfo(const char*, TerminalCaps&) {
    return false;
}

#endif

}  // namespace

TerminalCaps detectCapabilities(const char* term, const char* colorterm, const char* codeset) {
    TerminalCaps caps;
    const bool named = plainTermName(term);
    if (named) readTerminfo(term, caps);
    if (named && cp437Terminal(term))
        caps.glyphs = GlyphEncoding::cp437;
    else if (!utf8Codeset(codeset))
        caps.glyphs = caps.acsc.empty() ? GlyphEncoding::ascii : GlyphEncoding::dec;
    if (directColorterm(colorterm)) caps.colors = ColorDepth::direct24;
    return caps;
}

std::string localeCodeset() {
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = was ? was : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "")) {
        const char* name = nl_langinfo(CODESET);
        codeset = name ? name : "";
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset;
}

TerminalCaps detectTerminal() {
    const std::string codeset = localeCodeset();
    return detectCapabilities(std::getenv("TERM"), std::getenv("COLORTERM"), codeset.c_str());
}

namespace {

constexpr unsigned PC_RGB[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The fixed part of the 256-colour palette: a 6x6x6 cube from 16 and 24
// greys from 232. The first sixteen are each terminal's own and not used.
unsigned rgbOf256(int index) {
    if (index >= 232) {
        const unsigned v = 8 + 10 * static_cast<unsigned>(index - 232);
        return (v << 16) | (v << 8) | v;
    }
    static constexpr unsigned LEVELS[6] = {0, 95, 135, 175, 215, 255};
    const int i = index - 16;
    return (LEVELS[i / 36] << 16) | (LEVELS[(i / 6) % 6] << 8) | LEVELS[i % 6];
}

int distance(unsigned a, unsigned b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

}  // namespace

int nearest256(int pcColor) {
    static const auto table = [] {
        std::vector<int> t(16);
        for (int c = 0; c < 16; ++c) {
            int best = 16;
            for (int i = 17; i < 256; ++i)
                if (distance(rgbOf256(i), PC_RGB[c]) < distance(rgbOf256(best), PC_RGB[c])) best = i;
            t[static_cast<size_t>(c)] = best;
        }
        return t;
    }();
    return table[static_cast<size_t>(pcColor & 0x0F)];
}
