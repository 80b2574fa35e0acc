// The real program inside real terminal emulators, GNU screen and tmux, whose
// screens an independent emulator (libvterm) then shows as a person would see
// them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen/screen_model.h"
#include "issue/catalogue.h"
#include "tests/support/process_state.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_files.h"
#include "tests/support/screen_frame.h"

namespace {

using std::string;

// GNU screen without defbce: an erase shows the terminal's own background,
// which on PageOne was a white sky and striped boxes.
TEST(RealTerminals, GnuScreenWithoutBackColourEraseShowsEveryColour) {
    ScratchDir dir;
    ::chmod(dir.path().c_str(), 0700);
    writeFile(dir.file("screenrc"), "startup_message off\ndefbce off\n");
    PtyHarness h;
    h.setEnv("SCREENDIR", dir.path());
    h.start("/usr/bin/screen", {"-c", dir.file("screenrc"), "-S", "qw", QW_QUILLWIRE, "/0"});
    const Frame want = frameOf(pageOneScreen);
    const bool shown =
        h.waitForScreen([&](const VtScreen& vt) { return frameMismatches(vt, want, false).empty(); }, 10000);
    EXPECT_TRUE(shown) << frameMismatches(h.screen(), want, false, 20);
    h.sendKeys("I");
    ASSERT_TRUE(h.waitForExit());
}

// GNU screen set up to call itself xterm-256color, as it often is: the entry
// says REP, back-colour erase and a palette that can be set, and screen does
// none of these, so the reader goes by screen's own traces (STY), not TERM.
TEST(RealTerminals, GnuScreenCalledXtermShowsEveryCellAsItIs) {
    ScratchDir dir;
    ::chmod(dir.path().c_str(), 0700);
    writeFile(dir.file("screenrc"), "startup_message off\nterm xterm-256color\n");
    PtyHarness h;
    h.setEnv("TERM", "xterm-256color");
    h.setEnv("SCREENDIR", dir.path());
    h.start("/usr/bin/screen", {"-c", dir.file("screenrc"), "-S", "qw", QW_QUILLWIRE, "/0"});
    const Frame want = frameOf(pageOneScreen);
    const bool shown = h.waitForScreen(
        [&](const VtScreen& vt) { return frameMismatches(vt, want, ColorStyle::indexed256).empty(); }, 10000);
    EXPECT_TRUE(shown) << frameMismatches(h.screen(), want, ColorStyle::indexed256, cp437ToUnicode, 20);
    h.sendKeys("I");
    ASSERT_TRUE(h.waitForExit());
}

// Waits until the program in the session's one pane blocks reading a key.
bool readerInPaneWaitsForAKey(const string& socket) {
    const string ask = "tmux -S '" + socket + "' display-message -p '#{pane_pid}'";
    for (int tries = 0; tries < 2000; ++tries) {
        pid_t pid = 0;
        if (FILE* p = ::popen(ask.c_str(), "r")) {
            if (std::fscanf(p, "%d", &pid) != 1) pid = 0;
            ::pclose(p);
        }
        if (pid > 0 && blockedOnKeyRead(pid)) return true;
        ::usleep(10000);  // polling another process's state, not waiting on time
    }
    return false;
}

// The reader in tmux with this configuration, seen through a tmux client on
// the emulator (an xterm-256color), until it shows PageOne as a 256-colour
// terminal does; returns tmux's socket.
string startInTmux(PtyHarness& h, const ScratchDir& dir, const string& conf) {
    writeFile(dir.file("tmux.conf"), "set -g status off\n" + conf);
    const string socket = dir.file("socket");
    h.setEnv("TERM", "xterm-256color");
    h.start("/usr/bin/tmux", {"-S", socket, "-f", dir.file("tmux.conf"), "new-session", QW_QUILLWIRE, "/0"});
    const Frame want = frameOf(pageOneScreen);
    const bool shown = h.waitForScreen(
        [&](const VtScreen& vt) { return frameMismatches(vt, want, ColorStyle::indexed256).empty(); }, 10000);
    EXPECT_TRUE(shown) << frameMismatches(h.screen(), want, ColorStyle::indexed256, cp437ToUnicode, 20);
    return socket;
}

void endTmux(PtyHarness& h, const string& socket) {
    const string kill = "tmux -S '" + socket + "' kill-server 2>/dev/null";
    EXPECT_EQ(std::system(kill.c_str()), 0);
    ASSERT_TRUE(h.waitForExit());
}

// tmux, as tmux-256color: the 256-colour palette's nearest entries, no
// back-colour erase, and the alternate screen left at the end so that the
// pane shows what it had.
TEST(RealTerminals, TmuxShowsThePcColoursAndGetsItsScreenBack) {
    ScratchDir dir;
    PtyHarness h;
    const string socket =
        startInTmux(h, dir, "set -g default-terminal tmux-256color\nset -g remain-on-exit on\n");
    // The reader is tmux's child, not ours: I is typed once it waits for a key,
    // not while it may still discard what was typed ahead.
    ASSERT_TRUE(readerInPaneWaitsForAKey(socket));
    h.sendKeys("I");
    // The pane's own screen back: every row as blank as before the reader.
    // (The exit status is the pseudo-terminal tests' business: on a busy
    // machine tmux may note the pane dead without ever showing a status.)
    const bool given = h.waitForScreen(
        [](const VtScreen& vt) {
            for (int r = 0; r < 24; ++r)
                if (!vt.rowText(r).empty()) return false;
            return true;
        },
        20000);
    EXPECT_TRUE(given) << h.rowText(1) << "\n" << h.rowText(25);
    endTmux(h, socket);
}

// tmux set up, as it often is, to call itself xterm-256color: the entry says
// REP, and tmux repeats only ASCII, so box lines must never be sent as one
// glyph and a repeat.
TEST(RealTerminals, TmuxCalledXtermShowsEveryBoxLine) {
    ScratchDir dir;
    PtyHarness h;
    endTmux(h, startInTmux(h, dir, "set -g default-terminal xterm-256color\n"));
}

}  // namespace

namespace {

// tmux as tmux-256color erases in the current background (its entry leaves
// bce out): every picture of the ads, with their coloured skies and boxes,
// and a section menu shows every cell's colour when blanks are erased.
TEST(RealTerminals, TmuxErasesInTheCurrentBackground) {
    ScratchDir dir;
    PtyHarness h;
    const string socket = startInTmux(h, dir, "set -g default-terminal tmux-256color\n");
    auto shows = [&](const char* screen, const string& what) {
        const Frame want = frameOf(screen);
        const bool shown = h.waitForScreen(
            [&](const VtScreen& vt) { return frameMismatches(vt, want, ColorStyle::indexed256).empty(); }, 10000);
        EXPECT_TRUE(shown) << what << "\n"
                           << frameMismatches(h.screen(), want, ColorStyle::indexed256, cp437ToUnicode, 20);
    };
    ASSERT_TRUE(readerInPaneWaitsForAKey(socket));
    h.sendKeys("B");
    shows(sectionAds.menu, "the ads' menu");
    for (int i = 0; i < sectionAds.itemCount; ++i) {
        const SectionItem& item = sectionAds.items[i];
        if (item.kind != ItemKind::screen) continue;
        ASSERT_TRUE(readerInPaneWaitsForAKey(socket));
        h.sendKeys(string(1, item.letter));
        shows(item.screen, string("ad ") + item.letter);
        ASSERT_TRUE(readerInPaneWaitsForAKey(socket));
        h.sendKeys("x");
        shows(sectionAds.menu, "the ads' menu again");
    }
    endTmux(h, socket);
}

}  // namespace
