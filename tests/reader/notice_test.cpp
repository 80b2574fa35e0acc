// The notice runs: paged like an article from page 0, left with ESC or past the
// last page, and F2 refused in a box before the run starts over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/notice.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/program_test.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;
using std::vector;
using namespace std::string_literals;

const string F1 = "\0\x3B"s, F2 = "\0\x3C"s, PGDN = "\0\x51"s, END = "\0\x4F"s;

const Screen run[] = {
    "\x1b[2J\x1b[0;37;44m\x1b[2J\x1b[10;20H<P0> notice\x1b[23;1H\x1b[0m",
    "\x1b[2J\x1b[5;5H<P1> notice\x1b[23;1H",
    "\x1b[2J\x1b[5;5H<P2> notice\x1b[22;1H",
};

using NoticeRun = ProgramTest;

TEST_F(NoticeRun, PagesAndLeaves) {
    const struct {
        const char* what;
        vector<string> bursts;
        vector<int> shown;
    } cases[] = {
        {"D past the last page leaves", {"D", "D", "D"}, {0, 1, 2}},
        {"PgDn past the last page leaves", {END, PGDN}, {0, 2}},
        {"ESC leaves", {"D", "\x1b"}, {0, 1}},
        {"Q, R and I do nothing", {"Q", "R", "I", "q", "\x1b"}, {0}},
        {"F2 refuses, the closing key is not acted on, page 0 again",
         {"D", "D", F2, "D", "D", "\x1b"},
         {0, 1, 2, 0, 1}},
        {"an extended key closing the refusal leaves its second byte to the flush",
         {F2, PGDN, "\x1b"},
         {0, 0}},
        {"bare mode swallows F2", {F2, "D", "\x1b"}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.bareMode = string(c.what).rfind("bare", 0) == 0;
        openMemoryConsole(c.bursts);
        showNoticePages(run, 3, options);
        EXPECT_EQ(pagesShown(consoleOutput()), c.shown);
        // No clear-screen of its own before page 0.
        EXPECT_EQ(consoleOutput().rfind(screenOnStream(run[0]), 0), 0u);
    }
}

TEST_F(NoticeRun, RefusalBoxAndReaderHelp) {
    Frame refusal, help;
    openMemoryConsole({F1, "x", F2, "k", "\x1b"});
    setKeyReadHook([&](int count) {
        if (count == 2) help = consoleModel().frame();
        if (count == 4) refusal = consoleModel().frame();
    });
    showNoticePages(run, 3, options);
    EXPECT_EQ(rowText(help, 5, 17, 65), string(readerHelpText + 49, 49));
    // The same red-bordered box as the save dialog, the text indented 3.
    EXPECT_EQ(cellAttr(refusal, 5, 12) & 0x70, 0x40);
    EXPECT_EQ(cellAttr(refusal, 15, 55) & 0x70, 0x40);
    EXPECT_EQ(cellAttr(refusal, 6, 13), 0x70);
    const char* rows[] = {"",
                          "",
                          "   Sorry.",
                          "   Announcement and",
                          "   Kettlebay Information cannot",
                          "   be saved to a file.",
                          "",
                          "   Hit any key to continue. . ."};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rowText(refusal, 6 + i, 13, 54), (rows[i] + string(42, ' ')).substr(0, 42))
            << "box row " << i + 1;
    // After the refusal page 0 covers the box again; it was not written
    // after the help pop-up, which put its cells back itself.
    const string out = consoleOutput(), page0 = screenOnStream(run[0]);
    const size_t first = out.find(page0), second = out.find(page0, first + 1);
    EXPECT_NE(second, string::npos);
    EXPECT_EQ(out.find(page0, second + 1), string::npos);
    EXPECT_GT(second, out.find("continue."));
}

}  // namespace
