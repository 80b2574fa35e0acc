// The key discipline: extended keys finished only by readExtendedKey, bare mode
// swallowing them, type-ahead discarded by the menu key read, and the F1 help
// pop-up drawn over the screen and taken away again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "input/help_popup.h"
#include "input/keys.h"
#include "input/menu_keys.h"
#include "issue/catalogue.h"
#include "tests/support/program_test.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;
using namespace std::string_literals;

// A screen full of distinct cells, so that a restore that misses one shows.
void writePatternScreen() {
    string text = "\x1b[2J\x1b[1;32;44m";
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 79; ++col) text += static_cast<char>('!' + (row * 7 + col) % 90);
        text += '\n';
    }
    putText(text.c_str());
}

using Keys = ProgramTest;

// Keys after the zero byte, and what readExtendedKey makes of them.
struct ExtendedCase {
    int scan;
    int normal;
    int bare;
};

TEST_F(Keys, ExtendedKeysAreReducedToTheSixTheReaderKnows) {
    const ExtendedCase cases[] = {
        {0x3B, SCAN_F1, 0x20},  {0x3C, SCAN_F2, 0x20},   {0x47, SCAN_HOME, 0x20}, {0x49, SCAN_PGUP, 0x20},
        {0x4F, SCAN_END, 0x20}, {0x51, SCAN_PGDN, 0x20}, {0x48, 0, 0x20},         {0x4B, 0, 0x20},
        {0x52, 0, 0x20},        {0x53, 0, 0x20},         {0x3D, 0, 0x20},         {0x44, 0, 0x20},
        {0x86, 0, 0x20},        {0x20, 0, 0x20},
    };
    for (const ExtendedCase& c : cases) {
        for (bool bare : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "scan 0x" << std::hex << c.scan << (bare ? " bare" : ""));
            options.bareMode = bare;
            // The scan code, then a key that closes a pop-up if one opens.
            openMemoryConsole({string(1, static_cast<char>(c.scan)) + "x"});
            EXPECT_EQ(readExtendedKey(HELP_READER, options), bare ? c.bare : c.normal);
            // Exactly the scan code was read, plus the closing key for F1.
            const bool popup = !bare && c.scan == SCAN_F1;
            EXPECT_EQ(keyWaiting(), !popup);
        }
    }
}

TEST_F(Keys, MenuKeyReadDiscardsTypeAheadAndSkipsExtendedKeys) {
    // Typed ahead of the read: two extended keys and a letter, all dropped;
    // then PgDn (whose scan code is the letter Q) and F3 are read and passed
    // over; only the A typed after them counts.
    openMemoryConsole({"x\0\x3B\0\x51Q"s, "\0\x51"s, "\0\x3D"s, "A"});
    EXPECT_EQ(nextKey(), 'x');  // the caller's last key; the rest is typed ahead
    int blocks = 0;
    setKeyReadHook([&](int count) { blocks = count; });
    EXPECT_EQ(readMenuKey(HELP_WELCOME, options), 'A');
    EXPECT_EQ(blocks, 4);
    EXPECT_EQ(consoleOutput(), "");
}

TEST_F(Keys, FlushedAndPlainKeyWaitsReadOneByte) {
    openMemoryConsole({"\0\x3B"s, "ab"});
    plainKeyWait();  // takes the zero byte only
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(nextKey(), 0x3B);
    flushedKeyWait();  // nothing waits to be flushed; takes a
    EXPECT_EQ(nextKey(), 'b');

    openMemoryConsole({"xy", "z"});
    EXPECT_EQ(nextKey(), 'x');
    flushedKeyWait();  // y is discarded, z is the key waited for
    EXPECT_FALSE(keyWaiting());
}

struct PopupShown {
    Frame before;
    Frame during;
    bool captured = false;
};

// Runs the pop-up over the pattern screen; the frame while it waits is kept.
PopupShown runPopup(int context, std::vector<string> bursts, bool withBuffer = true) {
    openMemoryConsole(std::move(bursts));
    writePatternScreen();
    PopupShown shown;
    shown.before = consoleModel().frame();
    setKeyReadHook([&](int count) {
        if (count == 1) {
            shown.during = consoleModel().frame();
            shown.captured = true;
        }
    });
    if (withBuffer) {
        showHelpPopup(context);
    } else {
        showHelpPopupWith(context, nullptr);
    }
    setKeyReadHook(nullptr);
    return shown;
}

TEST_F(Keys, HelpPopupShowsItsTextBlackOnCyanAndPutsTheScreenBack) {
    const struct {
        int context;
        const char* text;
    } cases[] = {{HELP_WELCOME, welcomeHelpText}, {HELP_READER, readerHelpText}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        ASSERT_EQ(std::strlen(c.text), 833u);
        const PopupShown shown = runPopup(c.context, {"Q", "I"});
        const Frame& before = shown.before;
        ASSERT_TRUE(shown.captured);
        for (int row = 4; row <= 20; ++row) {
            EXPECT_EQ(rowText(shown.during, row, 17, 65), string(c.text + (row - 4) * 49, 49))
                << "row " << row;
            for (int col = 17; col <= 65; ++col)
                ASSERT_EQ(cellAttr(shown.during, row, col), 0x30) << row << "," << col;
        }
        // Row 21 of the rectangle and everything outside it are untouched.
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                if (row < 4 || row > 20 || col < 17 || col > 65) {
                    ASSERT_EQ(shown.during.at(row - 1, col - 1), before.at(row - 1, col - 1))
                        << row << "," << col;
                }
            }
        }
        // The cells come back; the closing Q was consumed, I still waits.
        EXPECT_TRUE(sameCells(consoleModel().frame(), before));
        EXPECT_FALSE(keyWaiting());
        EXPECT_EQ(nextKey(), 'I');
        // Colours stay black on cyan and the window is the whole screen again.
        EXPECT_EQ(consoleModel().windowAttr(), 0x30);
        EXPECT_EQ(consoleModel().frame().cursorRow, 0);
        EXPECT_EQ(consoleModel().frame().cursorCol, 0);
    }
}

TEST_F(Keys, HelpPopupOfAnUnknownContextShowsNothingButWaitsAndRestores) {
    const PopupShown shown = runPopup(7, {"x"});
    const Frame& before = shown.before;
    ASSERT_TRUE(shown.captured);
    for (int row = 4; row <= 21; ++row)
        EXPECT_EQ(rowText(shown.during, row, 17, 65), rowText(before, row, 17, 65));
    EXPECT_TRUE(sameCells(consoleModel().frame(), before));
}

TEST_F(Keys, HelpPopupWithoutASaveBufferStaysOnScreen) {
    const PopupShown shown = runPopup(HELP_READER, {"x"}, false);
    ASSERT_TRUE(shown.captured);
    EXPECT_TRUE(sameCells(consoleModel().frame(), shown.during));
    EXPECT_EQ(rowText(consoleModel().frame(), 5, 17, 65), string(readerHelpText + 49, 49));
}

TEST_F(Keys, SecondF1WaitingClosesThePopupAndIsThenDiscarded) {
    // F1 opens the pop-up; a second F1 already typed closes it with its zero
    // byte, and the menu read's flush drops its scan code.
    openMemoryConsole({"\0\x3B\0\x3B"s, "A"});
    writePatternScreen();
    const Frame before = consoleModel().frame();
    int blocks = 0;
    setKeyReadHook([&](int count) { blocks = count; });
    EXPECT_EQ(readMenuKey(HELP_READER, options), 'A');
    EXPECT_EQ(blocks, 2);
    EXPECT_TRUE(sameCells(consoleModel().frame(), before));
}

TEST_F(Keys, BareModeOpensNoPopup) {
    options.bareMode = true;
    openMemoryConsole({"\0\x3B"s, "A"});
    writePatternScreen();
    const Frame before = consoleModel().frame();
    const string out = consoleOutput();
    EXPECT_EQ(readMenuKey(HELP_WELCOME, options), 'A');
    EXPECT_EQ(consoleOutput(), out);
    EXPECT_EQ(consoleModel().frame(), before);
}

}  // namespace
