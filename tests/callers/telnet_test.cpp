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

}  // namespace
