// Runs a program on a pseudo-terminal whose far end is an independent terminal
// emulator (libvterm), so a test can type keys and read the screen as a person
// would. Synchronisation is with the program itself: waitForKeyRead returns
// once the program is blocked reading a key again (Linux's /proc shows the
// blocking read or poll and counts a new voluntary context switch) and all it
// wrote is on the emulator's screen. Nothing sleeps.
//
//   PtyHarness h;                 // an 80x25 terminal
//   h.start(QW_QUILLWIRE, {"/0"});
//   ASSERT_TRUE(h.waitForKeyRead());
//   h.sendKeys("\x1bOP");         // F1 as xterm sends it
//   ASSERT_TRUE(h.waitForKeyRead());
//   EXPECT_EQ(h.rowText(4), "...");
//   h.sendKeys("q");
//   ASSERT_TRUE(h.waitForExit());
//   EXPECT_EQ(h.exitStatus(), 0);
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/vt_screen.h"

class TerminalPeer;

class PtyHarness {
public:
    // Opens the terminal (rows x cols); start runs a program on it.
    explicit PtyHarness(int rows = 25, int cols = 80);
    ~PtyHarness();  // a program still running is killed
    PtyHarness(const PtyHarness&) = delete;
    PtyHarness& operator=(const PtyHarness&) = delete;

    // Environment for the program: TERM is xterm (sixteen colours, back-colour
    // erase, the alternate screen), the locale C.UTF-8 (LC_ALL; LANG and the
    // other LC_ unset), COLORTERM unset, unless set here before start.
    void setEnv(const std::string& name, const std::string& value);

    // Starts the program on the terminal (stdin and stdout; stderr stays the
    // test's) in the foreground, under a session leader as a shell would run
    // it, so stop signals and hang-ups behave as on a real terminal.
    void start(const std::string& program, const std::vector<std::string>& args = {});

    // A terminal's state beside the screen, which answers what the program
    // asks of it (its palette, its modes); set before start, outlives it.
    void attachPeer(TerminalPeer* peer) { peer_ = peer; }
    // The peer's answers kept back until released, as from a terminal far
    // away that answers late.
    void holdAnswers() { holding_ = true; }
    void releaseAnswers();

    // Types bytes as the terminal would send them for keys.
    void sendKeys(std::string_view bytes);

    // Waits until the program blocks on its key read again after the last
    // sendKeys/resize/signal (or after start), with its output all shown.
    // False if it ended first or the time ran out.
    bool waitForKeyRead(int timeoutMs = 20000);

    // Waits until the screen satisfies ready (judged after each piece of
    // output), for programs whose key read cannot be seen, such as one
    // running inside another terminal. False if the time ran out first.
    bool waitForScreen(const std::function<bool(const VtScreen&)>& ready, int timeoutMs = 20000);

    // The screen: rows and columns from 1, as the program counts them.
    VtCell cellAt(int row, int col) const { return screen_.cell(row - 1, col - 1); }
    std::string rowText(int row) const { return screen_.rowText(row - 1); }
    const VtScreen& screen() const { return screen_; }
    VtScreen& screen() { return screen_; }

    // Every byte the program has written to the terminal so far.
    const std::string& output() const { return output_; }

    // Suspends and resumes the terminal's output (as ^S and ^Q would): the
    // program's writes then block, as on a terminal that reads nothing.
    void suspendOutput();
    void resumeOutput();

    // Resizes the terminal; the program gets SIGWINCH.
    void resize(int rows, int cols);
    void sendSignal(int sig);
    // Closes the terminal's far end: the program's terminal hangs up.
    void closeTerminal();

    // The terminal's modes as `stty -g` would print them.
    std::string terminalModes() const;
    // What was typed and the program left unread: what the shell after it
    // would read as typed.
    std::string inputLeft();

    // Waits for the program to end (or stop, for waitForStop).
    bool waitForExit(int timeoutMs = 20000);
    bool waitForStop(int timeoutMs = 20000);
    bool running() const { return pid_ > 0 && !ended_; }
    int exitCode() const;    // -1 unless it exited normally
    int killedBy() const;    // the signal that ended it, 0 if none
    int exitStatus() const;  // as a shell shows it: the exit code, or 128 + the signal
    pid_t pid() const { return pid_; }

private:
    void drain();
    void answer(std::string_view bytes);
    bool blockedOnKeyRead() const;
    long voluntarySwitches() const;
    bool reap(bool block);
    void markAction();

    VtScreen screen_;
    std::string output_;
    int rows_, cols_;
    int master_ = -1;
    std::string slaveName_;
    int slave_ = -1;    // kept open here to read the modes and the input queue
    pid_t pid_ = -1;    // the program
    pid_t shell_ = -1;  // the session leader that runs it
    int statusPipe_ = -1;
    bool ended_ = false;
    bool stopped_ = false;
    int status_ = 0;
    long baseline_ = -1;  // voluntary switches before the last action
    std::vector<std::pair<std::string, std::string>> env_;
    TerminalPeer* peer_ = nullptr;
    bool holding_ = false;
    std::string held_;
};
