// The section menu loop over a small fixture section: item letters in both
// cases, the command keys, screen items, a sub-menu, and nothing written for a
// key that means nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "shell/section_menu.h"
#include "tests/support/program_test.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;
using std::vector;
using namespace std::string_literals;

// Each key is a zero byte followed by a scan code. The s suffix keeps both bytes: taken as a plain
// C string, the literal would end at its leading zero and be empty.
const string F1 = "\0\x3B"s, F2 = "\0\x3C"s, PGDN = "\0\x51"s, PGUP = "\0\x49"s;

// Page marks carry no colon, so marks() knows them by their leading P.
const Screen storyPages[] = {"\x1b[2J<P0> story\n", "\x1b[2J<P1> story\n"};
const Article story{storyPages, 2};
const Screen menuMain = "\x1b[2J\x1b[10;12H<M:main>\x1b[23;1H\x1b[0m";
const Screen menuSub = "\x1b[2J\x1b[10;12H<M:sub>\x1b[23;1H\x1b[0m";
const Screen pictureA = "\x1b[2J\x1b[5;5H<S:a>\x1b[23;1H";
const Screen pictureB = "\x1b[2J\x1b[5;5H<S:b>\x1b[23;1H";

// Of the three pointers, only the one that matches the item's kind is set. The count in the
// Section that uses an array is written by hand and has to follow the array's length.
const SectionItem subItems[] = {
    {'A', ItemKind::screen, nullptr, pictureA, nullptr},
    {'B', ItemKind::screen, nullptr, pictureB, nullptr},
};
const Section subMenu{"Sub", menuSub, subItems, 2};
// C and Z stay free here, because tests below press them as keys that mean nothing.
const SectionItem mainItems[] = {
    {'A', ItemKind::subMenu, nullptr, nullptr, &subMenu},
    {'B', ItemKind::article, &story, nullptr, nullptr},
    {'J', ItemKind::screen, nullptr, pictureB, nullptr},
};
const Section mainMenu{"Main", menuMain, mainItems, 3};

// The Screens written, in order, by their marks: menus, screen items, pages.
vector<string> marks(const string& out) {
    vector<string> found;
    for (size_t at = out.find('<'); at != string::npos; at = out.find('<', at + 1)) {
        const size_t end = out.find('>', at);
        // With no closing bracket left, no later mark can be complete either.
        if (end == string::npos) break;
        const string mark = out.substr(at + 1, end - at - 1);
        // Other bracketed text is dropped. For an empty pair, mark[0] is the string's terminating
        // zero, which is no P.
        if (mark.find(':') != string::npos || mark[0] == 'P') found.push_back(mark);
    }
    return found;
}

struct MenuRun {
    bool returned = false;  // false: the program ended inside
    string out;
};

// One burst is what one blocking key read receives, so several bytes in a string count as typed
// ahead.
MenuRun runMenu(vector<string> bursts, const ReaderOptions& options = {}) {
    openMemoryConsole(std::move(bursts));
    MenuRun run;
    // Any Flow but back leaves returned false, which tells a quit from an ordinary return.
    run.returned = runSectionMenu(mainMenu, options) == Flow::back;
    run.out = consoleOutput();
    return run;
}

using SectionMenu = ProgramTest;

TEST_F(SectionMenu, ItemsOpenAndTheMenuComesBack) {
    using V = vector<string>;
    // In the sub-menu case A opens M:sub, a shows S:a, x closes the picture and M:sub is written
    // again; R goes back to M:main, A opens M:sub once more, the first ESC returns to M:main and
    // the second leaves it. In the lower-case article case the second D pages past P1, which
    // closes the article. PgDn's second byte is 0x51, the letter Q: left in the queue, it would
    // start the closing sequence.
    const struct {
        const char* what;
        vector<string> bursts;
        V shown;
    } cases[] = {
        {"ESC returns", {"\x1b"}, V{"M:main"}},
        {"R returns", {"R"}, V{"M:main"}},
        {"r returns", {"r"}, V{"M:main"}},
        {"an article, left with ESC, then the menu",
         {"B", "D", "\x1b", "\x1b"},
         V{"M:main", "P0", "P1", "M:main"}},
        {"lower case opens the same item", {"b", "D", "D", "R"}, V{"M:main", "P0", "P1", "M:main"}},
        {"a screen item closes on any key, ESC included",
         {"J", "\x1b", "j", "Q", "R"},
         V{"M:main", "S:b", "M:main", "S:b", "M:main"}},
        {"sub-menu: R and ESC go back one level each",
         {"A", "a", "x", "R", "A", "\x1b", "\x1b"},
         V{"M:main", "M:sub", "S:a", "M:sub", "M:main", "M:sub", "M:main"}},
        {"unknown keys and bytes above 0x7F write nothing",
         {"C", "Z", "1", " ", "\r", "\x80", "\xC1", "\xFF", "\0\x48"s, F2, PGUP, "\x1b"},
         V{"M:main"}},
        {"a screen item closed by PgDn: its second byte, Q, is discarded",
         {"J", PGDN, "\x1b"},
         V{"M:main", "S:b", "M:main"}},
        {"a key typed while the picture is written closes it", {"Jx", "\x1b"}, V{"M:main", "S:b", "M:main"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MenuRun run = runMenu(c.bursts);
        EXPECT_TRUE(run.returned);
        EXPECT_EQ(marks(run.out), c.shown);
    }
}

TEST_F(SectionMenu, IgnoredKeysWriteNothingAtAll) {
    const MenuRun run = runMenu({"C", "z", "\x80", F2, "\x1b"});
    // The whole output is compared, not its marks, so even a stray cursor move or colour code
    // would fail.
    EXPECT_EQ(run.out, screenOnStream(menuMain));
}

TEST_F(SectionMenu, InstantQuitEndsAtOnceWritingNothing) {
    for (const vector<string>& bursts :
         {vector<string>{"I"}, vector<string>{"i"}, vector<string>{"A", "I"}}) {
        const MenuRun run = runMenu(bursts);
        EXPECT_FALSE(run.returned);
        // One burst quits from the main menu, two from the sub-menu; that menu's bytes must be the
        // last ones written.
        const string last = bursts.size() == 1 ? screenOnStream(menuMain) : screenOnStream(menuSub);
        EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
    }
}

TEST_F(SectionMenu, QuitPlaysTheClosingScreensOnceFromAnyDepth) {
    for (const vector<string>& bursts :
         {vector<string>{"Q", "1", "2", "3"}, vector<string>{"A", "q", "1", "2", "3"}}) {
        int blocks = 0;
        openMemoryConsole(bursts);
        setKeyReadHook([&](int count) { blocks = count; });
        EXPECT_EQ(runSectionMenu(mainMenu, options), Flow::quit);
        const string closing = screenOnStream(closingQuoteScreen) + screenOnStream(closingBoardScreen) +
                               screenOnStream(farewellScreen) + screenOnStream("\x1b[0;m");
        const string out = consoleOutput();
        // The sizes are unsigned: without this check, a short output would make the subtraction
        // below wrap.
        ASSERT_GE(out.size(), closing.size());
        // The closing sequence is the last thing written; the reset line once.
        EXPECT_EQ(out.substr(out.size() - closing.size()), closing);
        // One block per burst: the menu reads come first, then one each for the quote, board and
        // farewell screens.
        EXPECT_EQ(blocks, static_cast<int>(bursts.size()));
    }
}

TEST_F(SectionMenu, TypedAheadQQPassesTheQuoteScreenAtOnce) {
    int blocks = 0;
    // The first Q quits the menu and the second is still queued when the quote screen waits, so
    // that wait does not block. A flush there would call for a fourth burst.
    openMemoryConsole({"QQ", "1", "2"});
    setKeyReadHook([&](int count) { blocks = count; });
    EXPECT_EQ(runSectionMenu(mainMenu, options), Flow::quit);
    // QQ, then one key each for the board and the farewell screen.
    EXPECT_EQ(blocks, 3);
}

TEST_F(SectionMenu, F1ShowsReaderHelpAndTheMenuIsNotWrittenAgain) {
    Frame during;
    openMemoryConsole({F1, "k", "\x1b"});
    setKeyReadHook([&](int count) {
        // The second block comes while the help is open, before k closes it.
        if (count == 2) during = consoleModel().frame();
    });
    runSectionMenu(mainMenu, options);
    // Columns 17 to 65 are 49 cells, one line of the help text, so an offset of 49 is its second
    // line.
    EXPECT_EQ(rowText(during, 5, 17, 65), string(readerHelpText + 49, 49));
    EXPECT_EQ(marks(consoleOutput()), vector<string>{"M:main"});
    // The mark was written once, yet its cells are back: the pop-up restored what it covered.
    EXPECT_EQ(rowText(consoleModel().frame(), 10, 12, 19), "<M:main>");
}

TEST_F(SectionMenu, BareModeSwallowsF1) {
    // Both bytes of F1 must be consumed without opening help, and the ESC after it must still
    // leave the menu.
    options.bareMode = true;
    const MenuRun run = runMenu({F1, "\x1b"}, options);
    EXPECT_EQ(run.out, screenOnStream(menuMain));
}

}  // namespace
