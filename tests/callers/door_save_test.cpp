// F2 for a caller: the article reaches the caller's own machine by ZMODEM,
// received here by the real rz, with the bytes of a local save; nothing is
// left on the board, whatever name was typed, whether sz is there or not and
// however the caller hangs up. Or, for a board that collects them, a plain
// name in its save directory.
#include <gtest/gtest.h>

#include <pty.h>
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
constexpr const char* TELNET = "/usr/bin/telnet";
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
        ASSERT_EQ(door_->since(mark), screenOnCallerStream(firstArticle().section->menu))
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
    // The relay's own waits look like a key wait: the page comes first.
    const string page0 = "\x1b[0m" + screenOnCallerStream(a.pages[0]) + onCallerStream(navPromptText);
    ASSERT_TRUE(door_->waitForOutput(page0, 20000, mark));
    ASSERT_TRUE(door_->waitForKeyReadAfter(before));
    EXPECT_EQ(caller_.names(), vector<string>{"passwd"});
    EXPECT_EQ(readFile(caller_.file("passwd")), expectedSavedFile(a));
    // Nothing on the board: not in its directory, not in the temporary one.
    EXPECT_EQ(board_.names(), vector<string>{});
    EXPECT_EQ(tmp_.names(), vector<string>{});
    // The caller's screen is drawn afresh at page 0 after the transfer's bytes.
    const string after = door_->since(mark);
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
    EXPECT_EQ(door_->since(mark), screenOnCallerStream(a.pages[0]) + onCallerStream(navPromptText));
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
    EXPECT_FALSE(screenHolds(door_->output(), "B0000"));  // nothing of what sz wrote stays
    EXPECT_TRUE(noSenderLeft());
    EXPECT_EQ(tmp_.names(), vector<string>{});
    const size_t mark = door_->mark();
    ASSERT_TRUE(door_->send("k"));
    EXPECT_EQ(door_->since(mark), screenOnCallerStream(firstArticle().article->pages[0]) + onCallerStream(navPromptText));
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

TEST_F(DoorSave, AHungSenderAndAFloodingCallerLeaveNoSenderAndNoFileOnceTheCallerHangsUp) {
    // A sender that neither reads nor writes, found on PATH before the real one.
    ScratchDir bin;
    writeFile(bin.file("sz"), "#!/bin/sh\nexec sleep 600\n");
    ::chmod(bin.file("sz").c_str(), 0755);
    startSave("notes.txt", {{"PATH", bin.path() + ":/usr/bin:/bin"}});
    door_->sendOnly("\r");
    const string sleeper = realPath("/bin/sleep");
    const auto started = Clock::now() + std::chrono::seconds(20);
    while (descendantsRunning(::getpid(), sleeper).empty() && Clock::now() < started) {
        door_->waitForOutput("\x01", 10);  // what the reader writes meanwhile is taken
    }
    ASSERT_FALSE(descendantsRunning(::getpid(), sleeper).empty());
    // The caller floods until the reader takes no more, then hangs up.
    const string flood(4096, 'x');
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until && ::send(door_->connection(), flood.data(), flood.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
        pollfd p{door_->connection(), POLLOUT, 0};
        if (::poll(&p, 1, 200) == 0) break;  // nothing taken for a while: the relay's buffer is full
    }
    door_->hangUp();
    ASSERT_TRUE(door_->waitForExit(5000));
    EXPECT_EQ(door_->exitStatus(), 0);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    EXPECT_EQ(descendantsRunning(::getpid(), sleeper), vector<pid_t>{});
    EXPECT_EQ(tmp_.names(), vector<string>{});
    EXPECT_EQ(board_.names(), vector<string>{});
}

// What the box says of a name the board refuses: that it is taken, or (for a
// name that is not plain, and wherever the dialog gives no reason) that it
// cannot be opened.
bool refusedInBox(const string& stream, const string& name) {
    return screenHolds(stream, "on this board: " + name) || screenHolds(stream, "cannot open " + name);
}

TEST_F(DoorSave, ABoardsSaveDirectoryTakesNewPlainNamesAndKeepsEveryFileItHas) {
    ScratchDir saves, elsewhere;
    writeFile(elsewhere.file("target"), "keep");
    ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), saves.file("link").c_str()), 0);
    ASSERT_EQ(::mkdir(saves.file("sub").c_str(), 0755), 0);
    const Article& a = *firstArticle().article;
    startSave("notes.txt", {}, {"--save-dir", saves.path()});
    ASSERT_TRUE(door_->send("\r"));
    EXPECT_EQ(readFile(saves.file("notes.txt")), expectedSavedFile(a));
    leave();
    writeFile(saves.file("notes.txt"), "another caller's");
    // Names that are taken, whatever is there, and names that are not plain
    // (a path, a hidden name, a control character as a caller types it) are
    // refused in the box, and nothing is written.
    for (const string& name : {string("notes.txt"), string("link"), string("sub"), string("../escape.txt"),
                               string(".hidden"), string("a/b"), string("bad\x01name")}) {
        startSave(name, {}, {"--save-dir", saves.path()});
        ASSERT_TRUE(door_->send("\r"));
        const string shown = name == "bad\x01name" ? "bad" : name;
        EXPECT_TRUE(refusedInBox(door_->output(), shown)) << name;
        leave();
    }
    EXPECT_EQ(readFile(saves.file("notes.txt")), "another caller's");
    struct stat st;
    ASSERT_EQ(::lstat(saves.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // the link kept, not replaced nor followed
    EXPECT_EQ(readFile(elsewhere.file("target")), "keep");
    ::rmdir(saves.file("sub").c_str());
    vector<string> names = saves.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (vector<string>{"link", "notes.txt"}));
    EXPECT_EQ(board_.names(), vector<string>{});
}

// The real telnet client on an 80x25 pseudo-terminal the test holds, as a
// caller's machine: keys are typed into the terminal, what the client writes
// there is collected, and rz can be given the terminal for a download.
class TelnetClientOnPty {
public:
    explicit TelnetClientOnPty(int port) {
        const winsize size{25, 80, 0, 0};
        int slave = -1;
        if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
            // Eight bits both ways and no escape character: the transfer's bytes pass as they are.
            ::execl(TELNET, TELNET, "-8", "-E", "127.0.0.1", std::to_string(port).c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(slave);
    }
    ~TelnetClientOnPty() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }

    // Types keys, then waits for reader to block reading a key again.
    bool type(const string& keys, pid_t reader) {
        const long before = voluntarySwitches(reader);
        if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return false;
        return waitForKeyRead(reader, before);
    }

    bool waitForKeyRead(pid_t reader, long before) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            drain(10);
            const long seen = voluntarySwitches(reader);
            if (seen < 0) return false;
            if (seen > before && blockedOnKeyRead(reader) && voluntarySwitches(reader) == seen) return true;
        }
        return false;
    }

    bool waitForText(const string& text) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (shown_.find(text) == string::npos)
            if (Clock::now() > deadline || !drain(100)) return false;
        return true;
    }

    int terminal() const { return master_; }

private:
    // What the client wrote, for up to ms; false once the terminal is gone.
    bool drain(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return true;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        shown_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    string shown_;
};

// The door speaks telnet on a raw socket: the transfer passes the door's
// telnet (binary both ways, 0xFF doubled) and the real client's, and rz
// behind the client gets the exact file.
TEST(DoorSaveThroughTelnet, TheClientsRzGetsTheArticleByteForByte) {
    REQUIRE_TOOL(RZ);
    REQUIRE_TOOL(SZ);
    REQUIRE_TOOL(TELNET);
    ScratchDir tmp, caller;
    const char* was = std::getenv("TMPDIR");
    const string savedTmp = was ? was : "";
    ::setenv("TMPDIR", tmp.path().c_str(), 1);  // the reader's, from its start
    OneShotInetd inetd({QW_QUILLWIRE, "--telnet"});
    if (was)
        ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    TelnetClientOnPty client(inetd.port());
    const pid_t reader = inetd.pid();
    ASSERT_TRUE(client.waitForKeyRead(reader, 0));
    const ArticlePlace place = firstArticle();
    for (const string& key : {string("x"), string("x"), string(1, place.key), string(1, place.letter),
                              string("\x1bOQ")})  // F2
        ASSERT_TRUE(client.type(key, reader)) << ::testing::PrintToString(key);
    for (char c : string("notes.txt")) ASSERT_TRUE(client.type(string(1, c), reader));
    const long before = voluntarySwitches(reader);
    ASSERT_EQ(::write(client.terminal(), "\r", 1), 1);
    ASSERT_TRUE(client.waitForText(ZRQINIT));
    const pid_t rz = ::fork();
    if (rz == 0) {
        ::dup2(client.terminal(), 0);
        ::dup2(client.terminal(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        if (::chdir(caller.path().c_str()) != 0) ::_exit(127);
        ::execl(RZ, RZ, "-b", "-y", "-q", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(rz, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(client.waitForKeyRead(reader, before));
    EXPECT_EQ(caller.names(), vector<string>{"notes.txt"});
    EXPECT_EQ(readFile(caller.file("notes.txt")), expectedSavedFile(*place.article));
    EXPECT_EQ(tmp.names(), vector<string>{});
}

}  // namespace
