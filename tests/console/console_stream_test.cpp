// The console in memory: stream mode's bytes, window operations arriving as
// cells, and the bursts of keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "screen/screen_model.h"

namespace {

std::string withCrLf(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

// A console reading the stream: the bytes fed to a fresh screen model.
ScreenModel farConsole(const std::string& stream) {
    ScreenModel far;
    far.feed(stream.data(), stream.size());
    return far;
}

// A program that forgets to install a console is stopped at its first call,
// saying so, rather than given the real terminal (raw mode, the alternate
// screen). The check runs in a fresh process, where nothing is installed.
TEST(NoConsole, ACallWithNoneInstalledStopsAndSaysSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(putText("x"), "before any console was installed");
    EXPECT_DEATH(readKeyNoEcho(), "before any console was installed");
}

TEST(StreamMode, BytesGoOutExactlyWithCrLf) {
    openMemoryConsole({}, true);
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::string screen =
        "\x1b[2J\x1b[1;33;44mTitle\x1b[0m\n\n\x1b[5;1H\xC9\xCD\xBB\x1b[s\x1b[u\x1b[?25h";
    putText(all.c_str());
    putScreen(screen.c_str());
    putText("\n\nlast");
    EXPECT_EQ(consoleOutput(), withCrLf(all) + withCrLf(screen) + "\r\n" + "\r\n\r\nlast");
}

// A pop-up drawn with the window operations, as the help box does it.
void popUp(unsigned char* saved) {
    EXPECT_EQ(saveRect(17, 4, 65, 20, saved), 1);
    setWindow(17, 4, 65, 20);
    setTextColor(14);
    setTextBackground(1);
    clearWindow();
    setWindow(18, 5, 64, 19);
    windowWrite("Help for the reader\r\n\xB3 box \xC4\xC4 glyphs \x01\x02\x7F\b\bX\a");
    std::string longText(700, 'w');
    windowWrite(longText.c_str());  // wraps and scrolls inside the window
    setTextColor(132);              // blinking red
    windowWrite("blink");
}

TEST(StreamMode, WindowOperationsArriveAsCells) {
    openMemoryConsole({"k"}, true);
    putScreen("\x1b[2J\x1b[1;32;41mGreen on red\x1b[0;36m cyan\n\xDB\xDB\xB0\xB1\xB2");
    putText("\x1b[10;30H\x1b[1;5;37;44mstream colours");
    unsigned char saved[49 * 17 * 2];
    popUp(saved);
    EXPECT_EQ(readKeyEcho().key, 'k');
    ScreenModel far = farConsole(consoleOutput());
    EXPECT_EQ(far.frame(), consoleModel().frame());
    EXPECT_EQ(far.streamAttr(), consoleModel().streamAttr());  // the stream's colours put back

    // Restored, and the stream goes on in its own colours where the cursor stands.
    EXPECT_EQ(restoreRect(17, 4, 65, 20, saved), 1);
    putText("\x1b[12;1Hafter \x1b[31mred");
    far = farConsole(consoleOutput());
    EXPECT_EQ(far.frame(), consoleModel().frame());
    EXPECT_EQ(far.scrollCount(), 0);
    EXPECT_EQ(far.frame().at(11, 0).attr, 0x9F);  // bright white on blue, blinking
}

TEST(StreamMode, AWindowOpThatChangesNothingSendsNothing) {
    openMemoryConsole({}, true);
    putText("abc");
    const std::string before = consoleOutput();
    setTextColor(7);
    setTextBackground(0);
    unsigned char cells[4];
    ASSERT_EQ(saveRect(1, 1, 2, 1, cells), 1);
    ASSERT_EQ(restoreRect(1, 1, 2, 1, cells), 1);
    EXPECT_EQ(consoleOutput(), before);
    EXPECT_EQ(saveRect(1, 1, 81, 1, cells), 0);
}

TEST(StreamMode, TheLastCellNeverScrollsTheFarConsole) {
    openMemoryConsole({}, true);
    putText("\x1b[2Jtop line");
    setWindow(1, 25, 80, 25);
    setTextBackground(4);
    clearWindow();
    ScreenModel far = farConsole(consoleOutput());
    EXPECT_EQ(far.scrollCount(), 0);
    EXPECT_EQ(far.frame().at(0, 0).ch, 't');
    for (int c = 0; c < SCREEN_COLS - 1; ++c) EXPECT_EQ(far.frame().at(24, c).attr, 0x47) << c;
}

TEST(MemoryConsole, EachBurstIsTypedAheadOnlyWithinItself) {
    std::vector<int> blocks;
    openMemoryConsole({"ab", "", "c"}, true);
    setKeyReadHook([&](int n) { blocks.push_back(n); });
    EXPECT_FALSE(keyWaiting());  // nothing is readable before the program blocks
    EXPECT_EQ(readKeyNoEcho().key, 'a');
    EXPECT_TRUE(keyWaiting());
    EXPECT_EQ(readKeyNoEcho().key, 'b');
    EXPECT_FALSE(keyWaiting());  // the next burst waits for the next block
    EXPECT_EQ(readKeyNoEcho().key, 'c');
    EXPECT_EQ(readKeyNoEcho().event, KeyEvent::hungUp);
    EXPECT_EQ(blocks, (std::vector<int>{1, 2, 3, 4}));
}

TEST(MemoryConsole, TheOutputIsOutWhenTheConsoleCloses) {
    openMemoryConsole({}, true);
    putText("bye");
    closeConsole();
    EXPECT_EQ(consoleOutput(), "bye");
    openMemoryConsole({}, true);  // every open starts afresh
    EXPECT_EQ(consoleOutput(), "");
    EXPECT_EQ(consoleModel().frame(), ScreenModel().frame());
}

TEST(MemoryConsole, PaintedOutputAppearsAtTheKeyRead) {
    openMemoryConsole({"x"}, false);
    putScreen("\x1b[2Jpainted");
    EXPECT_EQ(consoleOutput(), "");  // nothing until the program waits for a key
    EXPECT_EQ(readKeyNoEcho().key, 'x');
    const std::string painted = consoleOutput();
    EXPECT_NE(painted.find("painted"), std::string::npos);
    EXPECT_EQ(readKeyNoEcho().event, KeyEvent::hungUp);
    EXPECT_EQ(consoleOutput(), painted);  // an unchanged screen sends nothing more
}

}  // namespace
