// The page navigator as a table: keys pressed, the page on screen, the page
// count, and the result.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/navigator.h"
#include "tests/support/program_test.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;
using namespace std::string_literals;

// Each extended key is two bytes, a zero and then a scan code, so the literals need the s suffix.
// Built from a plain char pointer, the string would end at the zero and be empty.
const string F1 = "\0\x3B"s, F2 = "\0\x3C"s, HOME = "\0\x47"s, PGUP = "\0\x49"s, END = "\0\x4F"s,
             PGDN = "\0\x51"s, UP = "\0\x48"s, F3 = "\0\x3D"s;

// Pages count from 0, so with 8 pages the last is 7. A result is a page index, NAV_QUIT or
// NAV_SAVE. An index equal to count means the reader went past the end: D on page 7 of 8 gives 8,
// and the navigator does not clamp it.
struct NavCase {
    const char* what;
    // Keys after the first in a burst are type-ahead. With {"xD", "U"} on page 2, x is ignored, D
    // is thrown away with the rest of its burst, and U gives 1. Had D counted, the result would be
    // 3.
    std::vector<string> bursts;  // one burst for each wait of the navigator
    int current;
    int count;
    bool bare;
    int result;
};

using Navigator = ProgramTest;

// Each case checks three things: the returned value, the number of waits it took, and what was
// written to the stream while waiting.
TEST_F(Navigator, KeysBecomePageIndexes) {
    const NavCase cases[] = {
        {"ESC", {"\x1b"}, 3, 8, false, NAV_QUIT},
        {"D", {"D"}, 3, 8, false, 4},
        {"d", {"d"}, 3, 8, false, 4},
        {"D on the last page has no upper bound", {"D"}, 7, 8, false, 8},
        {"PgDn", {PGDN}, 3, 8, false, 4},
        {"PgDn on the last page", {PGDN}, 7, 8, false, 8},
        {"U", {"U"}, 3, 8, false, 2},
        {"u on page 0 stays", {"u"}, 0, 8, false, 0},
        {"PgUp", {PGUP}, 3, 8, false, 2},
        {"PgUp on page 0 stays", {PGUP}, 0, 8, false, 0},
        {"B", {"B"}, 5, 8, false, 0},
        {"b", {"b"}, 5, 8, false, 0},
        {"Home", {HOME}, 5, 8, false, 0},
        {"L", {"L"}, 2, 8, false, 7},
        {"l on the last page", {"l"}, 7, 8, false, 7},
        {"End", {END}, 2, 8, false, 7},
        {"F2", {F2}, 2, 8, false, NAV_SAVE},
        {"count 1: D leaves", {"D"}, 0, 1, false, 1},
        {"count 1: PgDn leaves", {PGDN}, 0, 1, false, 1},
        {"count 1: U", {"U"}, 0, 1, false, 0},
        {"count 1: L", {"L"}, 0, 1, false, 0},
        {"count 1: End", {END}, 0, 1, false, 0},
        {"count 1: Home", {HOME}, 0, 1, false, 0},
        {"count 1: PgUp", {PGUP}, 0, 1, false, 0},
        {"quit and menu letters do nothing", {"Q", "R", "I", "q", "x", "\r", " ", "1", "L"}, 2, 8, false, 7},
        {"bytes above 0x7F do nothing", {"\x84", "\xC4", "\xFF", "d"}, 2, 8, false, 3},
        {"unknown extended keys do nothing", {UP, F3, "\0\x44"s, "U"}, 2, 8, false, 1},
        {"F1 shows help, then the next key counts", {F1, "x", "D"}, 2, 8, false, 3},
        {"type-ahead is discarded", {"xD", "U"}, 2, 8, false, 1},
        {"an extended key typed ahead is discarded whole", {"x" + PGDN, "U"}, 2, 8, false, 1},
        {"bare: ESC", {"\x1b"}, 3, 8, true, NAV_QUIT},
        {"bare: D", {"D"}, 3, 8, true, 4},
        {"bare: U", {"U"}, 3, 8, true, 2},
        {"bare: B", {"b"}, 3, 8, true, 0},
        {"bare: L", {"L"}, 3, 8, true, 7},
        {"bare: PgDn, PgUp, Home, End, F2, F1 do nothing",
         {PGDN, PGUP, HOME, END, F2, F1, "U"},
         3,
         8,
         true,
         2},
    };
    for (const NavCase& c : cases) {
        SCOPED_TRACE(c.what);
        options.bareMode = c.bare;
        openMemoryConsole(c.bursts);
        int blocks = 0;
        // The hook gets the running number of blocking reads, so blocks ends as the number of
        // waits. Comparing it with the number of bursts shows that ignored keys led to another
        // wait and that the deciding key ended the call at once.
        setKeyReadHook([&](int count) { blocks = count; });
        EXPECT_EQ(navigatePage(c.current, c.count, options), c.result);
        EXPECT_EQ(blocks, static_cast<int>(c.bursts.size()));
        // The prompt goes out once, however many keys were ignored, and
        // nothing else but a help pop-up.
        const string prompt = onStream(navPromptText);
        const string out = consoleOutput();
        bool popup = false;
        // F1 opens the help only outside bare mode. The bare case that also sends F1 must
        // therefore still produce the prompt and nothing more.
        for (const string& b : c.bursts) popup = popup || (b == F1 && !c.bare);
        EXPECT_EQ(out.compare(0, prompt.size(), prompt), 0);
        // The search starts at 1 to step over the copy at position 0, so a hit would be a second
        // prompt.
        EXPECT_EQ(out.find(prompt, 1), string::npos);
        // With a pop-up the stream also carries the drawing of the box, so only the position and
        // the single copy of the prompt can be checked.
        if (!popup) {
            EXPECT_EQ(out, prompt);
        }
    }
}

TEST_F(Navigator, PromptStandsOnRow25UnderAFullPage) {
    string page = "\x1b[2J";
    for (int i = 1; i <= 22; ++i) page += "line " + std::to_string(i) + "\n";
    openMemoryConsole({"\x1b"});
    putScreen(page.c_str());
    // The first of the 71 bytes is not among the visible text, which leaves 70 characters for
    // columns 1 to 70 of the row checked below. A longer prompt would break the cursor check as
    // well.
    EXPECT_EQ(std::strlen(navPromptText), 71u);
    EXPECT_EQ(navigatePage(0, 1, options), NAV_QUIT);
    const Frame& frame = consoleModel().frame();
    EXPECT_EQ(rowText(frame, 1, 1, 6), "line 1");
    EXPECT_EQ(rowText(frame, 25, 1, 70), string(navPromptText + 1, 70));
    // The frame's cursor counts from 0 while rowText counts from 1: 24 and 70 are row 25, column
    // 71, just after the prompt.
    EXPECT_EQ(frame.cursorRow, 24);
    EXPECT_EQ(frame.cursorCol, 70);
    EXPECT_EQ(consoleModel().scrollCount(), 0);
}

TEST_F(Navigator, F1ShowsTheReaderHelpOverThePage) {
    openMemoryConsole({F1, "x", "\x1b"});
    putScreen("\x1b[2JA page");
    Frame during;
    // The first wait takes F1 and the second is the help waiting for its closing key, so the frame
    // at count 2 has the pop-up on screen.
    setKeyReadHook([&](int count) {
        if (count == 2) during = consoleModel().frame();
    });
    const Frame before = consoleModel().frame();
    EXPECT_EQ(navigatePage(0, 3, options), NAV_QUIT);
    // The help text is laid out in rows of 49 characters, the width of columns 17 to 65. Offset 49
    // is therefore its second row.
    EXPECT_EQ(rowText(during, 5, 17, 65), string(readerHelpText + 49, 49));
    // The prompt was not written again: the screen is as it was after it.
    EXPECT_EQ(consoleOutput().find(onStream(navPromptText)), consoleOutput().rfind(onStream(navPromptText)));
    EXPECT_EQ(rowText(consoleModel().frame(), 5, 17, 65), rowText(before, 5, 17, 65));
}

}  // namespace
