// The real program on a pseudo-terminal when things go wrong around it: the
// terminal hangs up, the input ends, signals arrive, the window is resized in
// bursts or is too small, and saves meet full devices, read-only and missing
// directories, existing files and long names. Judged by an independent
// terminal emulator and the terminal's modes as `stty -g` shows them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "screen/screen_model.h"
#include "issue/catalogue.h"
#include "tests/support/first_article.h"
#include "tests/support/pty_harness.h"
#include "tests/support/saved_article.h"
#include "tests/support/scratch_files.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;
using std::vector;

const string F1 = "\x1bOP", F2 = "\x1bOQ", ESC = "\x1b";

// What a PC shows after these texts are written to the stream, in order.
Frame frameOf(const vector<string>& writes) {
    ScreenModel model;
    for (const string& s : writes) model.feed(s.data(), s.size());
    return model.frame();
}
string screen(const char* s) {
    return string(s) + "\n";
}

// The article the tests open: the first, with its PageOne key, letter
// and section.
const ArticlePlace& theArticle() {
    static const ArticlePlace place = firstArticle();
    return place;
}

// The frame of the article after these pages, each with the navigator's
// prompt, entered from PageOne (the Screens before it each clear the screen).
Frame articleFrame(const vector<int>& pages = {0}) {
    const ArticlePlace& a = theArticle();
    vector<string> writes = {screen(pageOneScreen), screen(a.section->menu), "\x1b[2J"};
    for (int p : pages) {
        writes.push_back(screen(a.article->pages[p]));
        writes.push_back(navPromptText);
    }
    return frameOf(writes);
}

class Faults : public ::testing::Test {
protected:
    // Starts the program in bare mode at PageOne, in dir if given.
    void start(const string& dir = "", const string& program = QW_QUILLWIRE,
               const vector<string>& args = {"/0"}) {
        modes_ = h_.terminalModes();
        char here[4096];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        if (!dir.empty()) {
            ASSERT_EQ(::chdir(dir.c_str()), 0);
        }
        h_.start(program, args);
        if (!dir.empty()) {
            ASSERT_EQ(::chdir(here), 0);
        }
        ASSERT_TRUE(h_.waitForKeyRead());
    }
    void press(const string& keys) {
        h_.sendKeys(keys);
        ASSERT_TRUE(h_.waitForKeyRead()) << "after " << keys;
    }
    void openArticle() {
        press(string(1, theArticle().key));
        press(string(1, theArticle().letter));
        ASSERT_EQ(frameMismatches(h_.screen(), articleFrame(), false), "");
    }
    // Out of the article if in one, instant quit, status 0, and the terminal
    // as it was.
    void quitAndCheckTerminal(bool inArticle = false) {
        if (inArticle) press(ESC);
        h_.sendKeys("I");
        ASSERT_TRUE(h_.waitForExit());
        EXPECT_EQ(h_.exitCode(), 0);
        expectTerminalGivenBack();
    }
    void expectTerminalGivenBack() {
        EXPECT_EQ(h_.terminalModes(), modes_);
        EXPECT_TRUE(h_.screen().cursorVisible());
        // Attributes reset and autowrap on: what a shell writes next is in the
        // terminal's own colours and wraps at the margin.
        h_.screen().write("\x1b[25;80HZW");
        EXPECT_EQ(h_.cellAt(25, 80).fg.kind, VtColor::standard);
        EXPECT_EQ(h_.cellAt(25, 80).bg.kind, VtColor::standard);
        EXPECT_EQ(h_.screen().cursorCol(), 1);
    }
    PtyHarness h_;
    string modes_;
};

// Where a reader can be when something happens from outside.
struct Place {
    const char* name;
    vector<string> keys;  // from PageOne in bare mode, or
    bool normalMode;      // from the start in normal mode (keys after it)
};

vector<Place> places() {
    const string key(1, theArticle().key), article(1, theArticle().letter);
    return {
        {"PageOne", {}, false},
        {"an article page", {key, article, "D"}, false},
        {"the help pop-up", {"x", "x", key, article, F1}, true},
        {"the save dialog, half a name typed", {"x", "x", key, article, F2, "half"}, true},
        {"the closing sequence", {"x", "x", "Q"}, true},
        {"an intro Screen", {}, true},
    };
}

// Starts the program on h and takes it to the place, a key read at a time.
void goTo(PtyHarness& h, const Place& place) {
    h.start(QW_QUILLWIRE, place.normalMode ? vector<string>{} : vector<string>{"/0"});
    ASSERT_TRUE(h.waitForKeyRead());
    for (const string& k : place.keys) {
        h.sendKeys(k);
        ASSERT_TRUE(h.waitForKeyRead());
    }
}

TEST_F(Faults, SignalsEndTheProgramAndGiveTheTerminalBack) {
    for (int sig : {SIGTERM, SIGHUP}) {
        for (const Place& place : places()) {
            SCOPED_TRACE(string(strsignal(sig)) + " at " + place.name);
            PtyHarness h;
            const string before = h.terminalModes();
            ASSERT_NO_FATAL_FAILURE(goTo(h, place));
            h.sendSignal(sig);
            ASSERT_TRUE(h.waitForExit(1000));
            // SIGTERM ends it by the signal, as a shell expects of it; a
            // hang-up is an end of input.
            EXPECT_EQ(h.exitStatus(), sig == SIGHUP ? 0 : 128 + sig);
            EXPECT_EQ(h.terminalModes(), before);
            EXPECT_TRUE(h.screen().cursorVisible());
            // The shell's screen is back: no box of the reader's is left for
            // the prompt to land in.
            for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.rowText(r), "") << "row " << r;
            h.screen().write("Z");
            EXPECT_EQ(h.cellAt(h.screen().cursorRow() + 1, h.screen().cursorCol()).fg.kind,
                      VtColor::standard);
        }
    }
}

TEST_F(Faults, HangUpEndsTheProgramWithinASecond) {
    for (const Place& place : places()) {
        SCOPED_TRACE(place.name);
        PtyHarness h;
        ASSERT_NO_FATAL_FAILURE(goTo(h, place));
        const auto t0 = std::chrono::steady_clock::now();
        h.closeTerminal();
        // Gone, so it spends no time on a terminal nobody reads.
        ASSERT_TRUE(h.waitForExit(1000));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
        EXPECT_EQ(h.exitStatus(), 0);
    }
}

// Keys from a pipe, the screen on the terminal: when the pipe ends, the
// program ends with status 0 wherever it is and gives the terminal back.
TEST_F(Faults, EndOfInputEndsWithStatusZeroAndGivesTheTerminalBack) {
    const string article = string(1, theArticle().key) + theArticle().letter;
    const struct {
        const char* name;
        string keys;  // DOS key bytes, one at a time
    } cases[] = {{"PageOne", ""}, {"an article page", article + "D"}, {"a menu", "F"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const string fifo = dir.file("keys");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        PtyHarness h;
        const string before = h.terminalModes();
        h.start("/bin/sh", {"-c", "exec \"$0\" /0 <\"$1\"", QW_QUILLWIRE, fifo});
        const int keys = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(keys, 0);
        ASSERT_TRUE(h.waitForKeyRead());
        for (char k : c.keys) {
            h.sendKeys("");  // marks the moment; the key goes down the pipe
            ASSERT_EQ(::write(keys, &k, 1), 1);
            ASSERT_TRUE(h.waitForKeyRead());
        }
        if (c.keys.size() == 3) {
            EXPECT_EQ(frameMismatches(h.screen(), articleFrame({0, 1}), false), "");
        }
        ::close(keys);
        ASSERT_TRUE(h.waitForExit(1000));
        EXPECT_EQ(h.exitCode(), 0);
        EXPECT_EQ(h.terminalModes(), before);
        EXPECT_TRUE(h.screen().cursorVisible());
        ::unlink(fifo.c_str());
    }
}

TEST_F(Faults, ResizeBurstDuringAPageLeavesThePageWhole) {
    start();
    openArticle();
    const struct { int rows, cols; } sizes[] = {{30, 100}, {25, 80}, {24, 80}, {25, 79}, {50, 200}, {10, 20}};
    for (int i = 0; i < 60; ++i) {
        const auto& s = sizes[i % 6];
        h_.resize(s.rows, s.cols);
        h_.sendSignal(SIGWINCH);
    }
    h_.resize(25, 80);
    ASSERT_TRUE(h_.waitForKeyRead());
    EXPECT_EQ(frameMismatches(h_.screen(), articleFrame(), false), "");
    // And the reader carries on.
    press("D");
    EXPECT_EQ(frameMismatches(h_.screen(), articleFrame({0, 1}), false), "");
    quitAndCheckTerminal(true);
}

TEST_F(Faults, SmallTerminalShowsANoticeThenTheReaderWhenEnlarged) {
    PtyHarness small(20, 60);
    const string before = small.terminalModes();
    small.start(QW_QUILLWIRE, {"/0"});
    ASSERT_TRUE(small.waitForKeyRead());
    string shown;
    for (int r = 1; r <= 20; ++r) shown += small.rowText(r) + "\n";
    EXPECT_NE(shown.find("80x25"), string::npos) << shown;
    EXPECT_NE(shown.find("60x20"), string::npos) << shown;
    // Keys do nothing unseen while the canvas does not fit: not a menu
    // letter, not the instant quit, not an extended key whose scan code is a
    // letter (PgUp's is I).
    for (const char* key : {"W", "I", "q", "\x1b[5~"}) {
        small.sendKeys(key);
        ASSERT_TRUE(small.waitForKeyRead()) << key;
    }
    small.resize(25, 80);
    ASSERT_TRUE(small.waitForKeyRead());
    EXPECT_EQ(frameMismatches(small.screen(), frameOf({screen(pageOneScreen)}), false), "");
    small.sendKeys("W");
    ASSERT_TRUE(small.waitForKeyRead());
    EXPECT_EQ(frameMismatches(small.screen(), frameOf({screen(sectionWriters.menu)}), false), "");
    small.resize(24, 100);
    ASSERT_TRUE(small.waitForKeyRead());
    small.resize(40, 120);
    ASSERT_TRUE(small.waitForKeyRead());
    EXPECT_EQ(frameMismatches(small.screen(), frameOf({screen(sectionWriters.menu)}), false), "");
    small.sendKeys("I");
    ASSERT_TRUE(small.waitForExit());
    EXPECT_EQ(small.exitCode(), 0);
    EXPECT_EQ(small.terminalModes(), before);
}

// The save dialog's box on the emulator: a row's text inside the box,
// columns 13 to 54, trailing blanks dropped.
string boxRow(const PtyHarness& h, int row) {
    string text;
    for (int col = 13; col <= 54; ++col) text += utf8Of(h.cellAt(row, col).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

// F2 works in normal mode only: these start there and pass the intro Screens.
class SaveFaults : public Faults {
protected:
    void startNormal(const string& dir) {
        start(dir, QW_QUILLWIRE, {});
        press("x");
        press("x");
    }
    // The dialog from the article's first page; the name and Enter.
    void saveAs(const string& name) {
        press(F2);
        EXPECT_EQ(boxRow(h_, 8), "       Save this article as :");
        press(name + "\r");
    }
    // A failure said in the box; one key goes back to the section's menu.
    void expectFailure(const string& said) {
        EXPECT_EQ(boxRow(h_, 12).substr(0, 27), "  Sorry, Quillwire Magazine");
        EXPECT_EQ(boxRow(h_, 13).substr(0, said.size()), said);
        press("k");
        EXPECT_EQ(frameMismatches(h_.screen(), frameOf({screen(theArticle().section->menu)}), false), "");
    }
    ScratchDir dir_;
};

TEST_F(SaveFaults, DeviceFullAndMissingDirectoryAreSaidAndTheReaderCarriesOn) {
    startNormal(dir_.path());
    openArticle();
    saveAs("/dev/full");
    expectFailure("  could not write /dev/full");
    press(string(1, theArticle().letter));
    saveAs("no/such/place.txt");
    expectFailure("  cannot open no/such/place.txt");
    EXPECT_TRUE(dir_.names().empty());
    quitAndCheckTerminal();
}

TEST_F(SaveFaults, DiskFullHalfWayKeepsTheOldFileAndLeavesNoPart) {
    writeFile(dir_.file("keep.txt"), "the old contents\r\n");
    {
        FileSizeLimit limit(200);
        start(dir_.path(), QW_QUILLWIRE, {});
    }
    press("x");
    press("x");
    openArticle();
    saveAs("keep.txt");
    expectFailure("  could not write keep.txt");
    press(string(1, theArticle().letter));
    saveAs("fresh.txt");
    expectFailure("  could not write fresh.txt");
    EXPECT_EQ(readFile(dir_.file("keep.txt")), "the old contents\r\n");
    EXPECT_EQ(dir_.names(), vector<string>{"keep.txt"});
    quitAndCheckTerminal();
}

// Runs the program where dir is read-only to it: a read-only bind mount of it
// in a mount namespace of the program's own where that can be had (root in CI
// ignores permission bits), else as an unprivileged user, else with the
// directory's write bits taken away. Returns false if none can be had.
bool startReadOnly(PtyHarness& h, const string& dir, string& how) {
    const string program = QW_QUILLWIRE;
    if (::geteuid() == 0 && std::system("unshare -m --propagation private true 2>/dev/null") == 0) {
        how = "read-only bind mount";
        h.start("/usr/bin/unshare",
                {"-m", "--propagation", "private", "/bin/sh", "-c",
                 "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && cd \"$1\" && exec \"$0\"",
                 program, dir});
        return true;
    }
    if (::geteuid() == 0 &&
        std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") == 0) {
        how = "unprivileged user";
        ::chmod(dir.c_str(), 0555);
        h.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c",
                                     "cd \"$1\" && exec \"$0\"", program, dir});
        return true;
    }
    if (::geteuid() != 0) {
        how = "directory without write permission";
        ::chmod(dir.c_str(), 0555);
        h.start("/bin/sh", {"-c", "cd \"$1\" && exec \"$0\"", program, dir});
        return true;
    }
    return false;
}

TEST_F(SaveFaults, ReadOnlyDirectoryRefusesTheSaveAndTheFileThereSurvives) {
    writeFile(dir_.file("keep.txt"), "the old contents\r\n");
    ::chmod(dir_.file("keep.txt").c_str(), 0644);
    modes_ = h_.terminalModes();
    string how;
    if (!startReadOnly(h_, dir_.path(), how))
        GTEST_SKIP() << "neither a mount namespace nor an unprivileged user can be had here";
    SCOPED_TRACE(how);
    ASSERT_TRUE(h_.waitForKeyRead());
    press("x");
    press("x");
    openArticle();
    saveAs("keep.txt");
    expectFailure("  cannot open keep.txt");
    press(string(1, theArticle().letter));
    saveAs("new.txt");
    expectFailure("  cannot open new.txt");
    quitAndCheckTerminal();
    ::chmod(dir_.path().c_str(), 0700);
    EXPECT_EQ(readFile(dir_.file("keep.txt")), "the old contents\r\n");
    EXPECT_EQ(dir_.names(), vector<string>{"keep.txt"});
}

// A file the reader may write in a directory it may not: a plain open would
// rewrite it, so the save does, in place.
TEST_F(SaveFaults, WritableFileInADirectoryTheReaderCannotWriteIsSaved) {
    if (::geteuid() != 0 ||
        std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") != 0)
        GTEST_SKIP() << "needs root to run the reader as another user";
    writeFile(dir_.file("open.txt"), string(9000, 'o'));
    ASSERT_EQ(::chown(dir_.file("open.txt").c_str(), 65534, 65534), 0);
    ::chmod(dir_.file("open.txt").c_str(), 0644);
    ::chmod(dir_.path().c_str(), 0755);  // the reader's user may not write here
    modes_ = h_.terminalModes();
    h_.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c",
                                  "cd \"$1\" && exec \"$0\"", QW_QUILLWIRE, dir_.path()});
    ASSERT_TRUE(h_.waitForKeyRead());
    press("x");
    press("x");
    openArticle();
    saveAs("open.txt");
    EXPECT_EQ(frameMismatches(h_.screen(), articleFrame({0, 0}), false), "");
    quitAndCheckTerminal(true);
    EXPECT_EQ(readFile(dir_.file("open.txt")), expectedSavedFile(*theArticle().article));
    struct stat st;
    ASSERT_EQ(::stat(dir_.file("open.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(dir_.names(), vector<string>{"open.txt"});
    ::chmod(dir_.path().c_str(), 0700);
}

TEST_F(SaveFaults, NamesOf59And80CharactersKeepTheFirst59) {
    const string name59 = string(55, 'n') + ".txt";
    const string name80 = string(59, 'm') + string(21, 'z');
    startNormal(dir_.path());
    openArticle();
    saveAs(name59);
    // Page 0 again after the save.
    EXPECT_EQ(frameMismatches(h_.screen(), articleFrame({0, 0}), false), "");
    EXPECT_EQ(readFile(dir_.file(name59)), expectedSavedFile(*theArticle().article));

    press(F2);
    press(name80);
    // The box shows the 59 characters the name holds, none past them.
    EXPECT_EQ(boxRow(h_, 11), "       " + string(35, 'm'));
    EXPECT_EQ(boxRow(h_, 12), string(24, 'm'));
    press("\r");
    EXPECT_EQ(readFile(dir_.file(string(59, 'm'))), expectedSavedFile(*theArticle().article));
    EXPECT_EQ(dir_.names().size(), 2u);
    quitAndCheckTerminal(true);
}

}  // namespace
