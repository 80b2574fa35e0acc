// The screen model against the console's stream and window rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screen/screen_model.h"

namespace {

// Drives ScreenModel by two routes and checks the cells, attributes, cursor and counters it ends
// with. Byte streams with escape sequences go in through feed, while setWindow, the colour setters
// and windowPut or windowWrite draw inside a rectangle of the same frame. The tests build their
// own models, so no state passes between them. Streams and window calls count rows and columns
// from 1 but frame() counts from 0, which is why many checks add or subtract one.
void feed(ScreenModel& m, const std::string& s) {
    m.feed(s.data(), s.size());
}

// A blank row gives an empty string: find_last_not_of returns npos, and npos + 1 wraps to 0.
// Blanks on the left stay, so tests that look inside a window cut them off with substr.
std::string rowText(const ScreenModel& m, int row) {  // 1-based, trailing blanks dropped
    std::string s;
    for (int c = 0; c < SCREEN_COLS; ++c) s += static_cast<char>(m.frame().at(row - 1, c).ch);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

struct StreamCase {
    const char* name;
    std::string bytes;
    int row, col;          // expected 1-based cursor
    int cellRow, cellCol;  // a cell to look at
    uint8_t ch, attr;
};

class StreamCases : public ::testing::TestWithParam<StreamCase> {};

// The cursor is read after the whole stream, so a case that ends in a glyph expects the column
// after it: Q put at 5;10 leaves the cursor at column 11.
TEST_P(StreamCases, CursorAndCell) {
    const StreamCase& c = GetParam();
    ScreenModel m;
    feed(m, c.bytes);
    EXPECT_EQ(m.frame().cursorRow + 1, c.row) << c.name;
    EXPECT_EQ(m.frame().cursorCol + 1, c.col) << c.name;
    const Cell& cell = m.frame().at(c.cellRow - 1, c.cellCol - 1);
    EXPECT_EQ(cell.ch, c.ch) << c.name;
    EXPECT_EQ(cell.attr, c.attr) << c.name;
}

// The attribute keeps the foreground in its low four bits, the background in the next three and
// blink in the top bit. Stream colours have red as 1 and blue as 4, the PC has them the other way
// round, so 33;41 gives 0x46. For 5;1;37;42 the sum is 0x80 blink + 0x20 green + 0x08 bright +
// 0x07 white = 0xAF.
INSTANTIATE_TEST_SUITE_P(
    Stream, StreamCases,
    ::testing::Values(
        StreamCase{"clear then text at home", "\x1b[2JAB", 1, 3, 1, 1, 'A', 0x07},
        StreamCase{"bright black is dark grey", "\x1b[1;30mX", 1, 2, 1, 1, 'X', 0x08},
        StreamCase{"0;m resets like 0m", "\x1b[1;33;44m\x1b[0;mX", 1, 2, 1, 1, 'X', 0x07},
        StreamCase{"empty m resets", "\x1b[1;5;31m\x1b[mX", 1, 2, 1, 1, 'X', 0x07},
        StreamCase{"ANSI order to PC colours", "\x1b[33;41mX", 1, 2, 1, 1, 'X', 0x46},
        StreamCase{"blink bit", "\x1b[5;1;37;42mX", 1, 2, 1, 1, 'X', 0xAF},
        StreamCase{"unknown SGR numbers ignored", "\x1b[1;33;4;7;38mX", 1, 2, 1, 1, 'X', 0x0E},
        StreamCase{"position row;col", "\x1b[5;10HQ", 5, 11, 5, 10, 'Q', 0x07},
        StreamCase{"omitted row is 1", "\x1b[;7HQ", 1, 8, 1, 7, 'Q', 0x07},
        StreamCase{"row only", "\x1b[4HQ", 4, 2, 4, 1, 'Q', 0x07},
        StreamCase{"bare H is home", "\x1b[9;9H\x1b[HQ", 1, 2, 1, 1, 'Q', 0x07},
        StreamCase{"255D reaches column 1", "\x1b[3;40H\x1b[255DQ", 3, 2, 3, 1, 'Q', 0x07},
        StreamCase{"moves stop at edges", "\x1b[200A\x1b[200C", 1, 80, 1, 1, ' ', 0x07},
        StreamCase{"down stops on row 25, no scroll", "\x1b[1;1HX\x1b[99B", 25, 2, 1, 1, 'X', 0x07},
        StreamCase{"omitted count is 1", "\x1b[5;5H\x1b[A\x1b[CQ", 4, 7, 4, 6, 'Q', 0x07},
        StreamCase{"save and restore", "\x1b[7;7H\x1b[s\x1b[20;1Hx\x1b[uQ", 7, 8, 7, 7, 'Q', 0x07},
        StreamCase{"LF is CR LF", "ab\ncd", 2, 3, 2, 1, 'c', 0x07},
        StreamCase{"CR alone", "abc\rX", 1, 2, 1, 1, 'X', 0x07},
        StreamCase{"control bytes are glyphs", "\x01\x04\x7f", 1, 4, 1, 2, 0x04, 0x07},
        StreamCase{"2J blanks in current colours", "\x1b[44m\x1b[2J", 1, 1, 25, 80, ' ', 0x17},
        StreamCase{"unsupported sequence consumed", "\x1b[?25lA\x1b[1KB\x1b[3JC", 1, 4, 1, 1, 'A', 0x07},
        StreamCase{"ESC and a non-bracket byte dropped",
                   "\x1b"
                   "cA",
                   1, 2, 1, 1, 'A', 0x07}));

// The cursor moves on as soon as the 80th glyph lands, not when the next one arrives, so the LF
// that follows goes from row 2 to row 3.
TEST(ScreenModel, GlyphInColumn80WrapsAtOnce) {
    ScreenModel m;
    feed(m, std::string(80, 'x'));
    EXPECT_EQ(m.frame().cursorRow, 1);
    EXPECT_EQ(m.frame().cursorCol, 0);
    feed(m, "\nY");  // an 80-character line and LF leave an empty row
    EXPECT_EQ(rowText(m, 2), "");
    EXPECT_EQ(rowText(m, 3), "Y");
}

TEST(ScreenModel, LineFeedOnRow25ScrollsAndBottomRightCellScrolls) {
    ScreenModel m;
    // Two LFs from row 23 reach row 25 without a scroll. The third finds no row below and lifts
    // the screen by one, which takes "top" off row 1.
    feed(m, "top\x1b[23;1H\n\n");
    EXPECT_EQ(m.scrollCount(), 0);
    feed(m, "\n");
    EXPECT_EQ(m.scrollCount(), 1);
    EXPECT_EQ(rowText(m, 1), "");
    ScreenModel n;
    // 2B goes to row 25 and 79C to column 80, so z fills the last cell. The scroll this causes
    // carries it up to row 24, index 23.
    feed(n, "\x1b[23;1H\x1b[2B\x1b[79Cz");
    EXPECT_EQ(n.scrollCount(), 1);
    EXPECT_EQ(n.frame().at(23, 79).ch, 'z');
}

TEST(ScreenModel, SetWindowBoundsAndColours) {
    ScreenModel m;
    // The arguments are left, top, right and bottom. An accepted window puts the cursor in its top
    // left cell, here index 3, 16.
    EXPECT_TRUE(m.setWindow(17, 4, 65, 21));
    EXPECT_EQ(m.frame().cursorRow, 3);
    EXPECT_EQ(m.frame().cursorCol, 16);
    EXPECT_FALSE(m.setWindow(1, 1, 80, 26));
    EXPECT_FALSE(m.setWindow(10, 1, 9, 5));
    EXPECT_EQ(m.frame().cursorCol, 16);  // unchanged by a refused window
    m.setTextColor(0);
    m.setTextBackground(3);
    EXPECT_EQ(m.windowAttr(), 0x30);
    // 132 is 128 for blink plus 4 for red; with background 3 kept the byte is 0x80 + 0x30 + 0x04 =
    // 0xB4.
    m.setTextColor(132);  // blinking red keeps the background
    EXPECT_EQ(m.windowAttr(), 0xB4);
    m.setTextBackground(7);
    EXPECT_EQ(m.windowAttr(), 0xF4);
}

TEST(ScreenModel, HelpTextFillsSeventeenRowsOfTheWindowUnscrolled) {
    ScreenModel m;
    feed(m, "\x1b[21;17HKEEP");
    m.setTextColor(0);
    m.setTextBackground(3);
    m.setWindow(17, 4, 65, 21);
    // The window is 49 columns by 18 rows and 833 is 49 * 17, so the last character fills the 17th
    // row and the cursor wraps below it. Another 49 characters would fill the bottom right cell
    // and scroll the first row away.
    for (int i = 0; i < 833; ++i) m.windowPut(static_cast<uint8_t>('a' + i % 26));
    EXPECT_EQ(m.frame().cursorRow, 20);  // start of the window's 18th row
    EXPECT_EQ(m.frame().cursorCol, 16);
    EXPECT_EQ(m.frame().at(3, 16).ch, 'a');  // first character not scrolled away
    EXPECT_EQ(m.frame().at(3, 16).attr, 0x30);
    // KEEP was on the window's last row before the window was set, so it also shows that setWindow
    // clears nothing.
    EXPECT_EQ(rowText(m, 21).substr(16), "KEEP");
}

TEST(ScreenModel, WindowWriteControlsWrapAndScroll) {
    ScreenModel m;
    m.setWindow(10, 5, 14, 6);  // 5 columns by 2 rows
    // In a window LF goes straight down and keeps the column, unlike LF in the stream. After X the
    // cursor is at index 10, so Y lands there, and the two BS lead back to index 9 for Z.
    for (char c : std::string("ab\rX\nY\b\bZ\a")) m.windowPut(static_cast<uint8_t>(c));
    EXPECT_EQ(rowText(m, 5).substr(9), "Xb");
    EXPECT_EQ(m.frame().at(5, 9).ch, 'Z');  // BS stops at the left column, erases nothing
    EXPECT_EQ(m.frame().at(5, 10).ch, 'Y');
    EXPECT_EQ(m.bellCount(), 1);
    ScreenModel s;
    s.setWindow(10, 5, 14, 6);
    for (char c : std::string("12345abcde")) s.windowPut(static_cast<uint8_t>(c));
    // Filling the bottom row's last cell scrolls the window at once.
    EXPECT_EQ(rowText(s, 5).substr(9), "abcde");
    EXPECT_EQ(rowText(s, 6), "");
    EXPECT_EQ(s.frame().cursorRow, 5);
    EXPECT_EQ(s.frame().cursorCol, 9);
}

// windowWrite draws a text as windowPut draws each of its bytes: controls,
// wraps, scrolls, and a cursor the stream left outside the window.
TEST(ScreenModel, WindowWriteIsWindowPutOfEachByte) {
    const std::string texts[] = {"plain text that wraps and wraps and scrolls the little window away",
                                 "ab\rX\nY\b\bZ\a", "\n\n\n\n\n\n12345\r\n67890", std::string(200, 'w')};
    for (const std::string& text : texts) {
        ScreenModel put, write;
        for (ScreenModel* m : {&put, &write}) {
            feed(*m, "\x1b[1;1H");  // the cursor outside the window
            m->setTextBackground(4);
            m->setWindow(10, 5, 14, 7);
            // This has to come after setWindow, which moves the cursor into the window. Row 20,
            // column 60 is outside it, so both models start drawing from there.
            feed(*m, "\x1b[20;60H");
        }
        for (char c : text) put.windowPut(static_cast<uint8_t>(c));
        write.windowWrite(text.c_str());
        EXPECT_TRUE(put.frame() == write.frame()) << text;
        EXPECT_EQ(put.bellCount(), write.bellCount()) << text;
    }
}

TEST(ScreenModel, SaveAndRestoreRectangle) {
    ScreenModel m;
    feed(m, "\x1b[2;2H\x1b[1;31mAB");
    // Two bytes for each cell, the character and then its attribute, for columns 2 to 4 of rows 2
    // and 3.
    unsigned char buf[2 * 3 * 2];
    EXPECT_TRUE(m.saveRect(2, 2, 4, 3, buf));
    EXPECT_EQ(buf[0], 'A');
    EXPECT_EQ(buf[1], 0x0C);
    // A window over the full screen lets clearWindow wipe the saved cells, so the B found later
    // can only come from buf.
    m.setWindow(1, 1, 80, 25);
    m.clearWindow();
    EXPECT_TRUE(m.restoreRect(2, 2, 4, 3, buf));
    EXPECT_EQ(m.frame().at(1, 2).ch, 'B');
    EXPECT_EQ(m.frame().at(0, 0).ch, ' ');
    EXPECT_FALSE(m.saveRect(0, 1, 4, 3, buf));
    // Columns 70 to 81 by three rows would take 72 bytes and buf has 12, so the refusal must come
    // before the buffer is read.
    EXPECT_FALSE(m.restoreRect(70, 1, 81, 3, buf));
}

}  // namespace
