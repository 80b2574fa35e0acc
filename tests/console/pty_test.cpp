// The console on a real pseudo-terminal, judged by an independent emulator:
// the demo program's screen, its pop-up, its keys, and the terminal given back
// on every way out.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "tests/console/demo/demo_program.h"
#include "tests/support/pty_harness.h"

namespace {

// What the demo shows at each of its key reads, from the memory console.
std::vector<Frame> demoFrames(std::vector<std::string> keys) {
    std::vector<Frame> frames;
    openMemoryConsole(std::move(keys), false);
    setKeyReadHook([&](int) { frames.push_back(consoleModel().frame()); });
    runDemo();
    setKeyReadHook(nullptr);
    return frames;
}

class DemoOnPty : public ::testing::Test {
protected:
    void startDemo(bool direct24 = false) {
        if (direct24) h.setEnv("COLORTERM", "truecolor");
        // Read before the start, since the running program changes them; later checks compare with
        // this.
        modesBefore = h.terminalModes();
        h.start(QW_CONSOLE_DEMO);
        ASSERT_TRUE(h.waitForKeyRead()) << "the demo never waited for a key";
    }
    PtyHarness h;
    std::string modesBefore;
};

TEST_F(DemoOnPty, ShowsTheCp437ScreenInItsColours) {
    for (bool direct24 : {false, true}) {
        PtyHarness run;
        if (direct24) run.setEnv("COLORTERM", "truecolor");
        run.start(QW_CONSOLE_DEMO);
        ASSERT_TRUE(run.waitForKeyRead());
        EXPECT_EQ(frameMismatches(run.screen(), demoFrames({})[0], direct24), "") << "24-bit: " << direct24;
        EXPECT_EQ(run.rowText(1), "╔═══ Console demo ═══╗");
        EXPECT_EQ(run.rowText(3), "☺☻♥♦♣♠ ♫☼►◄ § ▲▼ ⌂ ░▒▓█ αßΓ ¢£¥");
    }
}

TEST_F(DemoOnPty, PopUpDrawsTheBoxAndClosingGivesBackEveryCell) {
    startDemo();
    const std::vector<Frame> want = demoFrames({"p", "x"});
    ASSERT_EQ(want.size(), 3u);
    h.sendKeys("p");
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_EQ(frameMismatches(h.screen(), want[1], false), "");
    EXPECT_EQ(h.rowText(8).substr(0, 20), std::string(20, ' '));
    EXPECT_EQ(h.cellAt(8, 21).ch, U'┌');
    EXPECT_EQ(h.cellAt(8, 21).bg.index, 4);   // blue, as ANSI counts it
    EXPECT_EQ(h.cellAt(8, 21).fg.index, 11);  // yellow
    h.sendKeys("x");
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_EQ(frameMismatches(h.screen(), want[2], false), "");
    // The comparison with want[2] shows that the terminal follows the model; this one shows that
    // the model itself lost nothing, since want[0] was taken before the box opened.
    Frame before = want[0];  // every cell as before the box; the cursor stays in the window
    before.cursorRow = want[2].cursorRow;
    before.cursorCol = want[2].cursorCol;
    EXPECT_EQ(frameMismatches(h.screen(), before, false), "");
}

struct KeyCase {
    const char* name;
    const char* bytes;
    const char* shown;
};

TEST_F(DemoOnPty, TerminalKeysArriveInDosForm) {
    startDemo();
    // An extended key is shown as 00 and its scan code. The 5 in ESC [6;5~ means Ctrl, yet the key
    // stays 00 51. C3 A9 is UTF-8 for e acute and comes out as its one CP437 byte, 82. Alt-2 is
    // split into two literals because \x1b2 would be read as a single hex escape.
    const KeyCase cases[] = {
        {"xterm F1", "\x1bOP", "key: 00 3B"},
        {"Linux console F1", "\x1b[[A", "key: 00 3B"},
        {"Alt-2 for F2",
         "\x1b"
         "2",
         "key: 00 3C"},
        {"VT220 End", "\x1b[4~", "key: 00 4F"},
        {"PgDn with Ctrl", "\x1b[6;5~", "key: 00 51"},
        {"lone ESC", "\x1b", "key: 1B"},
        {"Backspace", "\x7f", "key: 08"},
        {"e acute", "\xc3\xa9", "key: 82"},
        {"Ctrl-C is a key", "\x03", "key: 03"},
        {"Enter is CR", "\r", "key: 0D"},
    };
    for (const KeyCase& c : cases) {
        h.sendKeys("k");
        ASSERT_TRUE(h.waitForKeyRead());
        h.sendKeys(c.bytes);
        // Waiting here keeps the rounds apart: a lone ESC followed at once by the next k would
        // look like Alt-k.
        ASSERT_TRUE(h.waitForKeyRead()) << c.name;
        EXPECT_EQ(h.rowText(24), c.shown) << c.name;
    }
    // A key split across two writes, the second before the short wait ends.
    h.sendKeys("k");
    ASSERT_TRUE(h.waitForKeyRead());
    h.sendKeys("\x1b[2");
    h.sendKeys("4~");
    ASSERT_TRUE(h.waitForKeyRead());
    // The two parts join to ESC [24~, which is F12, scan code 86.
    EXPECT_EQ(h.rowText(24), "key: 00 86");
}

TEST_F(DemoOnPty, KeyWaitingSeesTypeAheadAndNeverBlocks) {
    startDemo();
    h.sendKeys("w");
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_EQ(h.rowText(23), "IDLE");
    // Both bytes go in one send, so that z is there when w asks; sent apart, w might be answered
    // first.
    h.sendKeys("wz");
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_EQ(h.rowText(23), "WAITING");
}

struct WayOut {
    const char* name;
    const char* keys;  // typed, or
    int signal;        // sent from elsewhere
    int status;        // as a shell shows it
};

// What the shell had on its screen before the program: a line and the
// cursor after it.
void showShellScreen(PtyHarness& h) {
    h.screen().write("\x1b[3;1Hshell$ ");
}

void expectShellScreenBack(const PtyHarness& h, const std::string& name) {
    EXPECT_EQ(h.rowText(3), "shell$") << name;
    for (int r : {1, 2, 4, 5, 12, 25}) EXPECT_EQ(h.rowText(r), "") << name << " row " << r;
    EXPECT_EQ(h.screen().cursorRow(), 2) << name;
    EXPECT_EQ(h.screen().cursorCol(), 7) << name;
    EXPECT_TRUE(h.screen().cursorVisible()) << name;
    EXPECT_EQ(h.screen().scrolledLines(), 0) << name;
}

TEST(DemoWaysOut, TheTerminalIsGivenBackExactly) {
    const WayOut ways[] = {
        {"q", "q", 0, 0},
        {"return from main", "\r", 0, 0},
        {"SIGHUP", "", SIGHUP, 0},
        {"SIGTERM", "", SIGTERM, 128 + SIGTERM},
        {"SIGINT", "", SIGINT, 128 + SIGINT},
        {"SIGQUIT", "", SIGQUIT, 128 + SIGQUIT},
        {"SIGABRT", "", SIGABRT, 128 + SIGABRT},
        {"SIGALRM", "", SIGALRM, 128 + SIGALRM},
        {"SIGUSR1", "", SIGUSR1, 128 + SIGUSR1},
        {"SIGUSR2", "", SIGUSR2, 128 + SIGUSR2},
        {"SIGPROF", "", SIGPROF, 128 + SIGPROF},
        {"SIGVTALRM", "", SIGVTALRM, 128 + SIGVTALRM},
        {"SIGXCPU", "", SIGXCPU, 128 + SIGXCPU},
        {"a real-time signal", "", SIGRTMIN + 2, 128 + SIGRTMIN + 2},
    };
    for (const WayOut& way : ways) {
        PtyHarness h;
        const std::string before = h.terminalModes();
        showShellScreen(h);
        h.start(QW_CONSOLE_DEMO);
        ASSERT_TRUE(h.waitForKeyRead()) << way.name;
        EXPECT_NE(h.terminalModes(), before) << way.name << ": not in raw mode";
        EXPECT_EQ(h.rowText(1), "╔═══ Console demo ═══╗") << way.name;
        if (way.signal)
            h.sendSignal(way.signal);
        else
            h.sendKeys(way.keys);
        ASSERT_TRUE(h.waitForExit()) << way.name;
        EXPECT_EQ(h.exitStatus(), way.status) << way.name;
        EXPECT_EQ(h.terminalModes(), before) << way.name;
        // The shell's screen as it was, the cursor where it was, and what
        // comes after it in the terminal's own colours, wrapping at the margin.
        expectShellScreenBack(h, way.name);
        h.screen().write("\x1b[5;80HZW");
        EXPECT_EQ(h.cellAt(5, 80).fg.kind, VtColor::standard) << way.name;
        EXPECT_EQ(h.cellAt(5, 80).bg.kind, VtColor::standard) << way.name;
        EXPECT_EQ(h.screen().cursorCol(), 1) << way.name;
        // Meta keys were asked for with an ESC before them and given back.
        EXPECT_NE(h.output().find("\x1b[?1036h"), std::string::npos) << way.name;
        EXPECT_NE(h.output().rfind("\x1b[?7;25;1036r"), std::string::npos) << way.name;
    }
}

// Started under nohup or with a trap that ignores them, signals stay ignored.
TEST(DemoWaysOut, SignalsIgnoredAtStartStayIgnored) {
    PtyHarness h;
    h.start("/bin/sh", {"-c", "trap '' HUP USR1 TERM; exec \"$0\"", QW_CONSOLE_DEMO});
    ASSERT_TRUE(h.waitForKeyRead());
    for (int sig : {SIGHUP, SIGUSR1, SIGTERM}) h.sendSignal(sig);
    h.sendKeys("q");
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.exitStatus(), 0);
}

// A terminal that reads nothing (its output suspended) leaves the program
// blocked writing; a signal still ends it, with the modes given back.
TEST(DemoWaysOut, ASignalEndsTheProgramBlockedWriting) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        PtyHarness h;
        const std::string before = h.terminalModes();
        h.start(QW_CONSOLE_DEMO);
        ASSERT_TRUE(h.waitForKeyRead());
        h.suspendOutput();
        // Each pop-up paints the box and each close paints the screen back:
        // more than the terminal holds.
        for (int i = 0; i < 200; ++i) h.sendKeys("pp");
        h.sendSignal(sig);
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(h.waitForExit(10000)) << strsignal(sig);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5)) << strsignal(sig);
        EXPECT_EQ(h.exitStatus(), sig == SIGHUP ? 0 : 128 + sig) << strsignal(sig);
        EXPECT_EQ(h.terminalModes(), before) << strsignal(sig);
        h.resumeOutput();
    }
}

TEST_F(DemoOnPty, ClosingTheTerminalEndsTheProgramWithinASecond) {
    startDemo();
    const auto t0 = std::chrono::steady_clock::now();
    h.closeTerminal();
    ASSERT_TRUE(h.waitForExit(1000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

TEST_F(DemoOnPty, StopGivesTheTerminalBackAndContinueTakesItAndRepaints) {
    startDemo();
    const Frame want = demoFrames({})[0];
    // SIGTSTP can be caught, unlike SIGSTOP, so the program gets its chance to restore the modes
    // before it stops.
    h.sendSignal(SIGTSTP);
    ASSERT_TRUE(h.waitForStop());
    EXPECT_EQ(h.terminalModes(), modesBefore);
    // With the old screen wiped, a paint of differences alone could not bring the frame back.
    h.screen().write("\x1b[0m\x1b[2Jthe shell was here");
    h.sendSignal(SIGCONT);
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_NE(h.terminalModes(), modesBefore);
    EXPECT_EQ(frameMismatches(h.screen(), want, false), "");
    // Quitting after a stop has to give back the first modes, not the raw ones taken up again on
    // continue.
    h.sendKeys("q");
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.terminalModes(), modesBefore);
}

TEST(DemoSmallTerminal, ShowsANoticeUntilTheCanvasFits) {
    PtyHarness h(20, 60);
    h.start(QW_CONSOLE_DEMO);
    ASSERT_TRUE(h.waitForKeyRead());
    std::string all;
    for (int r = 1; r <= 20; ++r) all += h.rowText(r) + "\n";
    EXPECT_NE(all.find("80x25"), std::string::npos) << all;
    EXPECT_NE(all.find("60x20"), std::string::npos) << all;
    const Frame want = demoFrames({})[0];
    h.resize(25, 80);
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_EQ(frameMismatches(h.screen(), want, false), "");
    h.screen().write("\x1b[2J");  // a resize repaints everything
    h.resize(30, 100);
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_EQ(frameMismatches(h.screen(), want, false), "");
}

// Stream mode for real: pipes on both sides.
TEST(DemoOnPipes, TheStreamIsTheBytesAsWrittenBeforeTheKeyRead) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // The child must not keep the write end of its own input, or closing the parent's copy
        // would never bring it end of file.
        close(in[1]);
        close(out[0]);
        execl(QW_CONSOLE_DEMO, QW_CONSOLE_DEMO, static_cast<char*>(nullptr));
        // _exit leaves without running the exit handlers or flushing the buffers copied from the
        // parent; 127 is what shells report for a command that is not found.
        _exit(127);
    }
    close(in[0]);
    // With a write end left open here, the last read loop would never see the end of the output.
    close(out[1]);
    std::string expected;
    // The console sends CR LF for each LF, so the expected text is longer than DEMO_SCREEN by one
    // byte a line.
    for (const char* p = DEMO_SCREEN; *p; ++p) {
        if (*p == '\n') expected += '\r';
        expected += *p;
    }
    // The screen arrives before any key is typed: the program is waiting.
    std::string got;
    char buf[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The byte count ends the loop in the good case, since the child then waits with its pipe
    // open. The poll gives up after 100 ms so that the deadline is looked at even when nothing
    // arrives.
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, expected);
    // Keys are DOS bytes already: 'k', then 0 0x3B, shown on row 24. Then the
    // end of input ends the program with status 0.
    ASSERT_EQ(write(in[1], "k\0\x3b", 3), 3);
    close(in[1]);
    got.clear();
    for (;;) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    // The output is drained to its end first, so the child cannot be stuck on a full pipe while
    // this waits.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got, "\x1b[24;1H\x1b[0mkey: 00 3B        ");
}

}  // namespace
