// The real program on a pseudo-terminal, judged by an independent terminal
// emulator: what a reader sees for help, saving, quitting and instant quit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/screen_model.h"
#include "issue/catalogue.h"
#include "tests/support/first_article.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_files.h"
#include "tests/support/start_up_switches.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;

// Keys as an xterm sends them.
const string F1 = "\x1bOP", F2 = "\x1bOQ";

// The frame a PC shows after these Screens, each written with putScreen.
Frame frameOf(std::initializer_list<const char*> screens) {
    ScreenModel model;
    for (const char* s : screens) {
        model.feed(s, std::strlen(s));
        model.feed("\n", 1);
    }
    return model.frame();
}

// Code-page-437 bytes as the UTF-8 text the emulator's rows hold.
string utf8(const string& cp437) {
    string out;
    for (unsigned char c : cp437) {
        char buffer[4];
        out.append(buffer, static_cast<size_t>(appendUtf8(cp437ToUnicode(c), buffer)));
    }
    return out;
}

class Pty : public ::testing::Test {
protected:
    void startAtPageOne(const std::vector<string>& args = {}) {
        h_.start(QW_QUILLWIRE, args);
        ASSERT_TRUE(h_.waitForKeyRead());
        if (args.empty()) {
            for (int i = 0; i < 2; ++i) {
                h_.sendKeys("x");
                ASSERT_TRUE(h_.waitForKeyRead());
            }
        }
    }
    void press(const string& keys) {
        h_.sendKeys(keys);
        ASSERT_TRUE(h_.waitForKeyRead());
    }
    PtyHarness h_;
};

TEST_F(Pty, F1OnPageOneShowsTheWelcomeAndGivesEveryCellBack) {
    startAtPageOne();
    Frame pageOne = frameOf({introArtScreen, mastheadScreen, pageOneScreen});
    EXPECT_EQ(frameMismatches(h_.screen(), pageOne, false), "");
    press(F1);
    EXPECT_NE(h_.rowText(5).find(utf8(string(welcomeHelpText + 50, 47))), string::npos);
    const VtCell inside = h_.cellAt(10, 30);
    EXPECT_EQ(inside.bg.kind, VtColor::indexed);
    EXPECT_EQ(inside.bg.index, 6);  // cyan, as SGR 46 names it
    press("q");                     // closes the pop-up only
    pageOne.cursorRow = 0;          // the window is the whole screen again, cursor home
    pageOne.cursorCol = 0;
    EXPECT_EQ(frameMismatches(h_.screen(), pageOne, false), "");
    h_.sendKeys("I");
    ASSERT_TRUE(h_.waitForExit());
    EXPECT_EQ(h_.exitCode(), 0);
}

TEST(PtyStartUp, SwitchTable) {
    for (const StartUpCase& c : startUpCases()) {
        SCOPED_TRACE(describeArgs(c.args));
        PtyHarness h;
        h.start(QW_QUILLWIRE, c.args);
        ASSERT_TRUE(h.waitForKeyRead());
        EXPECT_EQ(frameMismatches(h.screen(), frameOf({c.bare ? pageOneScreen : introArtScreen}), false), "");
        h.sendKeys("I");
        if (!c.bare) {
            // I at an intro Screen only ends its wait.
            ASSERT_TRUE(h.waitForKeyRead());
            EXPECT_EQ(frameMismatches(h.screen(), frameOf({introArtScreen, mastheadScreen}), false), "");
        }
    }
}

TEST_F(Pty, InstantQuitGivesTheShellItsScreenBack) {
    startAtPageOne({"/0"});
    EXPECT_EQ(frameMismatches(h_.screen(), frameOf({pageOneScreen}), false), "");
    h_.sendKeys("i");
    ASSERT_TRUE(h_.waitForExit());
    EXPECT_EQ(h_.exitCode(), 0);
    // The reader drew on the alternate screen: the shell's (empty) one is back.
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(h_.rowText(r), "") << "row " << r;
    EXPECT_EQ(h_.screen().cursorRow(), 0);
    EXPECT_EQ(h_.screen().cursorCol(), 0);
}

TEST_F(Pty, QuitPlaysTheClosingScreens) {
    startAtPageOne();
    press("Q");
    EXPECT_EQ(frameMismatches(h_.screen(), frameOf({closingQuoteScreen}), false), "");
    press("1");
    EXPECT_EQ(frameMismatches(h_.screen(), frameOf({closingBoardScreen}), false), "");
    press("2");
    EXPECT_EQ(frameMismatches(h_.screen(), frameOf({farewellScreen}), false), "");
    h_.sendKeys("3");
    ASSERT_TRUE(h_.waitForExit());
    EXPECT_EQ(h_.exitCode(), 0);
}

TEST_F(Pty, SaveDialogTakesATypedNameAndWritesTheArticle) {
    const ArticlePlace place = firstArticle();
    ASSERT_NE(place.article, nullptr);

    ScratchDir dir;
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    startAtPageOne();
    ASSERT_EQ(::chdir(here), 0);
    press(string(1, place.key));
    press(string(1, place.letter));
    press(F2);
    EXPECT_EQ(h_.rowText(8).substr(12), "       Save this article as :");
    EXPECT_EQ(h_.rowText(9).substr(12), "       ( ESC to abort )");
    // A name with a character outside ASCII, typed as the terminal sends it.
    press("caf\xC3\xA9.txt");
    EXPECT_EQ(h_.rowText(11).substr(12), "       caf\xC3\xA9.txt");
    press("\r");
    const string saved = readFile(dir.file("caf\xC3\xA9.txt"));
    EXPECT_EQ(saved.substr(0, 73), onStream(saveBannerText));
    EXPECT_EQ(dir.names().size(), 1u);
    press("\x1b");  // out of the article, back at the menu
    h_.sendKeys("I");
    ASSERT_TRUE(h_.waitForExit());
    EXPECT_EQ(h_.exitCode(), 0);
}

}  // namespace
