// A caller with the telnet client, through inetutils' telnetd on a loopback
// port, reads the whole issue with the keys a terminal sends; a dropped
// connection leaves no reader behind.
#include <gtest/gtest.h>

#include "tests/callers/remote_caller.h"
#include "tests/support/first_article.h"

namespace {

constexpr const char* TELNETD = "/usr/sbin/telnetd";
constexpr const char* TELNET = "/usr/bin/telnet";
constexpr const char* TMUX = "/usr/bin/tmux";

// The longest run of plain ASCII text on a page, escape sequences left out.
std::string asciiLine(const char* page) {
    std::string best, run;
    for (const char* p = page;; ++p) {
        if (*p == '\x1b') {
            while (p[1] && !((p[1] >= 'A' && p[1] <= 'Z') || (p[1] >= 'a' && p[1] <= 'z'))) ++p;
            if (p[1]) ++p;
            continue;
        }
        if (*p >= 0x21 && *p < 0x7f) {
            run += *p;
        } else if (*p == ' ' && !run.empty()) {
            run += *p;
        } else {
            while (!run.empty() && run.back() == ' ') run.pop_back();
            if (run.size() > best.size()) best = run;
            run.clear();
            if (!*p) return best;
        }
    }
}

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
// editing), so each key arrives as typed and the pages follow it.
TEST_F(Telnet, TheTelnetClientOnARawSocketDoor) {
    REQUIRE_TOOL(TELNET);
    REQUIRE_TOOL(TMUX);
    OneShotInetd inetd({QW_QUILLWIRE, "--telnet"});
    RemoteCaller caller({TELNET, "127.0.0.1", std::to_string(inetd.port())}, inetd.pid());
    // The screen comes in code page 437; its ASCII text is what this terminal shows alike.
    const auto holds = [](const std::string& text) {
        return [text](const std::vector<std::string>& rows) {
            for (const std::string& r : rows)
                if (r.find(text) != std::string::npos) return true;
            return false;
        };
    };
    ASSERT_TRUE(caller.connectUntil([](const std::vector<std::string>&) { return true; }));
    ASSERT_TRUE(caller.pressUntil({"x"}, holds("Vol. 2")));  // the masthead
    ASSERT_TRUE(caller.pressUntil({"x"}, holds("Quillwire Press, Harrow's Ford")));
    const ArticlePlace place = firstArticle();
    ASSERT_TRUE(caller.pressUntil({std::string(1, place.key + ('a' - 'A'))}, holds("Return")));
    ASSERT_TRUE(caller.pressUntil({std::string(1, place.letter + ('a' - 'A'))}, holds("<D>Pgdown")));
    // PgDn as the client's terminal sends it: the article's second page, then ESC back.
    const std::string second = asciiLine(place.article->pages[1]);
    ASSERT_FALSE(second.empty());
    ASSERT_TRUE(caller.pressUntil({"PageDown"}, holds(second))) << second;
    ASSERT_TRUE(caller.pressUntil({"Escape"}, holds("Return")));
    caller.terminal().pressKeys({"i"});
    EXPECT_TRUE(caller.waitForReaderGone());
}

}  // namespace
