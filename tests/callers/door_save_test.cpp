// F2 for a caller: the article reaches the caller's own machine by ZMODEM,
// received here by the real rz, with the bytes of a local save; nothing is
// left on the board, whatever name was typed, whether sz is there or not and
// however the caller hangs up. Or, for a board that collects them, a plain
// name in its save directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "issue/catalogue.h"
#include "tests/callers/remote_caller.h"
#include "tests/support/door_session.h"
#include "tests/support/first_article.h"
#include "tests/support/saved_article.h"
#include "tests/support/scratch_files.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;
using std::vector;

constexpr const char* RZ = "/usr/bin/rz";
constexpr const char* SZ = "/usr/bin/sz";
const string ZRQINIT =
    "**\x18"
    "B00";

bool screenHolds(const string& stream, const string& text) {
    ScreenModel m;
    m.feed(stream.data(), stream.size());
    for (int r = 1; r <= 25; ++r)
        if (rowText(m.frame(), r).find(text) != string::npos) return true;
    return false;
}

class DoorSave : public ::testing::Test {
protected:
    static void SetUpTestSuite() { becomeSubreaper(); }

    // A door at the Writer's Block article with F2 pressed and name typed; the
    // reader's temporary files go to tmp_, its working directory is board_.
    void startSave(const string& name, vector<std::pair<string, string>> env = {}, vector<string> extra = {},
                   bool onTerminal = false) {
        env.push_back({"TMPDIR", tmp_.path()});
        vector<string> args = {"--door"};
        if (onTerminal) args = {};
        args.insert(args.end(), extra.begin(), extra.end());
        DoorSetup setup{args, board_.path(), env};
        setup.onTerminal = onTerminal;
        door_ = std::make_unique<DoorSession>(setup);
        ASSERT_TRUE(door_->started());
        ASSERT_TRUE(door_->send("x"));  // the intro Screens
        ASSERT_TRUE(door_->send("x"));
        ASSERT_TRUE(door_->send(string(1, firstArticle().key)));
        ASSERT_TRUE(door_->send(string(1, firstArticle().letter)));
        ASSERT_TRUE(door_->send("\x1bOQ"));  // F2
        for (char c : name) ASSERT_TRUE(door_->send(string(1, c)));
    }

    // rz on the caller's end of the connection, receiving into dir.
    bool receive(const string& dir) {
        const int fd = door_->connection();
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // rz reads as a terminal would: blocking
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(door_->connection(), 0);
            ::dup2(door_->connection(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            ::execl(RZ, RZ, "-b", "-y", "-q", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::fcntl(fd, F_SETFL, flags);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // ESC out of the article, back at the menu, and I: the reader ends.
    void leave() {
        const size_t mark = door_->mark();
        ASSERT_TRUE(door_->send("\x1b"));
        ASSERT_EQ(door_->since(mark), screenOnStream(firstArticle().section->menu))
            << ::testing::PrintToString(door_->since(mark).substr(0, 300));
        EXPECT_FALSE(door_->send("i"));
        EXPECT_EQ(door_->exitStatus(), 0);
    }

    bool noSenderLeft() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!descendantsRunning(::getpid(), realPath(SZ)).empty()) {
            while (::waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            if (Clock::now() > deadline) return false;
            ::poll(nullptr, 0, 10);
        }
        return true;
    }

    ScratchDir tmp_, board_, caller_;
    std::unique_ptr<DoorSession> door_;
};

TEST_F(DoorSave, F2SendsTheArticleByZmodemUnderTheLastPartOfTheName) {
    REQUIRE_TOOL(RZ);
    REQUIRE_TOOL(SZ);
    startSave("../../etc/passwd");
    const Article& a = *firstArticle().article;
    const long before = voluntarySwitches(door_->pid());
    const size_t mark = door_->mark();
    door_->sendOnly("\r");
    ASSERT_TRUE(door_->waitForOutput(ZRQINIT));
    ASSERT_TRUE(receive(caller_.path()));
    ASSERT_TRUE(door_->waitForKeyReadAfter(before));
    EXPECT_EQ(caller_.names(), vector<string>{"passwd"});
    EXPECT_EQ(readFile(caller_.file("passwd")), expectedSavedFile(a));
    // Nothing on the board: not in its directory, not in the temporary one.
    EXPECT_EQ(board_.names(), vector<string>{});
    EXPECT_EQ(tmp_.names(), vector<string>{});
    // The caller's screen is drawn afresh at page 0 after the transfer's bytes.
    const string after = door_->since(mark);
    const string page0 = "\x1b[0m" + screenOnStream(a.pages[0]) + onStream(navPromptText);
    ASSERT_GE(after.size(), page0.size());
    EXPECT_EQ(after.substr(after.size() - page0.size()), page0);
    leave();
    EXPECT_EQ(door_->exitStatus(), 0);
}

TEST_F(DoorSave, WithoutSzABoxSaysTheArticleCouldNotBeSentAndReadingGoesOn) {
    startSave("notes.txt", {{"PATH", "/nonexistent"}});
    ASSERT_TRUE(door_->send("\r"));
    EXPECT_TRUE(screenHolds(door_->output(), "could not send notes.txt"));
    const size_t mark = door_->mark();
    ASSERT_TRUE(door_->send("k"));  // the box goes; page 0, drawn afresh
    const Article& a = *firstArticle().article;
    EXPECT_EQ(door_->since(mark), screenOnStream(a.pages[0]) + onStream(navPromptText));
    EXPECT_EQ(board_.names(), vector<string>{});
    EXPECT_EQ(tmp_.names(), vector<string>{});
    leave();
    EXPECT_EQ(door_->exitStatus(), 0);
}

// A telnet or SSH session gives the reader a terminal; with --zmodem its F2
// sends the article the same way, and the screen is painted afresh after.
TEST_F(DoorSave, OnATerminalZmodemSendsTheArticleToo) {
    REQUIRE_TOOL(RZ);
    REQUIRE_TOOL(SZ);
    startSave("../notes.txt", {{"TERM", "xterm"}}, {"--zmodem"}, true);
    const long before = voluntarySwitches(door_->pid());
    door_->sendOnly("\r");
    ASSERT_TRUE(door_->waitForOutput(ZRQINIT));
    ASSERT_TRUE(receive(caller_.path()));
    ASSERT_TRUE(door_->waitForKeyReadAfter(before));
    EXPECT_EQ(readFile(caller_.file("notes.txt")), expectedSavedFile(*firstArticle().article));
    EXPECT_EQ(board_.names(), vector<string>{});
    EXPECT_EQ(tmp_.names(), vector<string>{});
    ASSERT_TRUE(door_->send("\x1b"));
    EXPECT_FALSE(door_->send("i"));
    EXPECT_EQ(door_->exitStatus(), 0);
}

TEST_F(DoorSave, ACallerWhoseTerminalNeverAnswersIsToldAndReadingGoesOn) {
    REQUIRE_TOOL(SZ);
    startSave("notes.txt");
    const long before = voluntarySwitches(door_->pid());
    door_->sendOnly("\r");
    ASSERT_TRUE(door_->waitForOutput(ZRQINIT));
    // No rz here: the reader gives up on the silent terminal by itself.
    ASSERT_TRUE(door_->waitForKeyReadAfter(before, 30000));
    EXPECT_TRUE(screenHolds(door_->output(), "could not send notes.txt"));
    EXPECT_TRUE(noSenderLeft());
    EXPECT_EQ(tmp_.names(), vector<string>{});
    const size_t mark = door_->mark();
    ASSERT_TRUE(door_->send("k"));
    EXPECT_EQ(door_->since(mark), screenOnStream(firstArticle().article->pages[0]) + onStream(navPromptText));
    leave();
}

TEST_F(DoorSave, AHangUpMidTransferLeavesNoFileAndNoSender) {
    REQUIRE_TOOL(SZ);
    startSave("notes.txt");
    door_->sendOnly("\r");
    ASSERT_TRUE(door_->waitForOutput(ZRQINIT));
    door_->hangUp();
    ASSERT_TRUE(door_->waitForExit(5000));
    EXPECT_EQ(door_->exitStatus(), 0);
    EXPECT_TRUE(noSenderLeft());
    EXPECT_EQ(tmp_.names(), vector<string>{});
    EXPECT_EQ(board_.names(), vector<string>{});
}

TEST_F(DoorSave, ABoardsSaveDirectoryTakesPlainNamesAndFollowsNoLink) {
    ScratchDir saves, elsewhere;
    writeFile(elsewhere.file("target"), "keep");
    ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), saves.file("link").c_str()), 0);
    const Article& a = *firstArticle().article;
    for (const string& name : {string("notes.txt"), string("link")}) {
        startSave(name, {}, {"--save-dir", saves.path()});
        ASSERT_TRUE(door_->send("\r"));
        EXPECT_EQ(readFile(saves.file(name)), expectedSavedFile(a)) << name;
        leave();
    }
    struct stat st;
    ASSERT_EQ(::lstat(saves.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));  // the link replaced, not followed
    EXPECT_EQ(readFile(elsewhere.file("target")), "keep");
    // Names that are not plain are refused in the box, and nothing is written.
    for (const string& name : {string("../escape.txt"), string(".hidden"), string("a/b")}) {
        startSave(name, {}, {"--save-dir", saves.path()});
        ASSERT_TRUE(door_->send("\r"));
        EXPECT_TRUE(screenHolds(door_->output(), "cannot open " + name)) << name;
        leave();
    }
    vector<string> names = saves.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (vector<string>{"link", "notes.txt"}));
    EXPECT_EQ(board_.names(), vector<string>{});
}

}  // namespace
