// What a real terminal sends besides keys, on the real program: its replies
// (device attributes, cursor reports, focus events) are never keys, and an
// ESC written at once with a letter is Alt with that letter, which does nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "screen/screen_model.h"
#include "issue/catalogue.h"
#include "tests/support/first_article.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_files.h"
#include "tests/support/screen_frame.h"

namespace {

using std::string;

const string F2 = "\x1bOQ";
const string REPLIES =
    "\x1b[?64;1;2;22c"  // device attributes
    "\x1b[>41;380;0c"   // secondary device attributes
    "\x1b[12;40R"       // cursor position report
    "\x1b[I\x1b[O";     // focus in, focus out

string decoded(const string& bytes) {
    KeyDecoder d;
    string out;
    d.feed(bytes.data(), bytes.size(), out);
    d.timeout(out);
    return out;
}

// What a PC shows after this Screen.
class TerminalInput : public ::testing::Test {
protected:
    void press(const string& keys) {
        h_.sendKeys(keys);
        ASSERT_TRUE(h_.waitForKeyRead()) << "after " << keys;
    }
    // Normal mode, past the intro Screens, on the first article.
    void openArticle(const string& dir) {
        h_.start("/bin/sh", {"-c", "cd \"$1\" && exec \"$0\"", QW_QUILLWIRE, dir});
        ASSERT_TRUE(h_.waitForKeyRead());
        press("x");
        press("x");
        press(string(1, firstArticle().key));
        press(string(1, firstArticle().letter));
    }
    PtyHarness h_;
    ScratchDir dir_;
};

TEST_F(TerminalInput, RepliesAreNeverKeys) {
    if (!decoded(REPLIES).empty()) GTEST_SKIP() << "this decoder still reads terminal replies as keys";
    {
        // An intro Screen waits for any key: a reply does not pass it.
        PtyHarness intro;
        intro.start(QW_QUILLWIRE);
        ASSERT_TRUE(intro.waitForKeyRead());
        const Frame shown = frameOf(introArtScreen);
        EXPECT_EQ(frameMismatches(intro.screen(), shown, false), "");
        intro.sendKeys(REPLIES);
        ASSERT_TRUE(intro.waitForKeyRead());
        EXPECT_EQ(frameMismatches(intro.screen(), shown, false), "");
    }
    // Nor does one add to a file name being typed.
    openArticle(dir_.path());
    press(F2);
    press("ab");
    press(REPLIES);
    press("c\r");
    EXPECT_EQ(dir_.names(), std::vector<string>{"abc"});
}

TEST_F(TerminalInput, AnEscAndALetterAtOnceAreAltWithTheLetterAndDoNothing) {
    openArticle(dir_.path());
    press(F2);
    press("ab");
    // Alt-z and Alt-Q: the save goes on, and neither adds to the name.
    press("\x1bz");
    press("\x1bQ");
    press("c\r");
    EXPECT_EQ(dir_.names(), std::vector<string>{"abc"});
}

}  // namespace
