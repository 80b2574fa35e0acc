// What the program takes a terminal to be able to do, from the terminfo
// entries installed here and the locale's codeset.
#include <gtest/gtest.h>

#include <string>

#include "console/capabilities.h"
#include "screen/key_codes.h"
#include "screen/pc_colors.h"

namespace {

// Where the palette is OSC 4's, the fallback gives back each of the sixteen
// by name: st ignores OSC 104 without a list, and reads one colour of a list.
const std::string LISTED_RESET = [] {
    std::string reset;
    for (int n = 0; n < 16; ++n) reset += "\x1b]104;" + std::to_string(n) + "\a";
    return reset;
}();

// The tests hand detectCapabilities a terminal name, a COLORTERM value and a codeset, and check
// the TerminalCaps it returns: colours, glyphs, erase behaviour, alternate screen, repeat and key
// rows. Results for known names come from the terminfo database of the machine, so the tests that
// lean on it most are skipped when xterm has no entry. Names without an entry exercise the
// fallback, which needs no database. The last test needs no terminal at all: it measures the table
// of nearest palette entries against every candidate.
struct CapsCase {
    const char* term;
    const char* colorterm;
    const char* codeset;
    bool bce;
    ColorStyle colors;
    GlyphEncoding glyphs;
    bool alternateScreen;
};

// Short names that keep each row of the tables below on one line.
constexpr auto B16 = ColorStyle::basic16, C256 = ColorStyle::indexed256, D24 = ColorStyle::direct24;
constexpr auto UTF8 = GlyphEncoding::utf8, PC = GlyphEncoding::cp437, DEC = GlyphEncoding::dec,
               ASCII = GlyphEncoding::ascii;

TEST(Capabilities, FromTheTerminfoEntryAndTheLocale) {
    if (!detectCapabilities("xterm", nullptr, "UTF-8").known) GTEST_SKIP() << "no terminfo entry for xterm here";
    const CapsCase cases[] = {
        {"xterm", nullptr, "UTF-8", true, B16, UTF8, true},
        {"xterm-256color", nullptr, "UTF-8", true, C256, UTF8, true},
        {"xterm-256color", "truecolor", "UTF-8", true, D24, UTF8, true},
        {"xterm-direct", nullptr, "UTF-8", true, D24, UTF8, true},
        {"screen", nullptr, "UTF-8", false, B16, UTF8, true},
        {"screen-bce", nullptr, "UTF-8", true, B16, UTF8, true},
        {"tmux-256color", nullptr, "UTF-8", true, C256, UTF8, true},  // tmux erases in the current background
        {"linux", nullptr, "UTF-8", true, B16, UTF8, false},
        // The PC's own bytes by the terminal's name, whatever the locale.
        {"ansi", nullptr, "UTF-8", false, B16, PC, false},
        {"pcansi", nullptr, "ANSI_X3.4-1968", false, B16, PC, false},
        // Not UTF-8: DEC line drawing where the entry has it, else ASCII.
        {"xterm", nullptr, "ANSI_X3.4-1968", true, B16, DEC, true},
        {"xterm", nullptr, "ISO-8859-1", true, B16, DEC, true},
        {"dumb", nullptr, "ANSI_X3.4-1968", false, B16, ASCII, false},
        {"xterm", nullptr, "utf8", true, B16, UTF8, true},
    };
    for (const CapsCase& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + c.codeset);
        const TerminalCaps caps = detectCapabilities(c.term, c.colorterm, c.codeset);
        EXPECT_TRUE(caps.known);
        EXPECT_EQ(caps.backColorErase, c.bce);
        EXPECT_EQ(caps.colors, c.colors);
        EXPECT_EQ(caps.glyphs, c.glyphs);
        EXPECT_EQ(!caps.enterScreen.empty(), c.alternateScreen);
    }
}

// REP only where the entry declares it in the form the painter sends.
TEST(Capabilities, RepeatWhereTheEntryHasIt) {
    if (!detectCapabilities("xterm", nullptr, "UTF-8").known) GTEST_SKIP() << "no terminfo entry for xterm here";
    for (const char* term : {"xterm", "xterm-256color", "vte-256color", "ansi"})
        EXPECT_TRUE(detectCapabilities(term, nullptr, "UTF-8").repeat) << term;
    // The unknown name matters here: the fallback follows xterm in other ways, but must not assume
    // repeat.
    for (const char* term : {"screen", "tmux-256color", "linux", "vt100", "no-such-terminal"})
        EXPECT_FALSE(detectCapabilities(term, nullptr, "UTF-8").repeat) << term;
}

// Inside a multiplexer what it does counts, whatever TERM names: GNU screen
// repeats nothing, erases in the default colours and passes no palette on;
// tmux repeats 7-bit characters alone, and from 3.3 on repeats whatever its
// entry says and sets its own palette. Neither is asked who it is.
TEST(Capabilities, AMultiplexerInTheEnvironmentHasTheLastWord) {
    if (!detectCapabilities("xterm", nullptr, "UTF-8").known) GTEST_SKIP() << "no terminfo entry for xterm here";
    const char* const TMUX = "/tmp/tmux-0/default,1,0";
    const struct {
        const char* term;
        MultiplexerEnvironment m;
        bool repeat, askIdentity, bce, paletteSet;
    } cases[] = {
        {"xterm-256color", {nullptr, nullptr, nullptr, nullptr}, true, true, true, true},
        {"xterm-256color", {nullptr, "1234.pts-0.host", nullptr, nullptr}, false, false, false, false},
        {"xterm-256color", {TMUX, nullptr, nullptr, nullptr}, true, false, true, false},
        {"xterm-256color", {TMUX, nullptr, "tmux", "3.2a"}, true, false, true, false},
        {"xterm-256color", {TMUX, nullptr, "tmux", "3.3a"}, true, false, true, true},
        {"tmux-256color", {TMUX, nullptr, "tmux", "3.3a"}, true, false, true, true},
        {"screen-256color", {TMUX, nullptr, "tmux", "next-3.4"}, true, false, true, true},
        {"tmux-256color", {TMUX, nullptr, "tmux", "3"}, false, false, true, false},
        {"tmux-256color", {"", nullptr, "tmux", "3.3a"}, false, false, true, false},  // an empty TMUX is none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + (c.m.tmux ? "tmux " : "") + (c.m.sty ? "screen " : "") +
                     (c.m.version ? c.m.version : ""));
        TerminalCaps caps = detectCapabilities(c.term, nullptr, "UTF-8");
        fitMultiplexer(caps, c.m);
        EXPECT_EQ(caps.repeat, c.repeat);
        EXPECT_FALSE(caps.repeatsAnyGlyph) << "not before the terminal says who it is";
        EXPECT_EQ(caps.askIdentity, c.askIdentity);
        EXPECT_EQ(caps.lineDrawingInUtf8, c.m.tmux && *c.m.tmux) << "tmux draws the DEC set in UTF-8";
        EXPECT_EQ(caps.backColorErase, c.bce);
        EXPECT_EQ(caps.setPalette, c.paletteSet ? pcPaletteSequence(PaletteForm::osc4) : "");
        EXPECT_EQ(caps.resetPalette, c.paletteSet ? LISTED_RESET : "");
        EXPECT_EQ(caps.askPalette, c.paletteSet);
        EXPECT_EQ(caps.sixteen, c.paletteSet ? ALL_SIXTEEN : 0);
    }
    // The terminal's own palette, as the reader asked, stays asked for inside tmux.
    TerminalCaps own = detectCapabilities("tmux-256color", nullptr, "UTF-8", Palette::terminals);
    fitMultiplexer(own, {TMUX, nullptr, "tmux", "3.3a"}, Palette::terminals);
    EXPECT_EQ(own.setPalette, "");
    EXPECT_EQ(own.sixteen, ALL_SIXTEEN);
}

TEST(Capabilities, Latin1ByItsCodeset) {
    for (const char* codeset : {"ISO-8859-1", "iso88591", "ISO8859-1", "latin1"})
        EXPECT_TRUE(detectCapabilities("xterm", nullptr, codeset).latin1) << codeset;
    // ISO-8859-15 begins with the whole of ISO-8859-1, so a match on the prefix would wrongly
    // accept it.
    for (const char* codeset : {"ISO-8859-15", "ANSI_X3.4-1968", "UTF-8", "", "KOI8-R"})
        EXPECT_FALSE(detectCapabilities("xterm", nullptr, codeset).latin1) << codeset;
    EXPECT_FALSE(detectCapabilities("ansi", nullptr, "ISO-8859-1").latin1);  // the PC's own bytes there
}

// The codeset is what stands between the dot and any @ modifier, with its spelling kept. C and
// POSIX have no dot yet still name ASCII, while other names without one give an empty string.
TEST(Capabilities, TheCodesetFromTheLocalesName) {
    const struct {
        const char* name;
        const char* codeset;
    } cases[] = {
        {"en_US.UTF-8", "UTF-8"}, {"C.utf8", "utf8"},       {"de_DE.ISO-8859-15@euro", "ISO-8859-15"},
        {"C", "ANSI_X3.4-1968"},  {"POSIX", "ANSI_X3.4-1968"}, {"en_US", ""},
        {"de_DE@euro", ""},       {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(localeCodeset(c.name), c.codeset) << c.name;
    EXPECT_EQ(localeCodeset(nullptr), "");
}

TEST(Capabilities, UnknownMissingOrStrangeTermFallsBackToXtermWays) {
    // The cast gives the list one element type, which a bare nullptr among string literals would
    // prevent.
    for (const char* term :
         {static_cast<const char*>(nullptr), "", "no-such-terminal-here", "../../etc/passwd", "xterm\x1b[0m",
          "a very long name that is not a terminal at all and goes on and on"}) {
        SCOPED_TRACE(term ? term : "(null)");
        const TerminalCaps caps = detectCapabilities(term, nullptr, "UTF-8");
        EXPECT_FALSE(caps.known);
        EXPECT_TRUE(caps.backColorErase);
        EXPECT_EQ(caps.colors, B16);
        EXPECT_EQ(caps.glyphs, UTF8);
        EXPECT_EQ(caps.enterScreen, "\x1b[?1049h");
        // Key rows come from an entry, so without one there are none.
        EXPECT_TRUE(caps.keys.empty());
        // Not UTF-8 and nothing known of line drawing: plain ASCII, no control bytes.
        EXPECT_EQ(detectCapabilities(term, nullptr, "ANSI_X3.4-1968").glyphs, ASCII);
        // COLORTERM still counts when the terminal's name says nothing.
        EXPECT_EQ(detectCapabilities(term, "24bit", "UTF-8").colors, D24);
    }
}

// The PC's palette set where the entry can set it and give it back (ccc,
// initc in a form known here, oc), and every colour then sent as one of the
// sixteen; so too where the terminal's own are the PC's, or the reader asks
// for the terminal's own palette.
TEST(Capabilities, ThePaletteSetWhereTheEntryCanGiveItBack) {
    if (!detectCapabilities("xterm", nullptr, "UTF-8").known) GTEST_SKIP() << "no terminfo entry for xterm here";
    const struct {
        const char* term;
        PaletteForm form;
        std::string reset;
        bool sixteen;
    } cases[] = {
        {"xterm-256color", PaletteForm::osc4, LISTED_RESET, true},
        {"vte-256color", PaletteForm::osc4, LISTED_RESET, true},
        {"st-256color", PaletteForm::osc4, LISTED_RESET, true},
        {"linux", PaletteForm::linuxConsole, "\x1b]R", true},
        {"rxvt-unicode-256color", PaletteForm::none, "", false},  // no oc: it could not be given back
        {"tmux-256color", PaletteForm::none, "", false},
        {"xterm", PaletteForm::none, "", false},
        {"xterm-direct", PaletteForm::osc4, LISTED_RESET, true},  // xterm, though its entry has no initc
        {"ansi", PaletteForm::none, "", true},                    // a PC's own terminal
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        const TerminalCaps caps = detectCapabilities(c.term, nullptr, "UTF-8");
        EXPECT_EQ(caps.setPalette, pcPaletteSequence(c.form));
        EXPECT_EQ(caps.resetPalette, c.reset);
        EXPECT_EQ(caps.askPalette, c.reset == LISTED_RESET) << "asked where the palette is OSC 4's";
        EXPECT_EQ(caps.sixteen, c.sixteen ? ALL_SIXTEEN : 0);
        const TerminalCaps own = detectCapabilities(c.term, nullptr, "UTF-8", Palette::terminals);
        EXPECT_EQ(own.setPalette, "");
        EXPECT_EQ(own.resetPalette, "");
        EXPECT_EQ(own.sixteen, ALL_SIXTEEN);
        // A caller's terminal is never told: the sixteen only where they are the PC's already.
        const TerminalCaps untold = detectCapabilities(c.term, nullptr, "UTF-8", Palette::untold);
        EXPECT_EQ(untold.setPalette, "");
        const bool pcsOwn = std::string(c.term) == "linux" || std::string(c.term) == "ansi";
        EXPECT_EQ(untold.sixteen, pcsOwn ? ALL_SIXTEEN : 0);
    }
    // Each entry as its form writes it: the ANSI order, the PC's colours.
    const std::string osc4 = pcPaletteSequence(PaletteForm::osc4);
    EXPECT_EQ(osc4.substr(0, 40), "\x1b]4;0;rgb:00/00/00\x1b\\\x1b]4;1;rgb:aa/00/00\x1b\\");
    EXPECT_NE(osc4.find("\x1b]4;3;rgb:aa/55/00\x1b\\"), std::string::npos);  // brown
    EXPECT_NE(osc4.find("\x1b]4;12;rgb:55/55/ff\x1b\\"), std::string::npos);
    EXPECT_NE(pcPaletteSequence(PaletteForm::osc4Wide).find("\x1b]4;3;rgb:aaaa/5555/0000\x1b\\"), std::string::npos);
    const std::string linux = pcPaletteSequence(PaletteForm::linuxConsole);
    EXPECT_EQ(linux.substr(0, 20), "\x1b]P0000000\x1b]P1aa0000");
    EXPECT_NE(linux.find("\x1b]Pfffffff"), std::string::npos);
}

// A name without an entry leaves COLORTERM as the only source of the colour style. Case does not
// matter, and a value such as "yes" changes nothing.
TEST(Capabilities, ColorsFromColorterm) {
    const struct {
        const char* colorterm;
        ColorStyle colors;
    } cases[] = {{"truecolor", D24}, {"24bit", D24}, {"TrueColor", D24},
                 {nullptr, B16},     {"", B16},      {"yes", B16}};
    for (const auto& c : cases)
        EXPECT_EQ(detectCapabilities("no-such-terminal", c.colorterm, "UTF-8").colors, c.colors)
            << (c.colorterm ? c.colorterm : "(null)");
}

TEST(Capabilities, DeclaredKeysBecomeRows) {
    if (!detectCapabilities("xterm", nullptr, "UTF-8").known) GTEST_SKIP() << "no terminfo entry for xterm here";
    // Gives the scan code of the row with exactly these bytes, or -1 if there is none.
    auto scanOf = [](const TerminalCaps& caps, const std::string& bytes) {
        for (const KeyRow& row : caps.keys)
            if (row.bytes == bytes) return static_cast<int>(row.scan);
        return -1;
    };
    const TerminalCaps screen = detectCapabilities("screen", nullptr, "UTF-8");
    EXPECT_EQ(scanOf(screen, "\x1b[1~"), SCAN_HOME);
    EXPECT_EQ(scanOf(screen, "\x1b[4~"), SCAN_END);
    EXPECT_EQ(scanOf(screen, "\x1bOP"), SCAN_F1);
    const TerminalCaps rxvt = detectCapabilities("rxvt-unicode-256color", nullptr, "UTF-8");
    EXPECT_EQ(scanOf(rxvt, "\x1b[11~"), SCAN_F1);
    EXPECT_EQ(scanOf(rxvt, "\x1b[7~"), SCAN_HOME);
    const TerminalCaps linux = detectCapabilities("linux", nullptr, "UTF-8");
    // The linux console's F2. Function keys have consecutive scan codes, so F2 is one above F1.
    EXPECT_EQ(scanOf(linux, "\x1b[[B"), SCAN_F1 + 1);
    // vt100's backspace and the like are single bytes and never rows.
    for (const char* term : {"vt100", "vt52", "ansi", "xterm"})
        for (const KeyRow& row : detectCapabilities(term, nullptr, "UTF-8").keys) {
            // A row of a single byte could claim a plain control key, or the ESC that begins the
            // other sequences.
            EXPECT_GE(row.bytes.size(), 2u) << term;
            EXPECT_EQ(row.bytes[0], '\x1b') << term;
        }
}

int distance(unsigned a, unsigned b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        // Converted to int before subtracting, since an unsigned difference would wrap. The sum
        // stays squared because distances are only compared; at most it is 3 * 255 * 255 = 195075.
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

TEST(Capabilities, EachPcColourHasTheNearestEntryOf256) {
    for (int c = 0; c < 16; ++c) {
        const int chosen = PC_NEAREST_256[c];
        // Entries below 16 are often set by the user's colour scheme, so they have no fixed colour
        // to measure, and rgbOf256 does not cover them.
        ASSERT_GE(chosen, 16) << "colour " << c;
        // Every fixed entry is tried, the chosen one included. An equal distance passes, so a tie
        // may be settled either way.
        for (int i = 16; i < 256; ++i)
            EXPECT_LE(distance(rgbOf256(chosen), PC_PALETTE[c]), distance(rgbOf256(i), PC_PALETTE[c]))
                << "colour " << c << ": entry " << i << " is nearer";
    }
    EXPECT_EQ(PC_NEAREST_256[PC_BROWN], 130);  // (175,95,0), not olive
}

// Only a terminal that can move its cursor shows a screen (TERM=dumb
// cannot); one without an entry is taken for an xterm, which can. A PC's
// ANSI terminal and the Linux console are not asked how modes stand: they
// would show the question.
TEST(Capabilities, WhatATerminalCanBeAskedAndWhetherItAddressesTheCursor) {
    if (!detectCapabilities("dumb", nullptr, "UTF-8").known)
        GTEST_SKIP() << "no terminfo entry for dumb here";
    const struct {
        const char* term;
        bool addresses, askModes;
    } cases[] = {
        {"dumb", false, true}, {"xterm-256color", true, true}, {"no-such-terminal", true, true},
        {nullptr, true, true}, {"ansi", true, false},          {"linux", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term ? c.term : "TERM unset");
        const TerminalCaps caps = detectCapabilities(c.term, nullptr, "UTF-8");
        EXPECT_EQ(caps.addressesCursor, c.addresses);
        EXPECT_EQ(caps.askModes, c.askModes);
    }
}

}  // namespace
