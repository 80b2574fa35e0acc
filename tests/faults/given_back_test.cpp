// The real program on a pseudo-terminal that plays a terminal's state beside
// its screen (tests/support/terminal_peer.h): the user's own palette and the
// modes it changes come back exactly on every way out and during a stop;
// Ctrl-Z suspends a reader at a terminal of their own; and what the terminal
// or the command line cannot do is said, not shown.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_files.h"
#include "tests/support/terminal_peer.h"

namespace {

using std::string;

// A theme of the user's own: no colour is xterm's or the PC's.
uint32_t usersColour(int n) {
    return 0x0a0b0c + 0x0f0e0d * static_cast<uint32_t>(n);
}

void setTheme(TerminalPeer& peer) {
    for (int n = 0; n < 16; ++n) peer.setColour(n, usersColour(n));
}

string paletteMismatches(const TerminalPeer& peer, uint32_t (*want)(int)) {
    string out;
    char line[64];
    for (int n = 0; n < 16; ++n)
        if (peer.colour(n) != want(n)) {
            std::snprintf(line, sizeof line, "colour %d is %06x, not %06x\n", n, peer.colour(n), want(n));
            out += line;
        }
    return out;
}

// How the reader is left: the keys, or the signal, and what more it takes.
enum class WayOut { instantQuit, quit, terminate, stop };

const char* nameOf(WayOut w) {
    switch (w) {
        case WayOut::instantQuit:
            return "I";
        case WayOut::quit:
            return "q";
        case WayOut::terminate:
            return "SIGTERM";
        case WayOut::stop:
            return "SIGTSTP";
    }
    return "";
}

// Leaves the reader (started with /0 and waiting on PageOne); true once it
// has ended, or stopped for WayOut::stop.
bool leave(PtyHarness& h, WayOut way) {
    switch (way) {
        case WayOut::instantQuit:
            h.sendKeys("I");
            return h.waitForExit();
        case WayOut::quit:
            h.sendKeys("q");
            if (!h.waitForKeyRead()) return false;  // the farewell screen
            h.sendKeys("x");
            return h.waitForExit();
        case WayOut::terminate:
            h.sendSignal(SIGTERM);
            return h.waitForExit();
        case WayOut::stop:
            h.sendSignal(SIGTSTP);
            return h.waitForStop();
    }
    return false;
}

constexpr uint32_t PC_BROWN = 0xaa5500;

// The user's palette is back after every way out and while stopped, for
// xterm, and for st, which ignores a bare OSC 104; where the terminal does
// not tell its palette, each colour is reset by name to the configured one.
TEST(GivenBack, TheUsersOwnPaletteOnEveryWayOut) {
    const struct {
        const char* term;
        PeerKind kind;
        uint32_t (*after)(int);
    } terminals[] = {
        {"xterm-256color", PeerKind::xterm(), usersColour},
        {"st-256color", PeerKind::st(), usersColour},
        {"st-256color",
         [] {
             PeerKind silent = PeerKind::st();
             silent.answersPalette = false;
             return silent;
         }(),
         TerminalPeer::configured},
    };
    for (const auto& t : terminals) {
        for (WayOut way : {WayOut::instantQuit, WayOut::quit, WayOut::terminate, WayOut::stop}) {
            SCOPED_TRACE(string(t.kind.name) + (t.kind.answersPalette ? "" : " telling nothing") + ", " +
                         nameOf(way));
            TerminalPeer peer(t.kind);
            setTheme(peer);
            PtyHarness h;
            h.setEnv("TERM", t.term);
            h.attachPeer(&peer);
            const string before = h.terminalModes();
            h.start(QW_QUILLWIRE, {"/0"});
            ASSERT_TRUE(h.waitForKeyRead());
            ASSERT_EQ(peer.colour(3), PC_BROWN) << "the PC's palette while reading";
            ASSERT_TRUE(leave(h, way));
            EXPECT_EQ(paletteMismatches(peer, t.after), "");
            EXPECT_EQ(h.terminalModes(), before);
            if (way != WayOut::stop) continue;
            h.sendSignal(SIGCONT);
            ASSERT_TRUE(h.waitForKeyRead());
            EXPECT_EQ(peer.colour(3), PC_BROWN) << "taken again";
            ASSERT_TRUE(leave(h, WayOut::instantQuit));
            EXPECT_EQ(paletteMismatches(peer, t.after), "") << "after a stop and continue";
        }
    }
}

// Answers that come late, after a signal that ends the reader, are still
// waited for (briefly) and taken: the palette is the user's, and nothing is
// left for the shell to read as typed.
TEST(GivenBack, AnswersThatComeAfterTheEndingSignalAreTaken) {
    TerminalPeer peer(PeerKind::xterm());
    setTheme(peer);
    PtyHarness h;
    h.setEnv("TERM", "xterm-256color");
    h.attachPeer(&peer);
    h.holdAnswers();
    h.start(QW_QUILLWIRE, {"/0"});
    ASSERT_TRUE(h.waitForKeyRead());
    h.sendSignal(SIGTERM);
    h.releaseAnswers();
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.exitStatus(), 128 + SIGTERM);
    EXPECT_EQ(paletteMismatches(peer, usersColour), "");
    EXPECT_EQ(h.inputLeft(), "");
}

// A terminal that cannot save modes (VTE: its DA2 answer, no XTSAVE) gets
// the modes the reader changes back as it answered for them, whichever way
// they stood.
TEST(GivenBack, ModesATerminalCannotSaveEndAsTheyWereFound) {
    const struct {
        bool altSendsEsc, autowrap, cursorShown;
    } found[] = {{true, false, false}, {false, true, true}, {true, true, false}};
    for (const auto& f : found) {
        for (WayOut way : {WayOut::instantQuit, WayOut::terminate, WayOut::stop}) {
            SCOPED_TRACE(string("1036 ") + (f.altSendsEsc ? "set" : "reset") + ", 7 " +
                         (f.autowrap ? "set" : "reset") + ", 25 " + (f.cursorShown ? "set" : "reset") + ", " +
                         nameOf(way));
            TerminalPeer peer(PeerKind::vte());
            peer.setMode(1036, f.altSendsEsc);
            peer.setMode(7, f.autowrap);
            peer.setMode(25, f.cursorShown);
            PtyHarness h;
            h.setEnv("TERM", "xterm-256color");
            h.attachPeer(&peer);
            h.start(QW_QUILLWIRE, {"/0"});
            ASSERT_TRUE(h.waitForKeyRead());
            ASSERT_TRUE(peer.mode(1036) && !peer.mode(7)) << "the reader's modes while reading";
            ASSERT_TRUE(leave(h, way));
            EXPECT_EQ(peer.mode(1036), f.altSendsEsc);
            EXPECT_EQ(peer.mode(7), f.autowrap);
            EXPECT_EQ(peer.mode(25), f.cursorShown);
            if (way == WayOut::stop) h.sendSignal(SIGKILL);
        }
    }
}

// Ctrl-Z stops a reader at a terminal of their own as it stops any program
// there, the terminal (modes, palette) given back first; continued, the
// screen is painted again. Ctrl-C and Ctrl-\ are keys that do nothing.
TEST(CtrlZ, SuspendsAReaderAtATerminalOfTheirOwn) {
    TerminalPeer peer(PeerKind::xterm());
    setTheme(peer);
    PtyHarness h;
    h.setEnv("TERM", "xterm-256color");
    h.attachPeer(&peer);
    const string before = h.terminalModes();
    h.start(QW_QUILLWIRE, {"/0"});
    ASSERT_TRUE(h.waitForKeyRead());
    const string pageOne = h.rowText(10);
    ASSERT_FALSE(pageOne.empty());
    h.sendKeys("\x03\x1c");
    ASSERT_TRUE(h.waitForKeyRead()) << "Ctrl-C and Ctrl-\\ end nothing";
    EXPECT_EQ(h.rowText(10), pageOne);
    h.sendKeys("\x1a");
    ASSERT_TRUE(h.waitForStop()) << "Ctrl-Z";
    EXPECT_EQ(h.terminalModes(), before);
    EXPECT_EQ(paletteMismatches(peer, usersColour), "");
    EXPECT_FALSE(peer.mode(1036));
    h.screen().write("\x1b[0m\x1b[2Jthe shell was here");
    h.sendSignal(SIGCONT);
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_EQ(h.rowText(10), pageOne) << "painted again";
    EXPECT_NE(h.terminalModes(), before);
    h.sendKeys("I");
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.exitStatus(), 0);
}

// A shell line run on the terminal: the program is "$0", a scratch file "$1".
int runLine(PtyHarness& h, const string& line, const string& file) {
    h.start("/bin/sh", {"-c", line, QW_QUILLWIRE, file});
    if (!h.waitForExit()) return -1;
    return h.exitStatus();
}

// What cannot work is said on stderr with status 2, before anything is
// shown: a terminal that cannot move its cursor, an option nobody knows.
// --help is the usage, status 0; arguments without two dashes stay ignored.
TEST(Refusals, ATerminalWithoutCursorMovesAndUnknownOptions) {
    ScratchDir dir;
    const string file = dir.file("said");
    {
        SCOPED_TRACE("TERM=dumb");
        PtyHarness h;
        h.setEnv("TERM", "dumb");
        const string before = h.terminalModes();
        EXPECT_EQ(runLine(h, "exec \"$0\" /0 2>\"$1\"", file), 2);
        EXPECT_NE(readFile(file).find("TERM=dumb"), string::npos) << readFile(file);
        EXPECT_EQ(h.output(), "") << "nothing shown";
        EXPECT_EQ(h.terminalModes(), before);
    }
    {
        SCOPED_TRACE("--sav-dir");
        PtyHarness h;
        EXPECT_EQ(runLine(h, "exec \"$0\" --sav-dir /srv/board 2>\"$1\"", file), 2);
        EXPECT_EQ(readFile(file).rfind("quillwire: unknown option --sav-dir\nusage: quillwire", 0), 0u)
            << readFile(file);
        EXPECT_EQ(h.output(), "");
    }
    {
        SCOPED_TRACE("--help");
        PtyHarness h;
        EXPECT_EQ(runLine(h, "exec \"$0\" --help >\"$1\"", file), 0);
        EXPECT_EQ(readFile(file).rfind("usage: quillwire", 0), 0u) << readFile(file);
        EXPECT_NE(readFile(file).find("--save-dir DIR"), string::npos);
    }
    {
        SCOPED_TRACE("/0 extra");
        PtyHarness h;
        EXPECT_EQ(runLine(h, "\"$0\" /0 </dev/null >\"$1\".a && \"$0\" /0 extra </dev/null >\"$1\".b", file),
                  0);
        EXPECT_FALSE(readFile(file + ".a").empty());
        EXPECT_EQ(readFile(file + ".b"), readFile(file + ".a"));
    }
}

// Keys that never end and ask for nothing to be written (zero bytes are
// extended keys nobody acts on) still end the reader once its output is gone.
TEST(Refusals, AReaderWhoseOutputIsGoneEnds) {
    PtyHarness h;
    h.start("/bin/sh", {"-c", "\"$0\" /0 </dev/zero | head -c 10 >/dev/null", QW_QUILLWIRE});
    ASSERT_TRUE(h.waitForExit()) << "still running with nobody reading its screen";
    EXPECT_EQ(h.exitStatus(), 0);
}

}  // namespace
