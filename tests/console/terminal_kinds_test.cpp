// The demo program on a real pseudo-terminal as each kind of terminal: what
// TERM's terminfo entry and the locale say it can do decides the colours, the
// erasing, the glyphs' bytes and the keys, and no byte is ever one such a
// terminal takes as a control.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "console/console_setup.h"
#include "screen/glyph_encoding.h"
#include "console/memory_console.h"
#include "screen/pc_colors.h"
#include "tests/console/demo/demo_program.h"
#include "tests/support/process_state.h"
#include "tests/support/pty_harness.h"

namespace {

Frame demoFrame() {
    Frame frame;
    openMemoryConsole({}, false);
    setKeyReadHook([&](int) { frame = consoleModel().frame(); });
    runDemo();
    setKeyReadHook(nullptr);
    return frame;
}

struct Kind {
    const char* term;
    const char* locale;
};

void startAs(PtyHarness& h, const Kind& kind) {
    h.setEnv("TERM", kind.term);
    h.setEnv("LC_ALL", kind.locale);
    h.start(QW_CONSOLE_DEMO);
    ASSERT_TRUE(h.waitForKeyRead()) << kind.term;
}

// What libvterm shows for a glyph sent as the DEC line-drawing set (double
// lines become single) or as its nearest ASCII.
char32_t decOrAscii(uint8_t b) {
    switch (b) {
        case 0xC9:
        case 0xDA:
            return U'┌';
        case 0xBB:
        case 0xBF:
            return U'┐';
        case 0xC8:
        case 0xC0:
            return U'└';
        case 0xBC:
        case 0xD9:
            return U'┘';
        case 0xCD:
        case 0xC4:
            return U'─';
        case 0xBA:
        case 0xB3:
            return U'│';
        case 0xB0:
        case 0xB1:
        case 0xB2:
            return U'▒';
        case 0x9C:
            return U'£';
        case 0x04:
            return U'◆';
        case 0x07:
        case 0xF9:
        case 0xFA:
            return U'·';
        default:
            return static_cast<unsigned char>(asciiGlyph(b));
    }
}

// Every colour as exactly as the terminal can show it, in the fewest bytes:
// where the entry can set the palette (ccc, initc, oc) the PC's is set and
// every colour goes out as one of the sixteen, and given back on the way out;
// elsewhere the 256-colour palette's nearest or the PC's own in 24-bit (black
// and white as the 256-colour entries that are exactly they).
TEST(TerminalKinds, ColoursByTheEntry) {
    const struct {
        Kind kind;
        const char* colorterm;
        ColorStyle colors;
        bool paletteSet;
        bool insideTmux = false;  // in a tmux pane: tmux's traces in the environment
    } cases[] = {
        {{"xterm", "C.UTF-8"}, "", ColorStyle::basic16, false},
        {{"xterm-256color", "C.UTF-8"}, "", ColorStyle::indexed256, true},
        {{"xterm-256color", "C.UTF-8"}, "truecolor", ColorStyle::direct24, true},
        {{"xterm-direct", "C.UTF-8"}, "", ColorStyle::direct24, true},
        {{"tmux-256color", "C.UTF-8"}, "", ColorStyle::indexed256, false},
        {{"tmux-256color", "C.UTF-8"}, "", ColorStyle::indexed256, true, true},
        {{"qw-no-such-terminal", "C.UTF-8"}, "", ColorStyle::basic16, false},
        // No locale named at all (as under a telnet daemon): UTF-8, as before.
        {{"xterm", ""}, "", ColorStyle::basic16, false},
    };
    const Frame want = demoFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.term) + " " + c.colorterm + (c.insideTmux ? " in tmux" : ""));
        PtyHarness h;
        h.setEnv("COLORTERM", c.colorterm);
        if (c.insideTmux) {
            h.setEnv("TMUX", "/tmp/tmux-0/default,1,0");
            h.setEnv("TERM_PROGRAM", "tmux");
            h.setEnv("TERM_PROGRAM_VERSION", "3.3a");
        }
        startAs(h, c.kind);
        EXPECT_EQ(frameMismatches(h.screen(), want, c.colors), "");
        const std::string painted = h.output();
        EXPECT_EQ(h.screen().paletteEntry(0) >= 0, c.paletteSet);
        if (c.paletteSet) {
            EXPECT_EQ(painted.find("38;5;"), std::string::npos) << "every colour one of the sixteen";
            EXPECT_EQ(h.cellAt(2, 8).fg.index, 3) << "the b of brown, in the entry set to the PC's brown";
            EXPECT_EQ(h.screen().paletteEntry(3), 0xAA5500);
        }
        if (c.colors == ColorStyle::direct24 && !c.paletteSet) {
            EXPECT_EQ(painted.find("38;2;0;0;0"), std::string::npos) << "black as 38;5;16";
        }
        h.sendKeys("q");
        ASSERT_TRUE(h.waitForExit());
        EXPECT_EQ(h.screen().paletteEntry(3), -1) << "the palette given back";
    }
    // Brown is brown on a 256-colour terminal that cannot be told: (175,95,0), not entry 3's olive.
    PtyHarness h;
    startAs(h, {"tmux-256color", "C.UTF-8"});
    EXPECT_EQ(h.cellAt(2, 8).fg.index, 130) << "the b of brown";
}

// GNU screen without defbce, the Linux console's older kin: an erase there
// shows the terminal's own background, so blanks go out as spaces.
TEST(TerminalKinds, NoBackColourEraseWritesSpaces) {
    PtyHarness h;
    startAs(h, {"screen", "C.UTF-8"});
    EXPECT_EQ(frameMismatches(h.screen(), demoFrame(), ColorStyle::basic16), "");
    const std::string& out = h.output();
    for (size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
        size_t end = at + 2;
        while (end < out.size() && out[end] >= 0x30 && out[end] <= 0x3F) ++end;
        const std::string sequence = out.substr(at, end + 1 - at);
        // ED only with the colours reset, ECH never.
        EXPECT_NE(out[end], 'X') << "erase in the current colours: " << sequence;
        if (out[end] == 'J') {
            const size_t sgr = out.rfind("m", at);
            ASSERT_NE(sgr, std::string::npos);
            EXPECT_EQ(out.substr(out.rfind("\x1b[", sgr), sgr + 1 - out.rfind("\x1b[", sgr)), "\x1b[0m")
                << sequence;
        }
    }
}

// Under LANG=C, say, no UTF-8 reaches the terminal (some of its bytes are C1
// controls there, which xterm answers): box lines come from the DEC set, the
// rest is ASCII, and a line before the screen says how to get the exact one.
TEST(TerminalKinds, NotUtf8GetsSevenBitsAndIsTold) {
    // The note stays on the shell's screen, or where the terminal has no
    // alternate screen (vt100), follows the last screen.
    const struct {
        Kind kind;
        int noteRow;
    } cases[] = {{{"xterm", "C"}, 1}, {{"xterm", "POSIX"}, 1}, {{"vt100", "C"}, 23}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.term) + " " + c.kind.locale);
        PtyHarness h;
        startAs(h, c.kind);
        EXPECT_EQ(frameMismatches(h.screen(), demoFrame(), ColorStyle::basic16, decOrAscii), "");
        for (unsigned char b : h.output()) {
            ASSERT_LT(b, 0x80);
            // SO and SI are vt100's own switch to its line-drawing set.
            const bool shift = std::string(c.kind.term) == "vt100" && (b == 0x0E || b == 0x0F);
            if (b < 0x20 && !shift) {
                EXPECT_TRUE(b == 0x1B || b == '\r' || b == '\n' || b == '\a') << int(b);
            }
        }
        h.sendKeys("q");
        ASSERT_TRUE(h.waitForExit());
        EXPECT_EQ(h.rowText(c.noteRow).rfind("quillwire: this terminal is not UTF-8", 0), 0u)
            << h.rowText(c.noteRow);
    }
}

// An ANSI-BBS terminal shows the PC's own bytes; it has no alternate screen,
// so the last screen stays and the shell's prompt goes under the canvas.
TEST(TerminalKinds, PcTerminalGetsThePcBytes) {
    PtyHarness h;
    startAs(h, {"ansi", "C.UTF-8"});
    EXPECT_NE(h.output().find("\xC9\xCD\xCD\xCD Console demo \xCD\xCD\xCD\xBB"), std::string::npos);
    EXPECT_EQ(h.output().find("\x1b[?1049h"), std::string::npos);
    h.sendKeys("q");
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.screen().cursorRow(), 24);
    EXPECT_EQ(h.screen().cursorCol(), 0);
    EXPECT_EQ(h.rowText(25), "");
}

// A terminal is asked who it is: until one of its own answers, no glyph of
// several bytes is repeated; after, a run of them is one glyph and REP. tmux
// or GNU screen called xterm (reached over ssh, without their traces) answer
// as themselves, and the screen is painted afresh at once for what they do:
// in the 256-colour palette's nearest (the palette may not have been set),
// and for GNU screen without repeats or erases.
TEST(TerminalKinds, WhatTheTerminalSaysItIsDecidesRepeatsAndErases) {
    const std::string run = "\u2550\x1b[2b";  // the demo's title bar: three double lines
    const struct {
        const char* answer;
        bool repeated, paintedAfresh;
    } cases[] = {
        {"\x1b[>41;372;0c", true, false},    // xterm
        {"\x1b[>84;0;0c", false, true},      // tmux
        {"\x1b[>83;40900;0c", false, true},  // GNU screen
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.answer ? c.answer + 1 : "no answer");
        PtyHarness h;
        startAs(h, {"xterm-256color", "C.UTF-8"});
        EXPECT_NE(h.output().find("\x1b[>c"), std::string::npos) << "asked";
        EXPECT_EQ(h.output().find(run), std::string::npos) << "not before the answer";
        size_t before = h.output().size();
        if (*c.answer) {
            h.sendKeys(c.answer);
            ASSERT_TRUE(h.waitForKeyRead());
        }
        const std::string answered = h.output().substr(before);
        EXPECT_EQ(answered.find("\x1b[2J") != std::string::npos, c.paintedAfresh) << "painted afresh at once";
        if (std::string(c.answer).find(">83;") != std::string::npos) {
            EXPECT_FALSE(std::regex_search(answered, std::regex("\x1b\\[[0-9]*[bXK]"))) << "a repeat or an erase";
        }
        before = h.output().size();
        h.resize(26, 80);  // painted afresh
        ASSERT_TRUE(h.waitForKeyRead());
        const ColorStyle colors = c.paintedAfresh ? ColorStyle::indexed256 : ColorStyle::basic16;
        EXPECT_EQ(frameMismatches(h.screen(), demoFrame(), colors), "");
        EXPECT_EQ(h.output().find(run, before) != std::string::npos, c.repeated);
        h.sendKeys("q");
        ASSERT_TRUE(h.waitForExit());
    }
}

// An answer to who the terminal is that is still on its way as the reader
// quits is waited for and dropped, not left for the shell as if typed.
TEST(TerminalKinds, AnAnswerOnItsWayIsNotLeftForTheShell) {
    PtyHarness h;
    startAs(h, {"xterm-256color", "C.UTF-8"});
    h.sendKeys("q");
    bool waits = false;
    for (int tries = 0; tries < 20000 && !waits && h.running(); ++tries) {
        waits = blockedInBriefWait(h.pid());
        if (!waits) ::usleep(10);  // polling the process's state, not waiting on time
    }
    ASSERT_TRUE(waits) << "waits for the answer on the way out";
    h.sendKeys("\x1b[>41;372;0c");
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.inputLeft(), "");
}

// A terminal that answers the keyboard query gets its unambiguous keys asked
// for, so that ESC comes as CSI 27 u and needs no wait; they are given back on
// the way out, a signal's too. One that does not answer is never asked.
TEST(TerminalKinds, KeyboardEnhancementWhereTheTerminalAnswers) {
    const std::string query = "\x1b[?u", push = "\x1b[>1u", pop = "\x1b[<u";
    for (const bool quitBySignal : {false, true}) {
        SCOPED_TRACE(quitBySignal ? "ended by SIGTERM" : "quit");
        PtyHarness h;
        startAs(h, {"xterm-256color", "C.UTF-8"});
        EXPECT_NE(h.output().find(query), std::string::npos);
        EXPECT_EQ(h.output().find(push), std::string::npos);
        h.sendKeys("\x1b[?0u");  // the answer: the enhancement is there, none of it on
        ASSERT_TRUE(h.waitForKeyRead());
        EXPECT_NE(h.output().find(push), std::string::npos);
        h.sendKeys("k");
        ASSERT_TRUE(h.waitForKeyRead());
        h.sendKeys("\x1b[27u");
        ASSERT_TRUE(h.waitForKeyRead());
        EXPECT_EQ(h.rowText(24), "key: 1B");
        const size_t before = h.output().size();
        if (quitBySignal)
            h.sendSignal(SIGTERM);
        else
            h.sendKeys("q");
        ASSERT_TRUE(h.waitForExit());
        const std::string exit = h.output().substr(before);
        EXPECT_NE(exit.find(pop), std::string::npos);
        EXPECT_LT(exit.find(pop), exit.find("\x1b[?1049l")) << "popped before the screen is given back";
    }
    // No answer: nothing pushed, nothing popped.
    PtyHarness h;
    startAs(h, {"xterm-256color", "C.UTF-8"});
    h.sendKeys("q");
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.output().find(push), std::string::npos);
    EXPECT_EQ(h.output().find(pop), std::string::npos);
    // Not asked of a PC's ANSI terminal.
    PtyHarness pc;
    startAs(pc, {"ansi", "C.UTF-8"});
    EXPECT_EQ(pc.output().find(query), std::string::npos);
}

// Keys that only a terminal's own entry declares: cons25's F1, F2, PgUp, PgDn.
TEST(TerminalKinds, KeysTheEntryDeclares) {
    const struct {
        const char* bytes;
        const char* shown;
    } keys[] = {{"\x1b[M", "key: 00 3B"},
                {"\x1b[N", "key: 00 3C"},
                {"\x1b[I", "key: 00 49"},
                {"\x1b[G", "key: 00 51"}};
    PtyHarness h;
    startAs(h, {"cons25", "C.UTF-8"});
    for (const auto& k : keys) {
        h.sendKeys("k");
        ASSERT_TRUE(h.waitForKeyRead());
        h.sendKeys(k.bytes);
        ASSERT_TRUE(h.waitForKeyRead());
        EXPECT_EQ(h.rowText(24), k.shown) << k.shown;
    }
}

}  // namespace
