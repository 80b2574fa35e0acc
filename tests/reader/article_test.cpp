// The article reading loop over small fixture articles: paging, leaving, and
// the F2 save of the whole article.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/article.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/program_test.h"
#include "tests/support/scratch_files.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;
using std::vector;
using namespace std::string_literals;

// The s suffix keeps the leading zero byte that marks an extended key; built from a plain literal,
// each string would end at that byte and be empty.
const string F2 = "\0\x3C"s, PGDN = "\0\x51"s, PGUP = "\0\x49"s, HOME = "\0\x47"s, END = "\0\x4F"s;

// The tags count from 0, like the expected lists of shown pages. The first page also carries
// colour codes, so the save test can tell that they are left out of the file.
const Screen fivePages[] = {
    "\x1b[2J\x1b[1;33m<P0> first\n\x1b[0m",
    "\x1b[2J<P1> second\n",
    "\x1b[2J<P2> third\n",
    "\x1b[2J<P3> fourth\n",
    "\x1b[2J<P4> fifth\n",
};
const Article fiveArticle{fivePages, 5};

const Screen onePage[] = {"\x1b[2J<P0> alone\n"};
// Here the first page is also the last, so one D leaves.
const Article oneArticle{onePage, 1};

// Each test gives the loop its keys in advance, lets it run until it returns, and then judges it
// by the recorded output or by the files left in a scratch directory.
class ArticleLoop : public ProgramTest {
protected:
    // Runs the loop to its return; false when the keys ran out first.
    bool read(const Article& article, vector<string> bursts) {
        // The console must be opened with its keys before the loop starts, since the loop reads
        // them from there.
        openMemoryConsole(std::move(bursts));
        return readArticle(article, options) == Flow::back;
    }
};

TEST_F(ArticleLoop, PagesAndLeaves) {
    // shown has an entry for each time a page is written, not for each page reached. U on page 0
    // therefore adds another 0, while an ignored key adds nothing.
    const struct {
        const char* what;
        const Article& article;
        vector<string> bursts;
        vector<int> shown;
    } cases[] = {
        {"ESC on page 0", fiveArticle, {"\x1b"}, {0}},
        {"D through to the end leaves", fiveArticle, {"D", "d", "D", "D", "D"}, {0, 1, 2, 3, 4}},
        {"PgDn past the last page leaves", fiveArticle, {END, PGDN}, {0, 4}},
        {"U and PgUp on page 0 write it again", fiveArticle, {"U", PGUP, "\x1b"}, {0, 0, 0}},
        {"L writes the last page, again on the last", fiveArticle, {"L", "l", "B", "\x1b"}, {0, 4, 4, 0}},
        {"Home goes to page 0", fiveArticle, {"D", "D", HOME, "\x1b"}, {0, 1, 2, 0}},
        {"quit keys do nothing inside", fiveArticle, {"Q", "I", "R", "D", "\x1b"}, {0, 1}},
        {"one page: D leaves at once", oneArticle, {"D"}, {0}},
        {"one page: B U L Home PgUp End write it again",
         oneArticle,
         {"B", "U", "L", HOME, PGUP, END, "\x1b"},
         {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, which the loop alone would not show.
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(read(c.article, c.bursts));
        EXPECT_EQ(pagesShown(consoleOutput()), c.shown);
    }
}

TEST_F(ArticleLoop, ClearsFirstThenWritesPageAndPromptEachTime) {
    ASSERT_TRUE(read(fiveArticle, {"D", "\x1b"}));
    const string prompt = onStream(navPromptText);
    // Compares the whole stream, so any extra byte fails: one clear at the start, then each page
    // followed by its prompt, and nothing for the ESC.
    EXPECT_EQ(consoleOutput(),
              "\x1b[2J" + screenOnStream(fivePages[0]) + prompt + screenOnStream(fivePages[1]) + prompt);
}

TEST_F(ArticleLoop, BlankPageIsPagedLikeAnyOther) {
    const Screen pages[] = {"\x1b[2J<P0>\n", "\x1b[2J"};
    const Article article{pages, 2};
    openMemoryConsole({"D", "\x1b"});
    readArticle(article, options);
    // The blank page's prompt stands on row 3 of an empty screen.
    const Frame& frame = consoleModel().frame();
    EXPECT_EQ(rowText(frame, 3, 1, 70), string(navPromptText + 1, 70));
    // Row 1 would still hold the first page's tag if the blank page had not cleared the screen.
    EXPECT_EQ(rowText(frame, 1), string(80, ' '));
}

TEST_F(ArticleLoop, F2SavesTheWholeArticleAndShowsPageZero) {
    ScratchDir dir;
    const string name = dir.file("whole.txt");
    // Stops here, before any typing, if the scratch path makes the name longer than 59 characters.
    ASSERT_LE(name.size(), 59u);
    // F2 on page 2; the name and Enter are typed in one go, the dialog reads
    // without discarding; then page 0 and ESC.
    ASSERT_TRUE(read(fiveArticle, {"D", "D", F2, name + "\r", "\x1b"}));
    EXPECT_EQ(pagesShown(consoleOutput()), (vector<int>{0, 1, 2, 0}));
    string expected = onStream(saveBannerText);
    ASSERT_EQ(expected.size(), 73u);
    // All five pages are expected though F2 was pressed on page 2, with no escape codes and with
    // two carriage returns before each line feed.
    expected += "<P0> first\r\r\n<P1> second\r\r\n<P2> third\r\r\n<P3> fourth\r\r\n<P4> fifth\r\r\n";
    EXPECT_EQ(readFile(name), expected);
    // The saved file must be the only one left behind.
    EXPECT_EQ(dir.names(), vector<string>{"whole.txt"});
}

TEST_F(ArticleLoop, AbandonedOrFailedSaveGoesBackToTheMenu) {
    ScratchDir dir;
    const struct {
        const char* what;
        vector<string> bursts;
        vector<int> shown;
    } cases[] = {
        {"ESC in the dialog", {"D", F2, "ab\x1b"}, {0, 1}},
        {"ESC before any name", {F2, "\x1b"}, {0}},
        {"a name that cannot be opened, then any key", {F2, dir.file("no/such/dir") + "\r", "x"}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Holds the last count passed to the hook. If it equals the number of bursts, the loop
        // used them all and did not wait for another key.
        int blocks = 0;
        openMemoryConsole(c.bursts);
        setKeyReadHook([&](int count) { blocks = count; });
        readArticle(fiveArticle, options);  // returns instead of showing a page again
        // The hook refers to blocks, a local of this pass, so it is removed before blocks goes out
        // of scope.
        setKeyReadHook(nullptr);
        EXPECT_EQ(blocks, static_cast<int>(c.bursts.size()));
        EXPECT_EQ(pagesShown(consoleOutput()), c.shown);
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST_F(ArticleLoop, BareModeNeverSaves) {
    options.bareMode = true;
    ScratchDir dir;
    // The name is typed even so: had F2 opened the dialog, a file would have been left to find.
    ASSERT_TRUE(read(fiveArticle, {F2, dir.file("x") + "\r", "\x1b"}));
    EXPECT_EQ(pagesShown(consoleOutput()), vector<int>{0});
    EXPECT_TRUE(dir.names().empty());
}

}  // namespace
