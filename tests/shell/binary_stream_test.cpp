// The real program in stream mode: DOS key bytes on a pipe to its standard
// input, the screen stream read from its standard output. Keys go in only
// while it blocks for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen_model.h"
#include "issue/catalogue.h"
#include "reader/notice.h"
#include "tests/shell/stream_session.h"
#include "tests/support/first_article.h"
#include "tests/support/saved_article.h"
#include "tests/support/scratch_files.h"
#include "tests/support/start_up_switches.h"

namespace {

using std::string;
using std::vector;
using namespace std::string_literals;

const string F1 = "\0\x3B"s, F2 = "\0\x3C"s, PGDN = "\0\x51"s, ESC = "\x1b";
const string RESET = screenOnStream("\x1b[0;m");

// The screen a console shows after these stream bytes.
Frame shownBy(const string& stream) {
    ScreenModel model;
    model.feed(stream.data(), stream.size());
    return model.frame();
}

// A session in normal mode past the two intro Screens, at PageOne.
struct AtPageOne {
    explicit AtPageOne(const string& cwd = "") : s({}, cwd) {
        s.send("x");
        s.send("x");
    }
    StreamSession s;
};

TEST(BinaryStream, StartUpSwitchTable) {
    for (const StartUpCase& c : startUpCases()) {
        SCOPED_TRACE(describeArgs(c.args));
        StreamSession s(c.args);
        EXPECT_EQ(s.output(), screenOnStream(c.bare ? pageOneScreen : introArtScreen));
        if (!c.bare) {
            s.send("x");
            EXPECT_EQ(s.output(), screenOnStream(introArtScreen) + screenOnStream(mastheadScreen));
            s.send("x");
        }
        EXPECT_FALSE(s.send("I"));
        EXPECT_EQ(s.exitStatus(), 0);
    }
}

TEST(BinaryStream, ExtendedKeyAtAnIntroScreenAdvancesOneScreen) {
    StreamSession s({});
    ASSERT_TRUE(s.send(PGDN));
    EXPECT_EQ(s.output(), screenOnStream(introArtScreen) + screenOnStream(mastheadScreen));
    ASSERT_TRUE(s.send(F1));
    EXPECT_EQ(s.output(), screenOnStream(introArtScreen) + screenOnStream(mastheadScreen) +
                              screenOnStream(pageOneScreen));
}

TEST(BinaryStream, KeysTypedAheadOfPageOneAreLostAndUnknownKeysWriteNothing) {
    StreamSession s({});
    s.send("x");
    // The masthead's key with a Q behind it: the Q is discarded.
    ASSERT_TRUE(s.send("xQ"));
    const string atPageOne = s.output();
    EXPECT_EQ(atPageOne.substr(atPageOne.size() - screenOnStream(pageOneScreen).size()),
              screenOnStream(pageOneScreen));
    for (const string& key : {ESC, "\r"s, "1"s, " "s, "x"s, "\xFF"s, PGDN, "\0\x48"s})
        ASSERT_TRUE(s.send(key));
    EXPECT_EQ(s.output(), atPageOne);
    EXPECT_FALSE(s.send("i"));
    EXPECT_EQ(s.output(), atPageOne);  // I writes nothing
    EXPECT_EQ(s.exitStatus(), 0);
}

TEST(BinaryStream, F1OnPageOneArrivesAsCellsAndIsTakenBack) {
    AtPageOne p;
    const Frame before = shownBy(p.s.output());
    ASSERT_TRUE(p.s.send(F1));
    const Frame during = shownBy(p.s.output());
    EXPECT_EQ(rowText(during, 5, 18, 64), string(welcomeHelpText + 50, 47));
    EXPECT_EQ(cellAttr(during, 10, 30), 0x30);
    const size_t mark = p.s.mark();
    ASSERT_TRUE(p.s.send("q"));  // closes the pop-up only
    EXPECT_EQ(p.s.since(mark).find(screenOnStream(pageOneScreen)), string::npos);
    EXPECT_TRUE(sameCells(shownBy(p.s.output()), before));
    EXPECT_FALSE(p.s.send("I"));
    EXPECT_EQ(p.s.exitStatus(), 0);
}

TEST(BinaryStream, SubMenuGoesBackOneLevelAtATime) {
    StreamSession s({"/0"});
    s.send("F");
    size_t mark = s.mark();
    s.send("a");
    EXPECT_EQ(s.since(mark), screenOnStream(sectionGallery.menu));
    mark = s.mark();
    s.send("R");
    EXPECT_EQ(s.since(mark), screenOnStream(sectionFillers.menu));
    s.send("A");
    mark = s.mark();
    s.send(ESC);
    EXPECT_EQ(s.since(mark), screenOnStream(sectionFillers.menu));
    mark = s.mark();
    s.send(ESC);
    EXPECT_EQ(s.since(mark), screenOnStream(pageOneScreen));
    EXPECT_TRUE(s.running());
}

TEST(BinaryStream, QuitAndInstantQuitFromTheSubMenu) {
    {
        StreamSession s({"/0"});
        s.send("f");
        s.send("A");
        const size_t mark = s.mark();
        EXPECT_FALSE(s.send("I"));
        EXPECT_EQ(s.since(mark), "");
        EXPECT_EQ(s.exitStatus(), 0);
    }
    {
        StreamSession s({"/0"});
        s.send("f");
        s.send("A");
        size_t mark = s.mark();
        ASSERT_TRUE(s.send("q"));
        EXPECT_EQ(s.since(mark), screenOnStream(farewellScreen));
        mark = s.mark();
        EXPECT_FALSE(s.send("k"));
        // The reset line once: a menu's Q ends right after the closing.
        EXPECT_EQ(s.since(mark), RESET);
        EXPECT_EQ(s.exitStatus(), 0);
    }
}

TEST(BinaryStream, ScreenItemClosedByAnExtendedKeyLeavesNoQBehind) {
    StreamSession s({"/0"});
    s.send("F");
    s.send("A");
    size_t mark = s.mark();
    s.send("A");
    EXPECT_EQ(s.since(mark), screenOnStream(sectionGallery.items[0].screen));
    mark = s.mark();
    // PgDn's second byte is the letter Q: the flush drops it.
    ASSERT_TRUE(s.send(PGDN));
    EXPECT_EQ(s.since(mark), screenOnStream(sectionGallery.menu));
}

TEST(BinaryStream, QuitFromPageOneAndFromAMenuInNormalMode) {
    const string closing = screenOnStream(closingQuoteScreen) + screenOnStream(closingBoardScreen) +
                           screenOnStream(farewellScreen) + RESET;
    {
        AtPageOne p;
        const size_t mark = p.s.mark();
        p.s.send("Q");
        p.s.send("1");
        p.s.send("2");
        EXPECT_FALSE(p.s.send("3"));
        EXPECT_EQ(p.s.since(mark), closing + RESET);
        EXPECT_EQ(p.s.exitStatus(), 0);
    }
    {
        // Q Q typed ahead at a menu: the second Q passes the quote screen.
        AtPageOne p;
        p.s.send("W");
        const size_t mark = p.s.mark();
        ASSERT_TRUE(p.s.send("QQ"));
        EXPECT_EQ(p.s.since(mark), screenOnStream(closingQuoteScreen) + screenOnStream(closingBoardScreen));
        // F1 at the board screen passes the farewell too.
        EXPECT_FALSE(p.s.send(F1));
        EXPECT_EQ(p.s.since(mark), closing);
        EXPECT_EQ(p.s.exitStatus(), 0);
    }
    {
        // F1 at the quote screen also passes the board screen; no help opens.
        AtPageOne p;
        p.s.send("e");
        const size_t mark = p.s.mark();
        p.s.send("q");
        ASSERT_TRUE(p.s.send(F1));
        EXPECT_EQ(p.s.since(mark), screenOnStream(closingQuoteScreen) + screenOnStream(closingBoardScreen) +
                                       screenOnStream(farewellScreen));
        EXPECT_FALSE(p.s.send("x"));
        EXPECT_EQ(p.s.exitStatus(), 0);
    }
}

TEST(BinaryStream, NoticeRunHelpAndRefusal) {
    AtPageOne p;
    p.s.send("N");
    p.s.send("D");
    // F1: the reader help over the page.
    ASSERT_TRUE(p.s.send(F1));
    EXPECT_EQ(rowText(shownBy(p.s.output()), 5, 18, 64), string(readerHelpText + 50, 47));
    p.s.send("x");
    // F2: the refusal box; its key brings back page 0.
    ASSERT_TRUE(p.s.send(F2));
    const Frame refusal = shownBy(p.s.output());
    EXPECT_EQ(rowText(refusal, 8, 13, 21), "   Sorry.");
    const size_t mark = p.s.mark();
    ASSERT_TRUE(p.s.send("D"));  // closes the box, not acted on
    EXPECT_EQ(p.s.since(mark), screenOnStream(kettlebayNewsPages[0]) + onStream(navPromptText));
    // Q, R and I do nothing in a run; paging past the end goes back.
    for (const char* key : {"Q", "R", "I"}) ASSERT_TRUE(p.s.send(key));
    EXPECT_EQ(p.s.since(mark), screenOnStream(kettlebayNewsPages[0]) + onStream(navPromptText));
    for (int i = 0; i < KETTLEBAY_NEWS_PAGES; ++i) p.s.send("d");
    EXPECT_EQ(p.s.output().substr(p.s.output().size() - screenOnStream(pageOneScreen).size()),
              screenOnStream(pageOneScreen));
}

class BinarySave : public ::testing::Test {
protected:
    void SetUp() override {
        place_ = firstArticle();
        ASSERT_NE(place_.article, nullptr);
    }
    // PageOne, the section, the article, then F2.
    void openDialog(AtPageOne& p) {
        p.s.send(string(1, place_.key));
        p.s.send(string(1, place_.letter));
        if (place_.article->pageCount > 1) p.s.send("D");
        ASSERT_TRUE(p.s.send(F2));
    }
    ArticlePlace place_;
    ScratchDir dir_;
};

TEST_F(BinarySave, F2ThenEscGoesBackToTheMenu) {
    AtPageOne p(dir_.path());
    openDialog(p);
    const size_t mark = p.s.mark();
    ASSERT_TRUE(p.s.send("abc\x1b"));
    const string tail = p.s.since(mark), menu = screenOnStream(place_.section->menu);
    ASSERT_GE(tail.size(), menu.size());
    EXPECT_EQ(tail.substr(tail.size() - menu.size()), menu);
    EXPECT_TRUE(dir_.names().empty());
}

TEST_F(BinarySave, SavesTheWholeArticleTwiceAndOverAnExistingFile) {
    writeFile(dir_.file("issue.txt"), string(100000, 'o'));
    AtPageOne p(dir_.path());
    openDialog(p);
    size_t mark = p.s.mark();
    ASSERT_TRUE(p.s.send("issue.txt\r"));
    // Page 0 again after the save.
    EXPECT_EQ(
        p.s.since(mark).substr(p.s.since(mark).size() - screenOnStream(place_.article->pages[0]).size() -
                               onStream(navPromptText).size()),
        screenOnStream(place_.article->pages[0]) + onStream(navPromptText));
    EXPECT_EQ(readFile(dir_.file("issue.txt")), expectedSavedFile(*place_.article));
    ASSERT_TRUE(p.s.send(F2));
    ASSERT_TRUE(p.s.send("issue.txt\r"));
    EXPECT_EQ(readFile(dir_.file("issue.txt")), expectedSavedFile(*place_.article));
    EXPECT_EQ(dir_.names(), vector<string>{"issue.txt"});
}

TEST_F(BinarySave, FailuresAreSaidInTheBoxAndLeadBackToTheMenu) {
    const struct {
        string name;
        const char* first;
        string second;
    } cases[] = {
        {"no/such/place.txt", "  Sorry, Quillwire Magazine", "  cannot open no/such/place.txt"},
        {"/dev/full", "  Sorry, Quillwire Magazine", "  could not write /dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtPageOne p(dir_.path());
        openDialog(p);
        ASSERT_TRUE(p.s.send(c.name + "\r"));
        const Frame box = shownBy(p.s.output());
        EXPECT_EQ(rowText(box, 12, 13, 12 + static_cast<int>(std::strlen(c.first))), c.first);
        EXPECT_EQ(rowText(box, 13, 13, 12 + static_cast<int>(c.second.size())), c.second);
        const size_t mark = p.s.mark();
        ASSERT_TRUE(p.s.send("k"));
        // Back at the section's menu: a menu key works (ESC leaves to PageOne).
        ASSERT_TRUE(p.s.send(ESC));
        EXPECT_EQ(p.s.output().substr(p.s.output().size() - screenOnStream(pageOneScreen).size()),
                  screenOnStream(pageOneScreen));
        EXPECT_GT(p.s.mark(), mark);
        EXPECT_TRUE(dir_.names().empty());
    }
}

}  // namespace
