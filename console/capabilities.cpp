#include "console/capabilities.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "screen/key_codes.h"
#include "console/terminfo.h"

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

// The terminfo keys and the PC keys they stand for.
struct KeyName {
    TerminfoString capability;
    uint8_t scan;
};
using enum TerminfoString;
constexpr KeyName KEY_NAMES[] = {
    {kf1, SCAN_F1},       {kf2, SCAN_F1 + 1},   {kf3, SCAN_F1 + 2}, {kf4, SCAN_F1 + 3},
    {kf5, SCAN_F1 + 4},   {kf6, SCAN_F1 + 5},   {kf7, SCAN_F1 + 6}, {kf8, SCAN_F1 + 7},
    {kf9, SCAN_F1 + 8},   {kf10, SCAN_F1 + 9},  {kf11, SCAN_F11},   {kf12, SCAN_F12},
    {khome, SCAN_HOME},   {kend, SCAN_END},     {kpp, SCAN_PGUP},   {knp, SCAN_PGDN},
    {kcuu1, SCAN_UP},     {kcud1, SCAN_DOWN},   {kcub1, SCAN_LEFT}, {kcuf1, SCAN_RIGHT},
    {kich1, SCAN_INSERT}, {kdch1, SCAN_DELETE},
};

// The repeat the painter knows (the glyph, then CSI n b), as terminfo writes it.
constexpr const char* REPEAT_AS_ECMA48 = "%p1%c\x1b[%p2%{1}%-%db";

// The ways of setting a palette entry the program knows, as terminfo writes
// them (initc: the entry, then red, green and blue in thousandths).
struct KnownPalette {
    const char* initc;
    PaletteForm form;
};
constexpr KnownPalette KNOWN_PALETTES[] = {
    {"\x1b]4;%p1%d;rgb:%p2%{255}%*%{1000}%/%2.2X/%p3%{255}%*%{1000}%/%2.2X/%p4%{255}%*%{1000}%/%2.2X\x1b\\",
     PaletteForm::osc4},
    {"\x1b]4;%p1%d;rgb:%p2%{65535}%*%{1000}%/%4.4X/%p3%{65535}%*%{1000}%/%4.4X/%p4%{65535}%*%{1000}%/"
     "%4.4X\x1b\\",
     PaletteForm::osc4Wide},
    {"\x1b]P%p1%x%p2%{255}%*%{1000}%/%02x%p3%{255}%*%{1000}%/%02x%p4%{255}%*%{1000}%/%02x",
     PaletteForm::linuxConsole},
};

// xterm's way of giving its palette back (its entries' oc).
constexpr const char* XTERM_PALETTE_BACK = "\x1b]104\x07";

// Where the palette is OSC 4's, each of the sixteen is given back by name
// (OSC 104 ; n): some terminals (st) ignore OSC 104 without a list, and take
// only the first colour of one.
std::string listedPaletteReset() {
    std::string reset;
    for (int n = 0; n < 16; ++n) reset += "\x1b]104;" + std::to_string(n) + "\x07";
    return reset;
}

// Entries that leave the setting of the palette out though their terminal
// has it: xterm-direct and its kin name colours by their red, green and blue,
// so they have no initc, but they are xterm, whose palette is set all the same.
constexpr const char* XTERM_PALETTE_ENTRIES[] = {"xterm-direct"};

bool xtermPaletteEntry(const char* term) {
    for (const char* name : XTERM_PALETTE_ENTRIES)
        if (std::strncmp(term, name, std::strlen(name)) == 0) return true;
    return false;
}

PaletteForm paletteForm(const char* initc) {
    if (!initc) return PaletteForm::none;
    for (const KnownPalette& k : KNOWN_PALETTES)
        if (std::strcmp(initc, k.initc) == 0) return k.form;
    return PaletteForm::none;
}

// The Linux console's own palette is the PC's (it started as one).
bool linuxConsole(const char* term) {
    return std::strncmp(term, "linux", 5) == 0;
}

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

// ISO-8859-1 by any of its usual spellings (ISO-8859-1, iso88591, latin1);
// not ISO-8859-15, whose upper half differs.
bool latin1Codeset(const char* codeset) {
    if (!codeset) return false;
    std::string plain;
    for (const char* c = codeset; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) plain += static_cast<char>(std::tolower(*c));
    return plain == "iso88591" || plain == "latin1";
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

// The PC's palette set as the terminal's sixteen colours, and every PC
// colour sent as one of them; nothing where the form is not known.
void setPcPalette(TerminalCaps& caps, PaletteForm form, const std::string& giveBack) {
    caps.setPalette = pcPaletteSequence(form);
    if (caps.setPalette.empty()) return;
    caps.askPalette = form == PaletteForm::osc4 || form == PaletteForm::osc4Wide;
    caps.resetPalette = caps.askPalette ? listedPaletteReset() : giveBack;
    caps.sixteen = ALL_SIXTEEN;
}

void forgetPalette(TerminalCaps& caps) {
    if (caps.setPalette.empty()) return;
    caps.setPalette.clear();
    caps.resetPalette.clear();
    caps.askPalette = false;
    caps.sixteen = 0;
}

// tmux 3.3 or later, by its TERM_PROGRAM_VERSION ("3.3a", "next-3.4"): it
// sets a pane's palette (OSC 4, given back by OSC 104) and repeats (REP).
bool tmuxFrom33(const char* version) {
    if (!version) return false;
    if (std::strncmp(version, "next-", 5) == 0) version += 5;
    char* end = nullptr;
    const long major = std::strtol(version, &end, 10);
    if (end == version || *end != '.') return false;
    const long minor = std::strtol(end + 1, nullptr, 10);
    return major > 3 || (major == 3 && minor >= 3);
}

// The entry for term into caps; false when terminfo has none.
bool readTerminfo(const char* term, TerminalCaps& caps) {
    const std::optional<TerminfoEntry> entry = findTerminfo(term);
    if (!entry) return false;
    caps.known = true;
    // tmux erases in the current background whatever its entries say (they
    // leave bce out, after GNU screen, whose erase does not).
    caps.backColorErase = entry->flag(TerminfoFlag::bce) || std::strncmp(term, "tmux", 4) == 0;
    if (entry->extendedFlag("RGB") || entry->extendedFlag("Tc"))
        caps.colors = ColorStyle::direct24;
    else if (entry->number(TerminfoNumber::colors) >= 256)
        caps.colors = ColorStyle::indexed256;
    // Strings as they are sent; "" where the entry has none.
    auto text = [&](TerminfoString cap) {
        const char* s = entry->stringCapability(cap);
        return s ? withoutPadding(s) : std::string();
    };
    const std::string acs = text(acsc), enter = text(smacs), exit = text(rmacs);
    if (!acs.empty() && !enter.empty() && !exit.empty()) {
        caps.acsc = acs;
        caps.enterAcs = enter;
        caps.exitAcs = exit;
        caps.enableAcs = text(enacs);
    }
    // The alternate screen only with both ways, in and out.
    const std::string screenIn = text(smcup), screenOut = text(rmcup);
    const bool alternate = !screenIn.empty() && !screenOut.empty();
    caps.enterScreen = alternate ? screenIn : "";
    caps.exitScreen = alternate ? screenOut : "";
    caps.addressesCursor = !text(cup).empty();
    // The palette set only where it can be given back.
    const std::string original = text(oc);
    if (entry->flag(TerminfoFlag::ccc) && !original.empty())
        setPcPalette(caps, paletteForm(entry->stringCapability(initc)), original);
    else if (xtermPaletteEntry(term))
        setPcPalette(caps, PaletteForm::osc4, XTERM_PALETTE_BACK);
    const char* repeat = entry->stringCapability(rep);
    caps.repeat = repeat && std::strcmp(repeat, REPEAT_AS_ECMA48) == 0;
    caps.askIdentity = caps.repeat;
    for (const KeyName& k : KEY_NAMES) {
        const char* s = entry->stringCapability(k.capability);
        if (s && usableKeySequence(s)) caps.keys.push_back({s, k.scan});
    }
    return true;
}

}  // namespace

TerminalCaps detectCapabilities(const char* term, const char* colorterm, const char* codeset,
                                Palette palette) {
    TerminalCaps caps;
    const bool named = plainTermName(term);
    if (named) readTerminfo(term, caps);
    if (palette != Palette::pc) forgetPalette(caps);
    if (named && (cp437Terminal(term) || linuxConsole(term))) {
        caps.sixteen = ALL_SIXTEEN;
        caps.askKeyboard = false;
        caps.askModes = false;
    }
    if (palette == Palette::terminals) caps.sixteen = ALL_SIXTEEN;
    if (named && cp437Terminal(term))
        caps.glyphs = GlyphEncoding::cp437;
    else if (!utf8Codeset(codeset)) {
        caps.glyphs = caps.acsc.empty() ? GlyphEncoding::ascii : GlyphEncoding::dec;
        caps.latin1 = latin1Codeset(codeset);
    }
    if (directColorterm(colorterm)) caps.colors = ColorStyle::direct24;
    // Only glyphs of several bytes gain by the answer: UTF-8 alone is asked.
    if (caps.glyphs != GlyphEncoding::utf8) caps.askIdentity = false;
    // A caller's palette is never set (a dropped line cannot give it back): a
    // terminal that says it shows 24-bit colour gets the PC's exact colours so.
    if (palette == Palette::untold && caps.sixteen == 0 && caps.colors != ColorStyle::direct24) {
        caps.askIdentity = true;
        caps.exactColoursByAnswer = true;
    }
    return caps;
}

namespace {

// GNU screen repeats nothing, erases in the default colours unless told
// otherwise, and passes no palette on.
void fitGnuScreen(TerminalCaps& caps) {
    caps.repeat = false;
    caps.repeatsAnyGlyph = false;
    caps.askIdentity = false;
    caps.backColorErase = false;
    forgetPalette(caps);
}

// tmux repeats 7-bit characters alone, draws the DEC line-drawing set in
// UTF-8 and erases in the current background; from 3.3 on it repeats
// whatever its entries say and sets a pane's own palette.
void fitTmux(TerminalCaps& caps, bool from33, Palette palette) {
    caps.repeatsAnyGlyph = false;
    caps.lineDrawingInUtf8 = true;
    caps.askIdentity = false;
    caps.backColorErase = true;
    if (!from33) return forgetPalette(caps);
    caps.repeat = true;
    if (palette == Palette::pc && caps.sixteen != ALL_SIXTEEN)
        setPcPalette(caps, PaletteForm::osc4, XTERM_PALETTE_BACK);
}

}  // namespace

void fitMultiplexer(TerminalCaps& caps, const MultiplexerEnvironment& m, Palette palette) {
    if (m.sty && *m.sty)
        fitGnuScreen(caps);
    else if (m.tmux && *m.tmux)
        fitTmux(caps, m.termProgram && std::strcmp(m.termProgram, "tmux") == 0 && tmuxFrom33(m.version), palette);
}

void fitIdentity(TerminalCaps& caps, TerminalIdentity identity) {
    switch (identity) {
        case TerminalIdentity::screen:
            return fitGnuScreen(caps);
        case TerminalIdentity::tmux:
            fitTmux(caps, false, Palette::pc);  // its version unknown
            if (!caps.enableAcs.empty()) caps.lineDrawingInUtf8 = false;  // the set's enacs was not sent
            return;
        case TerminalIdentity::trueColorTerminal:
            // Exact colours where they are not the terminal's sixteen already.
            if (caps.exactColoursByAnswer) caps.colors = ColorStyle::direct24;
            [[fallthrough]];
        case TerminalIdentity::terminal:
            caps.repeatsAnyGlyph = caps.repeat;
            return;
        case TerminalIdentity::unknown:
            return;
    }
}

std::string localeCodeset(const char* name) {
    if (!name || !*name) return "";
    if (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return "ANSI_X3.4-1968";
    const char* dot = std::strchr(name, '.');
    if (!dot) return "";  // the locale's own, not known from the name
    const char* end = std::strchr(dot, '@');
    return std::string(dot + 1, end ? end : dot + std::strlen(dot));
}

TerminalCaps detectTerminal(Palette palette) {
    // The locale that governs characters: the first of these that is set. One
    // that names none (as in a session a telnet daemon starts) says nothing
    // of the terminal: it is taken to be UTF-8, as before.
    std::string codeset = "UTF-8";
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            codeset = localeCodeset(value);
            break;
        }
    }
    TerminalCaps caps = detectCapabilities(std::getenv("TERM"), std::getenv("COLORTERM"), codeset.c_str(), palette);
    fitMultiplexer(caps,
                   {std::getenv("TMUX"), std::getenv("STY"), std::getenv("TERM_PROGRAM"),
                    std::getenv("TERM_PROGRAM_VERSION")},
                   palette);
    return caps;
}
