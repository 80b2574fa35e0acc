// A caller with the telnet client, through inetutils' telnetd on a loopback
// port, reads the whole issue with the keys a terminal sends; a dropped
// connection leaves no reader behind.
#include <gtest/gtest.h>

#include "tests/callers/remote_caller.h"

namespace {

constexpr const char* TELNETD = "/usr/sbin/telnetd";
constexpr const char* TELNET = "/usr/bin/telnet";
constexpr const char* TMUX = "/usr/bin/tmux";

class Telnet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { becomeSubreaper(); }
};

TEST_F(Telnet, ACallerReadsTheWholeIssueAndHangsUp) {
    REQUIRE_TOOL(TELNETD);
    REQUIRE_TOOL(TELNET);
    REQUIRE_TOOL(TMUX);
    OneShotInetd inetd({TELNETD, "-h", "-E", QW_QUILLWIRE});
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
    // The caller's client goes away on PageOne.
    caller.terminal().kill();
    EXPECT_TRUE(caller.waitForReaderGone());
}

// The real telnet client straight on a raw socket door: the reader's own
// negotiation puts the client in character mode (no local echo, no line
// editing) and learns the terminal it runs in, which is painted as a local
// one would be: every screen of the issue shows as the reader has it.
TEST_F(Telnet, TheTelnetClientOnARawSocketDoorSeesTheReadersScreen) {
    REQUIRE_TOOL(TELNET);
    REQUIRE_TOOL(TMUX);
    OneShotInetd inetd({QW_QUILLWIRE, "--telnet"});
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

}  // namespace
