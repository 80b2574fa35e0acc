// Start-up, PageOne and the closing sequence in process, over the memory
// console and the real issue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/notice.h"
#include "shell/closing.h"
#include "shell/page_one.h"
#include "tests/support/program_test.h"
#include "tests/support/start_up_switches.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;
using std::vector;
using namespace std::string_literals;

// PgDn's second byte, 0x51, is also the letter Q, so a test that sends it shows whether a scan
// code is mistaken for a command.
const string F1 = "\0\x3B"s, PGDN = "\0\x51"s;

using Shell = ProgramTest;

TEST_F(Shell, OnlyAnExactSlashZeroFirstSelectsBareMode) {
    for (const StartUpCase& c : startUpCases()) {
        // The program name takes the first place, as in main, so the count passed on is one more
        // than the number of arguments. The pointers borrow from c.args, which outlives the call.
        vector<const char*> argv = {"quillwire"};
        for (const string& a : c.args) argv.push_back(a.c_str());
        // A new object for each case, so that no switch carries over from the one before.
        ReaderOptions read;
        readSwitches(static_cast<int>(argv.size()), argv.data(), read);
        EXPECT_EQ(read.bareMode, c.bare) << describeArgs(c.args);
    }
}

TEST_F(Shell, ClosingSequenceNormalAndBare) {
    const string reset = screenOnStream("\x1b[0;m");
    for (bool bare : {false, true}) {
        SCOPED_TRACE(bare ? "bare" : "normal");
        options.bareMode = bare;
        int blocks = 0;
        // One burst more than the normal sequence needs: a wait too many would be served and show
        // up in the block count.
        openMemoryConsole({"1", "2", "3", "4"});
        setKeyReadHook([&](int count) { blocks = count; });
        playClosing(options);
        // Bare mode leaves out the quote and board screens, so just the farewell waits for a key;
        // the reset line ends both forms.
        const string expected = bare ? screenOnStream(farewellScreen) + reset
                                     : screenOnStream(closingQuoteScreen) +
                                           screenOnStream(closingBoardScreen) +
                                           screenOnStream(farewellScreen) + reset;
        EXPECT_EQ(consoleOutput(), expected);
        EXPECT_EQ(blocks, bare ? 1 : 3);
    }
}

TEST_F(Shell, ClosingWaitsTakeTypedAheadKeysAndBothBytesOfAnExtendedKey) {
    // F1 at the quote screen passes the board screen too; no help opens.
    int blocks = 0;
    // The zero byte ends the quote screen's wait and the scan code the board's, both from the
    // first block; x then answers the farewell.
    openMemoryConsole({F1, "x"});
    setKeyReadHook([&](int count) { blocks = count; });
    playClosing(options);
    EXPECT_EQ(blocks, 2);
    // The screen is the farewell alone: no pop-up was drawn on the way.
    const Frame after = consoleModel().frame();
    // The frame above has to be taken before this call, which replaces the console it came from.
    openMemoryConsole({});
    putScreen(farewellScreen);
    putScreen("\x1b[0;m");
    EXPECT_EQ(after, consoleModel().frame());
}

// Start-up to the end of the program; the output and the block count.
struct Started {
    string out;
    int blocks = 0;
    bool ended = false;
};

// A read that finds no burst left ends the reader but still counts as a block, so a test may stop
// at any screen by sending no more keys. With one burst that passes the intro screen, for example,
// blocks is 2.
Started start(vector<string> bursts, const ReaderOptions& options = {}) {
    Started s;
    openMemoryConsole(std::move(bursts));
    setKeyReadHook([&](int count) { s.blocks = count; });
    startReader(options);
    s.ended = true;
    // The hook refers to the local s, so it is cleared before s is handed back.
    setKeyReadHook(nullptr);
    s.out = consoleOutput();
    return s;
}

TEST_F(Shell, StartUpShowsTheIntroScreensThenPageOne) {
    const string page1 = screenOnStream(pageOneScreen);
    // x passes the intro art and y the masthead; PageOne then finds no key and the run ends there.
    Started s = start({"x", "y"}, options);
    EXPECT_EQ(s.out, screenOnStream(introArtScreen) + screenOnStream(mastheadScreen) + page1);
    options.bareMode = true;
    // No keys at all: bare mode reaches PageOne without a wait on the way.
    s = start({}, options);
    EXPECT_EQ(s.out, page1);
}

TEST_F(Shell, ExtendedKeyAtAnIntroScreenAdvancesOneScreen) {
    // Its zero byte ends the wait; the flush before the next wait drops its
    // scan code, so the masthead waits for a key of its own.
    const Started s = start({F1}, options);
    EXPECT_EQ(s.out, screenOnStream(introArtScreen) + screenOnStream(mastheadScreen));
    // One block at the intro art and one at the masthead, which finds no burst left.
    EXPECT_EQ(s.blocks, 2);
}

TEST_F(Shell, KeysTypedAheadOfPageOneAreLost) {
    // The masthead's key comes with a Q behind it: dropped before PageOne.
    const Started s = start({"x", "yQ"}, options);
    EXPECT_EQ(s.out, screenOnStream(introArtScreen) + screenOnStream(mastheadScreen) +
                         screenOnStream(pageOneScreen));
    // The blocks are the intro art, the masthead and PageOne. The output check is the one that
    // catches a surviving Q, since the quote screen would then be written and block third instead.
    EXPECT_EQ(s.blocks, 3);
}

TEST_F(Shell, PageOneIgnoresUnknownKeysAndInstantQuitWritesNothing) {
    options.bareMode = true;
    // ESC does not leave PageOne as it does a section menu. An extended key is taken whole in one
    // block, so nine bursts make nine blocks.
    const Started s = start({"\x1b", "\r", "1", " ", "x", "\x80", PGDN, "\0\x3C"s, "I"}, options);
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(s.out, screenOnStream(pageOneScreen));
    EXPECT_EQ(s.blocks, 9);
    options.bareMode = true;
    EXPECT_EQ(start({"i"}, options).out, screenOnStream(pageOneScreen));
}

TEST_F(Shell, QuitFromPageOneWritesTheResetLineTwice) {
    options.bareMode = true;
    const Started s = start({"q", "k"}, options);
    const string reset = screenOnStream("\x1b[0;m");
    // playClosing writes the first reset line, as its own test shows; the second follows once it
    // has returned. An instant quit writes neither.
    EXPECT_EQ(s.out, screenOnStream(pageOneScreen) + screenOnStream(farewellScreen) + reset + reset);
}

TEST_F(Shell, EachPageOneKeyOpensItsEntryAndPageOneIsWrittenAgain) {
    // Each string holds the upper and lower case of one key; the inner loop tries both.
    const struct {
        const char* keys;
        Screen first;  // what the key writes first
    } cases[] = {
        {"Bb", sectionAds.menu},       {"Ee", sectionEditors.menu},    {"Ff", sectionFillers.menu},
        {"Hh", sectionHumor.menu},     {"Rr", sectionRoundabout.menu}, {"Ss", sectionReviews.menu},
        {"Vv", sectionViews.menu},     {"Ww", sectionWriters.menu},    {"Aa", announcementPages[0]},
        {"Nn", kettlebayNewsPages[0]},
    };
    const string page1 = screenOnStream(pageOneScreen);
    for (const auto& c : cases) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(string(1, c.keys[i]));
            options.bareMode = true;
            // ESC leaves a menu and a notice run alike; then I on PageOne.
            const Started s = start({string(1, c.keys[i]), "\x1b", "I"}, options);
            const string first = screenOnStream(c.first);
            // Just the start and the end are compared, because a notice run also writes a prompt
            // after its page.
            EXPECT_EQ(s.out.substr(0, page1.size() + first.size()), page1 + first);
            EXPECT_EQ(s.out.substr(s.out.size() - page1.size()), page1);
            EXPECT_EQ(s.blocks, 3);
        }
    }
}

TEST_F(Shell, NoticeRunsHaveTheirFixedLengths) {
    const struct {
        const char* key;
        const Screen* pages;
        int count;
    } cases[] = {{"N", kettlebayNewsPages, KETTLEBAY_NEWS_PAGES},
                 {"A", announcementPages, ANNOUNCEMENT_PAGES}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        options.bareMode = true;
        vector<string> keys{c.key};
        // The key itself shows the first page, so a run of three pages would need two D's to reach
        // the last and a third to leave it.
        for (int i = 0; i < c.count; ++i) keys.push_back("D");  // the last D pages past the end
        keys.push_back("I");
        const Started s = start(keys, options);
        string expected = screenOnStream(pageOneScreen);
        const string prompt = onStream(navPromptText);
        for (int i = 0; i < c.count; ++i) expected += screenOnStream(c.pages[i]) + prompt;
        expected += screenOnStream(pageOneScreen);
        EXPECT_EQ(s.out, expected);
    }
}

TEST_F(Shell, F1OnPageOneShowsTheWelcomeAndPutsPageOneBack) {
    Frame before, during;
    openMemoryConsole({"a", "b", F1, "k", "I"});
    setKeyReadHook([&](int count) {
        // Block 3 is PageOne's own wait, before F1 arrives, because a and b were spent on the
        // intro screens; block 4 is the open pop-up's.
        if (count == 3) before = consoleModel().frame();
        if (count == 4) during = consoleModel().frame();
    });
    startReader(options);
    EXPECT_EQ(rowText(during, 5, 17, 65), string(welcomeHelpText + 49, 49));
    // Row 4 holds the text's first line, so row 20 holds the line at index 16. Row 21 must match
    // the earlier frame: the pop-up ends above it.
    EXPECT_EQ(rowText(during, 20, 17, 65), string(welcomeHelpText + 16 * 49, 49));
    EXPECT_EQ(rowText(during, 21, 17, 65), rowText(before, 21, 17, 65));
    // Cells alone are compared, since closing the pop-up leaves the cursor at home and not where
    // PageOne put it.
    EXPECT_TRUE(sameCells(consoleModel().frame(), before));
    // PageOne was not written a second time.
    const string out = consoleOutput(), page1 = screenOnStream(pageOneScreen);
    // The first and last match at the same offset mean there is no second copy.
    EXPECT_EQ(out.find(page1), out.rfind(page1));
}

}  // namespace
