// The real program on a pseudo-terminal at the edges of its process: a
// file-size limit, standard files missing at start, a signal during a save.
// Each way out ends with the status the manual gives and the terminal back.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "issue/catalogue.h"
#include "tests/support/first_article.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_files.h"

namespace {

using std::string;
using std::vector;

const string F2 = "\x1bOQ";

// A shell line run on the terminal: the program is "$0", the scratch
// directory "$1"; SIGXFSZ has its default action, as in a login shell.
void startUnderShell(PtyHarness& h, const string& line, const string& dir) {
    h.start("/bin/sh", {"-c", "trap - XFSZ; " + line, QW_QUILLWIRE, dir});
}

TEST(WaysOut, FileSizeLimitInASaveIsAFailedWrite) {
    ScratchDir dir;
    PtyHarness h;
    const string before = h.terminalModes();
    startUnderShell(h, "cd \"$1\" && ulimit -f 1 && exec \"$0\"", dir.path());
    const ArticlePlace article = firstArticle();
    for (const string& key : {string(), string("x"), string("x"), string(1, article.key),
                              string(1, article.letter), F2, string("big.txt\r")}) {
        if (!key.empty()) h.sendKeys(key);
        ASSERT_TRUE(h.waitForKeyRead()) << "after " << key << ", status " << h.exitStatus();
    }
    string box;
    for (int r = 12; r <= 13; ++r) box += h.rowText(r) + "\n";
    EXPECT_NE(box.find("could not write big.txt"), string::npos) << box;
    EXPECT_TRUE(dir.names().empty()) << dir.names()[0];
    h.sendKeys("k");
    ASSERT_TRUE(h.waitForKeyRead());
    h.sendKeys("I");
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.exitStatus(), 0);
    EXPECT_EQ(h.terminalModes(), before);
}

TEST(WaysOut, FileSizeLimitOnTheScreenStreamEndsWithStatusZero) {
    ScratchDir dir;
    PtyHarness h;
    const string before = h.terminalModes();
    startUnderShell(h, "ulimit -f 1 && exec \"$0\" /0 >\"$1/screen.ans\" 2>\"$1/errors\"", dir.path());
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.exitStatus(), 0);
    EXPECT_EQ(h.terminalModes(), before);
    EXPECT_EQ(readFile(dir.file("errors")), "quillwire: cannot write the screen: File too large\n");
    EXPECT_EQ(readFile(dir.file("screen.ans")).size(), 512u);
}

// Descriptors 0 and 1 closed by whoever started the program: no file of its
// own takes their place, a missing stdin is the end of input, and a missing
// stdout receives the stream as /dev/null would.
TEST(WaysOut, MissingStandardFiles) {
    {
        SCOPED_TRACE("stdin closed");
        PtyHarness h;
        const string before = h.terminalModes();
        h.start("/bin/sh", {"-c", "exec \"$0\" /0 <&-", QW_QUILLWIRE});
        ASSERT_TRUE(h.waitForExit());
        EXPECT_EQ(h.exitStatus(), 0);
        EXPECT_EQ(h.terminalModes(), before);
    }
    {
        SCOPED_TRACE("stdout closed");
        PtyHarness h;
        const string before = h.terminalModes();
        h.start("/bin/sh", {"-c", "exec \"$0\" /0 >&-", QW_QUILLWIRE});
        ASSERT_TRUE(h.waitForKeyRead());
        EXPECT_NE(h.terminalModes(), before);  // keys from the terminal, raw
        h.resize(30, 90);                      // a resize is no key
        ASSERT_TRUE(h.waitForKeyRead());
        h.sendKeys("I");
        ASSERT_TRUE(h.waitForExit());
        EXPECT_EQ(h.exitStatus(), 0);
        EXPECT_EQ(h.terminalModes(), before);
    }
}

// Normal mode in dir, past the intro Screens, on the first article's page.
void openArticleIn(PtyHarness& h, const string& dir) {
    h.start("/bin/sh", {"-c", "cd \"$1\" && exec \"$0\"", QW_QUILLWIRE, dir});
    const ArticlePlace article = firstArticle();
    for (const string& key :
         {string(), string("x"), string("x"), string(1, article.key), string(1, article.letter)}) {
        if (!key.empty()) h.sendKeys(key);
        ASSERT_TRUE(h.waitForKeyRead()) << "after " << key;
    }
}

// The saving line is painted before the pages are written: with the terminal
// reading nothing, the program waits there with the temporary file open, and
// a signal then removes it and leaves the old file as it was.
// Whether the program holds a file open in dir (a save's temporary file,
// named or not yet).
bool holdsFileIn(pid_t pid, const string& dir) {
    const string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        char target[4096];
        const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n > 0 && string(target, static_cast<size_t>(n)).rfind(dir + "/", 0) == 0) found = true;
    }
    ::closedir(d);
    return found;
}

TEST(WaysOut, ASignalDuringASaveLeavesNoFileOfTheProgram) {
    // SIGKILL too: the temporary file has no name until it is complete.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGKILL}) {
        SCOPED_TRACE(strsignal(sig));
        ScratchDir dir;
        writeFile(dir.file("kept.txt"), "the old contents");
        PtyHarness h;
        const string before = h.terminalModes();
        openArticleIn(h, dir.path());
        h.sendKeys(F2 + "kept.txt");
        ASSERT_TRUE(h.waitForKeyRead());
        h.suspendOutput();
        h.sendKeys("\r");
        ASSERT_TRUE(h.waitForKeyRead());  // blocked writing the saving line
        ASSERT_TRUE(holdsFileIn(h.pid(), dir.path()));
        h.sendSignal(sig);
        ASSERT_TRUE(h.waitForExit());
        EXPECT_EQ(h.exitStatus(), sig == SIGHUP ? 0 : 128 + sig);
        if (sig != SIGKILL) {
            EXPECT_EQ(h.terminalModes(), before);
        }
        EXPECT_EQ(dir.names(), vector<string>{"kept.txt"});
        EXPECT_EQ(readFile(dir.file("kept.txt")), "the old contents");
        h.resumeOutput();
    }
}

TEST(WaysOut, TheSavingLineIsShownWhileThePagesAreWritten) {
    ScratchDir dir;
    PtyHarness h;
    openArticleIn(h, dir.path());
    h.sendKeys(F2 + "new.txt");
    ASSERT_TRUE(h.waitForKeyRead());
    const size_t before = h.output().size();
    h.suspendOutput();
    h.sendKeys("\r");
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_TRUE(holdsFileIn(h.pid(), dir.path()));  // the pages are still to come
    EXPECT_TRUE(dir.names().empty() || dir.names()[0].rfind(".new.txt.", 0) == 0);
    h.resumeOutput();
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_NE(h.output().find("Saving this article", before), string::npos);
    EXPECT_EQ(dir.names(), vector<string>{"new.txt"});
}

}  // namespace
