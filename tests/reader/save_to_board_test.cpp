// A board's save directory keeps every file it has: a name already there,
// whatever it is, is refused as taken; a name with control characters or a
// path in it is refused; a new plain name gets the article, and a name
// taken while the article was written is not replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "reader/save_destination.h"
#include "reader/save_stream.h"
#include "tests/support/scratch_files.h"

namespace {

using std::string;
using std::vector;

class BoardSaves : public ::testing::Test {
protected:
    // The directory is opened once, as the program does at start-up.
    static void SetUpTestSuite() {
        board_ = new ScratchDir;
        string error;
        destination_ = saveToBoard(board_->path().c_str(), error).release();
        ASSERT_TRUE(destination_) << error;
    }
    static void TearDownTestSuite() {
        delete destination_;
        destination_ = nullptr;
        delete board_;
        board_ = nullptr;
    }
    void TearDown() override {
        for (const string& name : board_->names()) {
            ::unlink(board_->file(name).c_str());
            ::rmdir(board_->file(name).c_str());
        }
    }

    static vector<string> names() {
        vector<string> n = board_->names();
        std::sort(n.begin(), n.end());
        return n;
    }
    static SaveDestination& board() { return *destination_; }
    static ScratchDir* board_;
    static SaveDestination* destination_;
    SaveStream stream;
};

ScratchDir* BoardSaves::board_ = nullptr;
SaveDestination* BoardSaves::destination_ = nullptr;

TEST_F(BoardSaves, ANewPlainNameGetsTheArticle) {
    ASSERT_EQ(board().open(stream, "notes.txt"), Saved::done);
    stream.write("one\n", 4);
    ASSERT_EQ(stream.close(), Saved::done);
    EXPECT_EQ(board().deliver(), Saved::done);
    EXPECT_EQ(readFile(board_->file("notes.txt")), "one\r\n");
    EXPECT_EQ(names(), vector<string>{"notes.txt"});
}

TEST_F(BoardSaves, WhatIsThereAlreadyAndNamesThatAreNotPlainAreRefused) {
    ScratchDir elsewhere;
    writeFile(elsewhere.file("target"), "keep");
    const struct {
        const char* what;
        string name;
        void (*make)(const string& path, const string& target);
        Saved refusal;
    } cases[] = {
        {"a caller's file", "taken.txt", [](const string& p, const string&) { writeFile(p, "theirs"); },
         Saved::nameTaken},
        {"a link", "link",
         [](const string& p, const string& t) { ASSERT_EQ(::symlink(t.c_str(), p.c_str()), 0); },
         Saved::nameTaken},
        {"a dangling link", "dangling",
         [](const string& p, const string&) { ASSERT_EQ(::symlink("/nonexistent/x", p.c_str()), 0); },
         Saved::nameTaken},
        {"a directory", "sub", [](const string& p, const string&) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); },
         Saved::nameTaken},
        {"a FIFO", "fifo", [](const string& p, const string&) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         Saved::nameTaken},
        {"Ctrl-A as typed (its PC glyph)", "bad\xe2\x98\xbaname", nullptr, Saved::cannotOpen},
        {"a control byte", "bad\x01name", nullptr, Saved::cannotOpen},
        {"Ctrl-[ as typed", "bad\xe2\x86\x90", nullptr, Saved::cannotOpen},
        {"DEL as typed", "bad\xe2\x8c\x82", nullptr, Saved::cannotOpen},
        {"a path", "../escape.txt", nullptr, Saved::cannotOpen},
        {"a hidden name", ".hidden", nullptr, Saved::cannotOpen},
        {"broken UTF-8", "bad\xc3", nullptr, Saved::cannotOpen},
    };
    for (const auto& c : cases) {
        if (c.make) c.make(board_->file(c.name), elsewhere.file("target"));
        const vector<string> before = names();
        EXPECT_EQ(board().open(stream, c.name.c_str()), c.refusal) << c.what;
        EXPECT_FALSE(stream.isOpen()) << c.what;
        EXPECT_EQ(names(), before) << c.what;
    }
    EXPECT_EQ(readFile(board_->file("taken.txt")), "theirs");
    struct stat st;
    ASSERT_EQ(::lstat(board_->file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readFile(elsewhere.file("target")), "keep");
    // A refusal is for that name only: the next plain name is saved.
    ASSERT_EQ(board().open(stream, "free.txt"), Saved::done);
    EXPECT_EQ(stream.close(), Saved::done);
}

// Two callers choosing one name at once: the first to finish has it, the
// second's save fails and leaves nothing behind.
TEST_F(BoardSaves, ANameTakenWhileTheArticleIsWrittenIsNotReplaced) {
    ASSERT_EQ(board().open(stream, "race.txt"), Saved::done);
    stream.write("mine\n", 5);
    writeFile(board_->file("race.txt"), "first");
    EXPECT_EQ(stream.close(), Saved::notWritten);
    board().discard();
    EXPECT_EQ(readFile(board_->file("race.txt")), "first");
    EXPECT_EQ(names(), vector<string>{"race.txt"});
}

}  // namespace
