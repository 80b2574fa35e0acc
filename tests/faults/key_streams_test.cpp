// Keys in DOS form from a pipe, the screen on a terminal: an extended key
// whose two bytes come in separate reads is still one key, and input that is
// always ready never holds the reader in the discarding of type-ahead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "screen/screen_model.h"
#include "issue/catalogue.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_files.h"
#include "tests/support/screen_frame.h"

namespace {

using std::string;

TEST(KeyStreams, AnExtendedKeySplitAcrossReadsIsOneKey) {
    ScratchDir dir;
    const string fifo = dir.file("keys");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PtyHarness h;
    h.start("/bin/sh", {"-c", "exec \"$0\" /0 <\"$1\"", QW_QUILLWIRE, fifo});
    const int keys = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(keys, 0);
    ASSERT_TRUE(h.waitForKeyRead());
    // x (nothing on PageOne) and the zero of PgUp together, its scan code
    // 0x49, the code of I, later: no instant quit.
    for (const string& piece : {string("x\0", 2), string("\x49")}) {
        h.sendKeys("");
        ASSERT_EQ(::write(keys, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        ASSERT_TRUE(h.waitForKeyRead()) << "ended, status " << h.exitStatus();
    }
    EXPECT_EQ(frameMismatches(h.screen(), frameOf(pageOneScreen), false), "");
    h.sendKeys("");
    ASSERT_EQ(::write(keys, "I", 1), 1);
    ASSERT_TRUE(h.waitForExit());
    EXPECT_EQ(h.exitStatus(), 0);
    ::close(keys);
}

// An endless stream of I: each menu key read discards what was waiting and
// then reads the next I, which quits.
TEST(KeyStreams, EndlessInputStillReachesTheNextKey) {
    PtyHarness h;
    const string before = h.terminalModes();
    h.start("/bin/sh", {"-c", "yes I | tr -d '\\n' | \"$0\" /0", QW_QUILLWIRE});
    ASSERT_TRUE(h.waitForExit(60000));  // each discard is some 70,000 bytes
    EXPECT_EQ(h.exitStatus(), 0);
    EXPECT_EQ(h.terminalModes(), before);
}

}  // namespace
