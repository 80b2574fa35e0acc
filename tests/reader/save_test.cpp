// Saving an article: exportPage's bytes, the saved file byte for byte, the
// dialog on screen, and saves that fail without damaging anything.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/article.h"
#include "reader/page_export.h"
#include "reader/save_dialog.h"
#include "reader/save_stream.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/saved_article.h"
#include "tests/support/scratch_files.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;
using std::vector;
using namespace std::string_literals;

// The s suffix keeps the leading zero byte, at which a plain C string would end.
const string F2 = "\0\x3C"s;

// What exportPage makes of the pages, through the stream, without a banner.
string exported(const vector<string>& pages) {
    // All pages go through one stream and the file is read only after close has reported success,
    // so the result is the finished file.
    ScratchDir dir;
    const string path = dir.file("out");
    SaveStream stream;
    EXPECT_TRUE(stream.open(path.c_str()));
    for (const string& page : pages) exportPage(stream, page.c_str());
    EXPECT_EQ(stream.close(), Saved::done);
    return readFile(path);
}

// A line feed in a page becomes "\r\r\n" in the file. Lines longer than the screen get a lone "\r"
// at each wrap, with no line feed.
TEST(ExportPage, BytesOfEachPageShape) {
    // On a page's first line the wrap comes after 80 characters, so 85 split into 80 and 5. After
    // a line feed the first piece is one shorter: 85 give 79 and 6, and 170 give 79, 80 and 11.
    const string a85(85, 'a'), b85(85, 'b'), c170(170, 'c');
    const struct {
        const char* what;
        vector<string> pages;
        string file;
    } cases[] = {
        {"Hi, a line feed and a reset", {"\x1b[2JHi\n\x1b[0m"}, "Hi\r\r\n"},
        {"a blank page adds nothing", {"\x1b[2J"}, ""},
        {"85 characters on the first line",
         {"\x1b[2J" + a85 + "\n"},
         string(80, 'a') + "\r" + string(5, 'a') + "\r\r\n"},
        {"85 after a line feed",
         {"\x1b[2Jx\n" + b85 + "\n"},
         "x\r\r\n" + string(79, 'b') + "\r" + string(6, 'b') + "\r\r\n"},
        {"170 after a line feed",
         {"\x1b[2Jx\n" + c170 + "\n"},
         "x\r\r\n" + string(79, 'c') + "\r" + string(80, 'c') + "\r" + string(11, 'c') + "\r\r\n"},
        {"escape sequences take no columns",
         {"\x1b[2J" + string(40, 'a') + "\x1b[1;31m" + string(40, 'a') + "\x1b[5;47;30m" + string(5, 'a') +
          "\x1b[0m\n"},
         string(80, 'a') + "\r" + string(5, 'a') + "\r\r\n"},
        {"cursor moves vanish whole", {"\x1b[2J\x1b[12;40Hhere\x1b[s\x1b[3C\x1b[255D\x1b[u\x1b[H."}, "here."},
        {"glyphs and control-range pictures unchanged",
         {"\x1b[2J\x01\x04\x1e\x7f\xcd\xb0\xdb\xff\n"},
         "\x01\x04\x1e\x7f\xcd\xb0\xdb\xff\r\r\n"},
        {"an escape left open at the end stops there", {"\x1b[2Jab\x1b[1;3"}, "ab"},
        {"every page starts at column 0",
         {"\x1b[2J" + a85, "\x1b[2J" + a85},
         string(80, 'a') + "\r" + string(5, 'a') + string(80, 'a') + "\r" + string(5, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exported(c.pages), c.file);
    }
}

// Runs the dialog with a scratch directory as the working directory, so that relative names typed
// at the prompt land there and dir_.names() shows exactly what a save left behind.
class SaveDialog : public ::testing::Test {
protected:
    // The old directory is noted before the change, because TearDown has to go back to it.
    void SetUp() override {
        char here[4096];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        home_ = here;
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
    }
    // The hook holds a pointer to this fixture and must be gone before the fixture is. The process
    // also leaves the scratch directory before dir_ is destroyed.
    void TearDown() override {
        setKeyReadHook(nullptr);
        ASSERT_EQ(::chdir(home_.c_str()), 0);
    }

    // Runs the dialog over a page; the frame at the given blocking read (the
    // key wait of a failure message, say) is kept.
    int dialog(vector<string> bursts, int keepAt = 0) {
        // Waits are counted from 1, so the default keepAt of 0 matches none and kept_ is left as
        // it was.
        openMemoryConsole(std::move(bursts));
        putScreen("\x1b[2J<P0> a page");
        setKeyReadHook([this, keepAt](int count) {
            if (count == keepAt) kept_ = consoleModel().frame();
        });
        ::SaveDialog save(ReaderOptions{});
        // The leading :: picks the program's type over this fixture of the same name. A result of
        // 0 means the stream is open and ready for the article, and only then may a page be
        // exported and the file closed.
        const int result = openSaveFile(save);
        if (result == 0) {
            exportPage(save.stream, "\x1b[2JOne line\n");
            closeSaveFile(save);
        }
        openAfter_ = save.stream.isOpen();
        return result;
    }

    ScratchDir dir_;
    string home_;
    Frame kept_;
    bool openAfter_ = false;  // the stream was still open when the dialog returned
};

TEST_F(SaveDialog, BoxPromptAndNameStandWhereTheyShould) {
    ASSERT_EQ(dialog({"note.txt\r"}), 0);
    const Frame& f = consoleModel().frame();
    for (int row = 5; row <= 15; ++row) {
        for (int col = 12; col <= 55; ++col) {
            // The box covers rows 5 to 15 and columns 12 to 55, which leaves 42 columns inside, 13
            // to 54. The mask 0x70 keeps only the background, and 0x40 is red.
            const bool border = row == 5 || row == 15 || col == 12 || col == 55;
            if (border) {
                // Row 13 is left out of the loop because the saving line there has its own
                // colours, checked further down.
                ASSERT_EQ(cellAttr(f, row, col) & 0x70, 0x40) << row << "," << col;
            } else if (row != 13) {
                ASSERT_EQ(cellAttr(f, row, col), 0x70) << row << "," << col;
            }
        }
    }
    EXPECT_EQ(rowText(f, 8, 13, 54), "       Save this article as :" + string(13, ' '));
    EXPECT_EQ(rowText(f, 9, 13, 40), "       ( ESC to abort )     ");
    EXPECT_EQ(rowText(f, 11, 13, 30), "       note.txt   ");
    // The saving line blinks red on light grey two rows below the name.
    EXPECT_EQ(rowText(f, 13, 13, 46), "    >>>>>Saving this article<<<<< ");
    // 0xF4 is the blink bit 0x80, light grey background 0x70 and red foreground 4. The 33
    // characters of the line fill columns 13 to 45, so column 46 must be back to plain 0x70.
    EXPECT_EQ(cellAttr(f, 13, 13), 0xF4);
    EXPECT_EQ(cellAttr(f, 13, 45), 0xF4);
    EXPECT_EQ(cellAttr(f, 13, 46), 0x70);
    EXPECT_EQ(readFile("note.txt"), onStream(saveBannerText) + "One line\r\r\n");
}

// The name normally starts at column 20, seven columns into the box. row11 shows where the cursor
// really went: after Enter on an empty name the text starts at column 13, and after Backspace on
// an empty name at column 19.
TEST_F(SaveDialog, NameEntryEditsAsTheTableSays) {
    const struct {
        const char* what;
        string typed;
        string name;
        string row11;  // screen row 11, columns 13 to 30
    } cases[] = {
        {"Enter on an empty name only returns the cursor", "\rab\r", "ab", "ab     " + string(11, ' ')},
        {"Backspace removes and blanks", "abc\b\bx\r", "ax", "       ax" + string(9, ' ')},
        {"Backspace on an empty name steps left, erasing nothing", "\bq\r", "q",
         "      q " + string(10, ' ')},
        {"a zero adds nothing, the second byte is a character", "a\0\x48z\r"s, "aHz",
         "       a\0Hz"s + string(7, ' ')},
        {"spaces and control bytes go into the name", "a b\x01\r", "a b\xE2\x98\xBA",
         "       a b\x01" + string(7, ' ')},
    };
    // What is on screen and what is in the name can differ. For "a\0\x48z" the zero takes a cell
    // on the row but is missing from the file name, which is "aHz".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(dialog({c.typed}), 0);
        EXPECT_EQ(rowText(consoleModel().frame(), 11, 13, 30), c.row11);
        EXPECT_TRUE(fileExists(c.name)) << c.name;
        ::unlink(c.name.c_str());
    }
}

TEST_F(SaveDialog, NameHoldsAtMost59BytesAndShowsNoMore) {
    string typed;
    // The letters run through the alphabet, so a dropped or shifted character changes the
    // comparison where a repeated one would not.
    for (int i = 0; i < 70; ++i) typed += static_cast<char>('A' + i % 26);
    ASSERT_EQ(dialog({typed + "\r"}), 0);
    const string name = typed.substr(0, 59);
    EXPECT_TRUE(fileExists(name));
    EXPECT_EQ(dir_.names(), vector<string>{name});
    const Frame& f = consoleModel().frame();
    // From column 20 there is room for 35 characters on row 11. The other 24 of the 59 continue on
    // row 12 from column 13, and the rest of that row stays blank, so none of the 11 surplus keys
    // was echoed.
    EXPECT_EQ(rowText(f, 11, 20, 54), name.substr(0, 35));
    EXPECT_EQ(rowText(f, 12, 13, 54), name.substr(35) + string(42 - 24, ' '));
}

TEST_F(SaveDialog, NameReachesTheFileSystemAsUtf8) {
    // Code page 437: 0x82 is é, 0x94 is ö, 0xE1 is ß.
    ASSERT_EQ(dialog({"\x82t\x82-\x94-\xE1\r"}), 0);
    // The directory holds the UTF-8 form of the name while the screen keeps the code page bytes as
    // typed, one cell each.
    EXPECT_EQ(dir_.names(), vector<string>{"\xC3\xA9t\xC3\xA9-\xC3\xB6-\xC3\x9F"});
    EXPECT_EQ(rowText(consoleModel().frame(), 11, 20, 26), "\x82t\x82-\x94-\xE1");
}

TEST_F(SaveDialog, NameThatCannotBeOpenedIsSaidInTheBoxAsData) {
    // The cases are a missing directory, a name full of printf conversions, a directory itself,
    // and a trailing slash. The percent signs must show up unchanged, so the name may not be used
    // as a format.
    const struct { string typed; } cases[] = {{"missing/x.txt"}, {"%s%n%d/%x"}, {"."}, {"trail/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The failure's key wait is the second blocking read.
        EXPECT_EQ(dialog({c.typed + "\r", "k"}, 2), 1);
        EXPECT_EQ(rowText(kept_, 12, 13, 41), "  Sorry, Quillwire Magazine  ");
        // The message is padded and then cut to the 42 columns inside the box, which makes the
        // check cover the blank rest of the row too.
        EXPECT_EQ(rowText(kept_, 13, 13, 54), ("  cannot open " + c.typed + string(42, ' ')).substr(0, 42));
        EXPECT_FALSE(openAfter_);
        EXPECT_TRUE(dir_.names().empty());
    }
}

TEST_F(SaveDialog, EscAbandonsWithAPartName) {
    // ESC gives the same result, 1, as a name that cannot be opened, but there is no message and
    // so no second burst for a closing key.
    EXPECT_EQ(dialog({"half\x1b"}), 1);
    EXPECT_FALSE(openAfter_);
    EXPECT_TRUE(dir_.names().empty());
}

// The first page alone is longer than the 100 byte limit used below, so a save under that limit
// fails inside the article.
const Screen bigPages[] = {
    "\x1b[2J<P0> The first page of an article long enough to pass a small size limit.\n"
    "It goes on for a while, line after line, so that it cannot be written whole.\n",
    "\x1b[2J<P1> A second page with more of the same, and a little more besides.\n"
    "And one more line to be sure the limit is passed well before the end.\n",
};
const Article bigArticle{bigPages, 2};

// Goes through readArticle instead of calling the dialog, so these tests also cover what the
// article loop does after a save.
class SaveFaults : public SaveDialog {
protected:
    // The article loop with F2 and a name; the frame at the failure's key wait.
    void save(const string& name, int keepAt = 0) {
        // The waits are 1 for F2, 2 for the name and 3 for the key after it. If the save failed,
        // "k" closes the message. If it worked, page 0 is shown again, the navigator ignores "k",
        // and ESC leaves.
        openMemoryConsole({F2, name + "\r", "k", "\x1b"});
        setKeyReadHook([this, keepAt](int count) {
            if (count == keepAt) kept_ = consoleModel().frame();
        });
        ended_ = readArticle(bigArticle, ReaderOptions{}) == Flow::quit;
        // Clearing the hook here lets a test go on to open another console without the old keepAt
        // still acting on kept_.
        setKeyReadHook(nullptr);
    }
    bool ended_ = false;
};

TEST_F(SaveFaults, ExistingFileIsReplacedAndSavingTwiceLeavesOneCopy) {
    // The old file is longer than the saved article, so a tail that was not cut off would show in
    // the comparison.
    writeFile("old.txt", string(5000, 'z'));
    ::chmod("old.txt", 0640);
    openMemoryConsole({F2, "old.txt\r", F2, "old.txt\r", "\x1b"});
    readArticle(bigArticle, ReaderOptions{});
    string expected = onStream(saveBannerText);
    for (const Screen page : bigPages) {
        // Skips the four bytes of the clear-screen sequence, ESC [ 2 J, which the export drops.
        string text(page + 4);
        // Going on from at + 3 steps over the three bytes just put in. From at + 1 the search
        // would find the new line feed again and never finish.
        for (size_t at = text.find('\n'); at != string::npos; at = text.find('\n', at + 3))
            text.replace(at, 1, "\r\r\n");
        expected += text;
    }
    EXPECT_EQ(readFile("old.txt"), expected);
    // A temporary file left over from either save would appear here as a second name.
    EXPECT_EQ(dir_.names(), vector<string>{"old.txt"});
    struct stat st;
    ASSERT_EQ(::stat("old.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Page 0 is written once at the start and once after each of the two successful saves.
    EXPECT_EQ(pagesShown(consoleOutput()), (vector<int>{0, 0, 0}));
}

TEST_F(SaveFaults, NameWithADirectoryPartAndALink) {
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    writeFile("sub/target.txt", "old");
    ASSERT_EQ(::symlink("sub/target.txt", "link.txt"), 0);
    save("sub/new.txt");
    save("link.txt");
    // The banner takes 73 bytes on the stream, so the prefix is the banner alone.
    EXPECT_EQ(readFile("sub/new.txt").substr(0, 73), onStream(saveBannerText));
    // Saving through a link writes the file it names; the link stays a link.
    EXPECT_EQ(readFile("sub/target.txt"), readFile("sub/new.txt"));
    struct stat st;
    // lstat looks at the link itself. stat would follow it and report the target, whatever had
    // become of the link.
    ASSERT_EQ(::lstat("link.txt", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ::unlink("sub/new.txt");
    ::unlink("sub/target.txt");
    ::rmdir("sub");
}

TEST_F(SaveFaults, DeviceFullIsReportedAndDeviceNullTakesTheArticle) {
    // /dev/full can be opened but refuses data with a no-space error, so the failure comes after
    // the name was accepted and its message waits at the third read.
    save("/dev/full", 3);
    EXPECT_FALSE(ended_);  // back to the menu after the key
    EXPECT_EQ(rowText(kept_, 12, 13, 41), "  Sorry, Quillwire Magazine  ");
    EXPECT_EQ(rowText(kept_, 13, 13, 54), "  could not write /dev/full" + string(15, ' '));
    EXPECT_EQ(rowText(kept_, 11, 20, 28), "/dev/full");
    // After a failed save page 0 is not shown again, unlike the second showing after the
    // successful save to /dev/null below.
    EXPECT_EQ(pagesShown(consoleOutput()), vector<int>{0});

    openMemoryConsole({F2, "/dev/null\r", "\x1b"});
    readArticle(bigArticle, ReaderOptions{});
    EXPECT_EQ(pagesShown(consoleOutput()), (vector<int>{0, 0}));
}

TEST_F(SaveFaults, FailedWriteKeepsTheOldFileAndLeavesNoPartialOne) {
    writeFile("kept.txt", "the old contents");
    {
        // The 73 byte banner still fits under 100, so the write breaks off part way. The block
        // ends the limit before the results are checked.
        FileSizeLimit limit(100);
        save("kept.txt", 3);
        // This call keeps no frame, so kept_ still holds the message about kept.txt, while ended_
        // is now that of the second save.
        save("fresh.txt");
    }
    EXPECT_FALSE(ended_);
    EXPECT_EQ(rowText(kept_, 13, 13, 54), "  could not write kept.txt" + string(16, ' '));
    EXPECT_EQ(readFile("kept.txt"), "the old contents");
    // fresh.txt must be missing altogether: a failed save to a new name may not leave the part
    // that was written.
    EXPECT_EQ(dir_.names(), vector<string>{"kept.txt"});
}

// What a plain truncating open would have kept stays: the file's other links,
// its owner and group, its mode but for the set-id bits a rewrite drops.
TEST_F(SaveFaults, TheFileStaysTheFileAPlainOpenWouldHaveRewritten) {
    // An owner or group of -1 is passed on to chown, where it means leave unchanged. Only the
    // set-id case has a different mode afterwards, 06755 becoming 0755.
    const struct {
        const char* name;
        int links;    // names of the file besides its own
        uid_t owner;  // -1: the saver
        gid_t group;  // -1: the saver's
        mode_t mode, after;
    } cases[] = {
        {"a file of the saver's", 0, static_cast<uid_t>(-1), static_cast<gid_t>(-1), 0640, 0640},
        {"a file with another link", 1, static_cast<uid_t>(-1), static_cast<gid_t>(-1), 0644, 0644},
        {"a file of another group", 0, static_cast<uid_t>(-1), 65534, 0664, 0664},
        {"a set-id program", 0, static_cast<uid_t>(-1), static_cast<gid_t>(-1), 06755, 0755},
        {"someone else's file", 0, 65534, 65534, 0666, 0666},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("f.txt", string(9000, 'o'));
        if (c.links) {
            ASSERT_EQ(::link("f.txt", "other.txt"), 0);
        }
        // Giving a file away needs privileges. Without them the skip ends the whole test at that
        // case, and the cases after it do not run.
        if ((c.owner != static_cast<uid_t>(-1) || c.group != static_cast<gid_t>(-1)) &&
            ::chown("f.txt", c.owner, c.group) != 0)
            GTEST_SKIP() << "cannot give a file away here";
        // The mode is set last because writing to a file or changing its owner can clear the
        // set-id bits.
        ASSERT_EQ(::chmod("f.txt", c.mode), 0);
        struct stat before;
        ASSERT_EQ(::stat("f.txt", &before), 0);
        save("f.txt");
        EXPECT_FALSE(ended_);
        struct stat after;
        ASSERT_EQ(::stat("f.txt", &after), 0);
        EXPECT_EQ(readFile("f.txt").substr(0, 73), onStream(saveBannerText));
        EXPECT_LT(readFile("f.txt").size(), 9000u);  // cut to its new length
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, c.after);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        // With a second link the inode has to stay the same. A new file moved over the name would
        // leave other.txt with the old contents and lower the link count.
        if (c.links) {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(readFile("other.txt"), readFile("f.txt"));
            ::unlink("other.txt");
        }
        EXPECT_EQ(dir_.names(), vector<string>{"f.txt"});
        ::unlink("f.txt");
    }
}

// Rewritten in place, a failed save cannot keep the old contents: the box says so.
TEST_F(SaveFaults, FailedRewriteInPlaceSaysTheOldContentsAreLost) {
    writeFile("kept.txt", "the old contents");
    // The second link is what forces the rewrite in place. Without it the same failure leaves the
    // old contents, as the test of a failed write shows.
    ASSERT_EQ(::link("kept.txt", "other.txt"), 0);
    {
        FileSizeLimit limit(100);
        save("kept.txt", 3);
    }
    EXPECT_EQ(rowText(kept_, 13, 13, 54), "  could not write kept.txt" + string(16, ' '));
    // This extra line on row 14 is the only warning that the old contents are gone, which the
    // message on row 13 does not tell.
    EXPECT_EQ(rowText(kept_, 14, 13, 54), "  and its old contents are lost" + string(11, ' '));
    ::unlink("other.txt");
}

}  // namespace
