// The save dialog's echo on a real terminal: Backspace across the name's
// wrap, and in stream mode a zero, TAB and BEL shown as the PC shows them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/first_article.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_files.h"

namespace {

using std::string;

// A row of the dialog's box, columns 13 to 54, trailing blanks dropped.
string boxRow(const VtScreen& vt, int row) {
    string text;
    for (int col = 13; col <= 54; ++col) text += utf8Of(vt.cell(row - 1, col - 1).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(DialogEcho, BackspaceAcrossTheNameWrapBlanksTheCharacterRemoved) {
    ScratchDir dir;
    PtyHarness h;
    h.start("/bin/sh", {"-c", "cd \"$1\" && exec \"$0\"", QW_QUILLWIRE, dir.path()});
    const ArticlePlace article = firstArticle();
    // 35 characters fill the name's row to the box's edge; the cursor is on
    // the row below.
    const string name = string(34, 'n') + "W";
    for (const string& key : {string(), string("x"), string("x"), string(1, article.key),
                              string(1, article.letter), string("\x1bOQ"), name, string("\x7f")}) {
        if (!key.empty()) h.sendKeys(key);
        ASSERT_TRUE(h.waitForKeyRead()) << "after " << key;
    }
    EXPECT_EQ(boxRow(h.screen(), 11), "       " + string(34, 'n'));
    EXPECT_EQ(boxRow(h.screen(), 12), "");
    // And the next character takes the place of the one removed.
    h.sendKeys("Z");
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_EQ(boxRow(h.screen(), 11), "       " + string(34, 'n') + "Z");
    h.sendKeys("\x7f\x7fY\r");
    ASSERT_TRUE(h.waitForKeyRead());
    EXPECT_EQ(dir.names(), std::vector<string>{string(33, 'n') + "Y"});
}

// Stream mode on a terminal: the keys in DOS form down a pipe, the stream
// through a pipe and cat onto the terminal.
TEST(DialogEcho, StreamModeShowsAZeroTabAndBellAsThePcDoes) {
    ScratchDir dir;
    const string keys = dir.file("keys"), screen = dir.file("screen");
    ASSERT_EQ(::mkfifo(keys.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(screen.c_str(), 0600), 0);
    PtyHarness h;
    h.start("/bin/sh", {"-c", "cat \"$2\" & cd \"$3\" && exec \"$0\" <\"$1\" >\"$2\"", QW_QUILLWIRE, keys,
                        screen, dir.path()});
    const int in = ::open(keys.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_TRUE(h.waitForKeyRead());
    const ArticlePlace article = firstArticle();
    // A, b, TAB, BEL, a zero (then what follows it, taken as its scan code), c.
    for (const string& key : {string("x"), string("x"), string(1, article.key), string(1, article.letter),
                              string("\0\x3C", 2), string("ab\t\a"), string("\0c", 2)}) {
        h.sendKeys("");  // marks the moment; the key goes down the pipe
        ASSERT_EQ(::write(in, key.data(), key.size()), static_cast<ssize_t>(key.size()));
        ASSERT_TRUE(h.waitForKeyRead()) << key;
    }
    // The PC: a, b, TAB's circle, nothing for BEL, a blank for the zero, c.
    const string want = "       abo c";
    EXPECT_TRUE(h.waitForScreen([&](const VtScreen& vt) {
        return boxRow(vt, 11) == want && vt.bells() == 1;
    })) << boxRow(h.screen(), 11)
        << ", bells " << h.screen().bells();
    ::close(in);
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.exitStatus(), 0);
}

}  // namespace
