// A caller on a terminal, as telnetd or sshd starts the reader for one
// (--caller on a pseudo-terminal, with the environment an SSH session has):
// a caller's limits and a caller's key timing. A silent caller and one who
// types and never reads end by the idle limit; a key's sequence split by the
// network, ESC then the rest 150 ms later or ESC [ then the rest a second
// later, is still one key.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "issue/catalogue.h"
#include "tests/callers/caller_tour.h"
#include "tests/callers/remote_caller.h"
#include "tests/support/door_session.h"
#include "tests/support/first_article.h"
#include "tests/support/vt_screen.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::string;
using std::vector;

// The idle limit the tests run with: 0.05 minutes.
constexpr const char* IDLE = "0.05";
constexpr auto IDLE_TIME = std::chrono::milliseconds(3000);

// The pseudo-terminal sshd gives a session, with the environment it sets.
DoorSetup sshSession(vector<string> args) {
    DoorSetup setup(std::move(args), {},
                    {{"SSH_CONNECTION", "127.0.0.1 50022 127.0.0.1 22"},
                     {"SSH_CLIENT", "127.0.0.1 50022 22"},
                     {"SSH_TTY", "/dev/pts/9"},
                     {"TERM", "xterm-256color"},
                     {"LANG", "C.UTF-8"},
                     {"LC_ALL", ""},
                     {"COLORTERM", ""},
                     {"TMUX", ""},
                     {"STY", ""}});
    setup.onTerminal = true;
    return setup;
}

// What the caller's terminal shows; upTo: of the output so far, up to that
// text (the last screen before the alternate screen is left).
vector<string> shownRows(const DoorSession& s, const char* upTo = nullptr) {
    VtScreen vt;
    const string& out = s.output();
    vt.write(upTo ? out.substr(0, out.rfind(upTo)) : out);
    vector<string> rows;
    for (int r = 0; r < SCREEN_ROWS; ++r) rows.push_back(vt.rowText(r));
    return rows;
}

// The reader's exit within the time given, without reading what it writes,
// typing keepTyping's keys one by one meanwhile; -1 if it did not end.
int exitWithin(DoorSession& s, Clock::duration within, const string& keepTyping = "") {
    const auto deadline = Clock::now() + within;
    for (long n = 0; Clock::now() < deadline; ++n) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(s.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == s.pid())
            return s.waitForExit() ? s.exitStatus() : -1;
        if (!keepTyping.empty() && n % 5 == 0)
            s.sendOnly(string(1, keepTyping[static_cast<size_t>(n / 5) % keepTyping.size()]));
        ::poll(nullptr, 0, 20);
    }
    return -1;
}

TEST(CallerTerminal, ASilentCallerEndsByTheIdleLimitAndIsTold) {
    DoorSession s(sshSession({"/0", "--caller", "--zmodem", "--idle", IDLE}));
    ASSERT_TRUE(s.started());
    const auto start = Clock::now();
    ASSERT_TRUE(s.waitForExit(static_cast<int>(IDLE_TIME.count() * 3)));
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_GE(Clock::now() - start, IDLE_TIME - std::chrono::milliseconds(200));
    bool told = false;
    for (const string& row : shownRows(s, "\x1b[?1049l"))
        told = told || row.find("No key for a while:") != string::npos;
    EXPECT_TRUE(told) << "the box saying why";
}

TEST(CallerTerminal, ACallerWhoTypesAndNeverReadsEndsByTheIdleLimit) {
    DoorSession s(sshSession({"/0", "--caller", "--idle", IDLE}));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.send(string(1, firstArticle().key)));
    ASSERT_TRUE(s.send(string(1, firstArticle().letter)));
    // Page turns from now on, forward and back, and not a byte read back.
    EXPECT_EQ(exitWithin(s, IDLE_TIME * 4, "DU"), 0);
}

// ESC and the rest of PgDn apart: one PgDn, the article's second page.
TEST(CallerTerminal, AKeySplitByTheNetworkIsOneKey) {
    const ArticlePlace place = firstArticle();
    ScreenModel model;
    feedToSecondPage(model, *place.section, *place.article);
    const vector<string> page2 = modelRows(model);
    const struct {
        const char *first, *rest;
        int apartMs;
    } splits[] = {{"\x1b", "[6~", 150}, {"\x1b[", "6~", 1000}};
    for (const auto& split : splits) {
        SCOPED_TRACE(std::to_string(split.apartMs) + " ms after " + std::to_string(std::strlen(split.first)) +
                     " bytes");
        DoorSession s(sshSession({"--caller"}));  // not bare mode: PgDn is a key
        ASSERT_TRUE(s.started());
        ASSERT_TRUE(s.send("x"));  // the intro screens
        ASSERT_TRUE(s.send("x"));
        ASSERT_TRUE(s.send(string(1, place.key)));
        ASSERT_TRUE(s.send(string(1, place.letter)));
        s.sendOnly(split.first);
        ::poll(nullptr, 0, split.apartMs);  // the network's delay, the thing tested
        ASSERT_TRUE(s.send(split.rest));
        EXPECT_EQ(shownRows(s), page2) << rowDiff(shownRows(s), page2);
    }
}

}  // namespace
