// F2 for a browser's page: the saved file's bytes reach stdout in one OSC 1337
// File sequence under a harmless name, and nothing is written anywhere else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "console/memory_console.h"
#include "reader/save_stream.h"
#include "reader/save_to_page.h"
#include "tests/support/scratch_files.h"

namespace {

using std::string;

TEST(SaveToPage, SequenceCarriesNameAndBytesInBase64) {
    const struct {
        const char* typed;
        string bytes;
        string sequence;
    } cases[] = {
        {"A.TXT", "ab\r\n", "\x1b]1337;File=name=QS5UWFQ=;size=4;inline=0:YWINCg==\a"},
        {"../../etc/passwd", "abc", "\x1b]1337;File=name=cGFzc3dk;size=3;inline=0:YWJj\a"},
        {"A\x1b]0;X\aB", "a", "\x1b]1337;File=name=QV0wO1hC;size=1;inline=0:YQ==\a"},  // A]0;XB
        {"dir/", "", "\x1b]1337;File=name=QVJUSUNMRS5UWFQ=;size=0;inline=0:\a"},       // ARTICLE.TXT
    };
    for (const auto& c : cases) EXPECT_EQ(pageDownloadSequence(c.typed, c.bytes), c.sequence) << c.typed;
}

TEST(SaveToPage, TheArticleGoesToThePageWhole) {
    openMemoryConsole({});
    const auto destination = saveToPage();
    SaveDestination& page = *destination;
    SaveStream stream;
    ScratchDir cwd;
    ASSERT_EQ(page.open(stream, (cwd.path() + "/NOTES.TXT").c_str()), Saved::done);
    stream.write("one\ntwo", 7);
    ASSERT_EQ(stream.close(), Saved::done);
    EXPECT_EQ(page.deliver(), Saved::done);
    // Beside the screen, on the console's own connection.
    EXPECT_EQ(consoleOutput(), pageDownloadSequence("NOTES.TXT", "one\r\ntwo"));
    EXPECT_TRUE(cwd.names().empty());  // nothing on this machine

    openMemoryConsole({});
    ASSERT_EQ(page.open(stream, "BIG.TXT"), Saved::done);
    const string chunk(4096, 'x');
    for (size_t sent = 0; sent <= PAGE_DOWNLOAD_MAX; sent += chunk.size()) stream.write(chunk.data(), chunk.size());
    ASSERT_EQ(stream.close(), Saved::done);
    EXPECT_EQ(page.deliver(), Saved::notSent);  // too long: not sent at all
    EXPECT_EQ(consoleOutput(), "");
}

}  // namespace
