// A caller with the telnet client, through inetutils' telnetd on a loopback
// port, reads the whole issue with the keys a terminal sends; a dropped
// connection leaves no reader behind.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/callers/remote_caller.h"
#include "tests/support/first_article.h"

namespace {

constexpr const char* TELNETD = "/usr/sbin/telnetd";
constexpr const char* TELNET = "/usr/bin/telnet";
constexpr const char* TMUX = "/usr/bin/tmux";

class Telnet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { becomeSubreaper(); }
};

// The telnet client on the server given, in tmux, through the whole issue:
// every screen as the reader's own model has it; then the client goes away
// on PageOne and leaves no reader behind.
void readTheWholeIssue(const std::vector<std::string>& server) {
    OneShotInetd inetd(server);
    RemoteCaller caller({TELNET, "127.0.0.1", std::to_string(inetd.port())}, inetd.pid());
    ScreenModel model;
    feed(model, screenOut(introArtScreen));
    ASSERT_TRUE(caller.connect(modelRows(model))) << rowDiff(caller.lastRows(), modelRows(model));
    int step = 0;
    for (const TourStep& s : callerTour()) {
        for (const std::string& w : s.writes) feed(model, w);
        ASSERT_TRUE(caller.press(s.keys, modelRows(model))) << "step " << step << " (" << s.keys[0] << ")\n"
                                                            << rowDiff(caller.lastRows(), modelRows(model));
        ++step;
    }
    caller.terminal().kill();
    EXPECT_TRUE(caller.waitForReaderGone());
}

TEST_F(Telnet, ACallerReadsTheWholeIssueAndHangsUp) {
    REQUIRE_TOOL(TELNETD);
    REQUIRE_TOOL(TELNET);
    REQUIRE_TOOL(TMUX);
    readTheWholeIssue({TELNETD, "-h", "-E", QW_QUILLWIRE});
}

// The real telnet client straight on a raw socket door: the reader's own
// negotiation puts the client in character mode (no local echo, no line
// editing) and learns the terminal it runs in, which is painted as a local
// one would be.
TEST_F(Telnet, TheTelnetClientOnARawSocketDoorSeesTheReadersScreen) {
    REQUIRE_TOOL(TELNET);
    REQUIRE_TOOL(TMUX);
    readTheWholeIssue({QW_QUILLWIRE, "--telnet"});
}

// telnetd started as the shipped examples start it, with --caller: the
// caller keeps a caller's limits and key timing on telnetd's terminal.
std::vector<std::string> callerServer(const std::string& idle) {
    return {TELNETD, "-h", "-E", std::string(QW_QUILLWIRE) + " --caller --zmodem --idle " + idle};
}

TEST_F(Telnet, ASilentCallerThroughTelnetdEndsByTheIdleLimit) {
    REQUIRE_TOOL(TELNETD);
    REQUIRE_TOOL(TELNET);
    REQUIRE_TOOL(TMUX);
    OneShotInetd inetd(callerServer("0.05"));
    RemoteCaller caller({TELNET, "127.0.0.1", std::to_string(inetd.port())}, inetd.pid());
    ScreenModel model;
    feed(model, screenOut(introArtScreen));
    ASSERT_TRUE(caller.connect(modelRows(model))) << rowDiff(caller.lastRows(), modelRows(model));
    const auto shown = Clock::now();
    ASSERT_TRUE(caller.waitForReaderGone(9000)) << "still there well past the idle limit (3 s)";
    EXPECT_GT(Clock::now() - shown, std::chrono::milliseconds(2500));
}

// PgDn from the telnet client with its bytes apart, as a slow network
// delivers them: ESC, and the rest 150 ms later; ESC [, and the rest a
// second later. Either way one PgDn: the article's second page.
TEST_F(Telnet, AKeySplitByTheNetworkThroughTelnetdIsOneKey) {
    REQUIRE_TOOL(TELNETD);
    REQUIRE_TOOL(TELNET);
    REQUIRE_TOOL(TMUX);
    const ArticlePlace place = firstArticle();
    const struct {
        std::vector<std::string> first, rest;
        int apartMs;
    } splits[] = {{{"Escape"}, {"[", "6", "~"}, 150}, {{"Escape", "["}, {"6", "~"}, 1000}};
    for (const auto& split : splits) {
        SCOPED_TRACE(std::to_string(split.apartMs) + " ms apart");
        OneShotInetd inetd(callerServer("10"));
        RemoteCaller caller({TELNET, "127.0.0.1", std::to_string(inetd.port())}, inetd.pid());
        ScreenModel model;
        feed(model, screenOut(introArtScreen));
        ASSERT_TRUE(caller.connect(modelRows(model))) << rowDiff(caller.lastRows(), modelRows(model));
        feed(model, screenOut(mastheadScreen));
        ASSERT_TRUE(caller.press({"x"}, modelRows(model)));
        feed(model, screenOut(pageOneScreen));
        ASSERT_TRUE(caller.press({"x"}, modelRows(model)));
        feed(model, screenOut(place.section->menu));
        ASSERT_TRUE(
            caller.press({std::string(1, static_cast<char>(std::tolower(place.key)))}, modelRows(model)));
        feed(model, "\x1b[2J");
        feed(model, screenOut(place.article->pages[0]));
        feed(model, navPromptText);
        ASSERT_TRUE(
            caller.press({std::string(1, static_cast<char>(std::tolower(place.letter)))}, modelRows(model)));
        feed(model, screenOut(place.article->pages[1]));
        feed(model, navPromptText);
        caller.terminal().pressKeys(split.first);
        ::poll(nullptr, 0, split.apartMs);  // the network's delay, the thing tested
        EXPECT_TRUE(caller.press(split.rest, modelRows(model)))
            << rowDiff(caller.lastRows(), modelRows(model));
        caller.terminal().kill();
        EXPECT_TRUE(caller.waitForReaderGone());
    }
}

}  // namespace
