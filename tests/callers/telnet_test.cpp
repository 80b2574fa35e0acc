// A caller with the telnet client, through inetutils' telnetd on a loopback
// port, reads the whole issue with the keys a terminal sends; a dropped
// connection leaves no reader behind.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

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
std::vector<std::string> callerServer(const std::string& idle, const std::string& first = "") {
    return {TELNETD, "-h", "-E", std::string(QW_QUILLWIRE) + " " + first + "--caller --zmodem --idle " + idle};
}

// A telnet client of the test's own on a raw socket: it refuses every option
// telnetd offers or asks for, and reads only while it negotiates.
class RawTelnetClient {
public:
    explicit RawTelnetClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 1024;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawTelnetClient() { ::close(fd_); }
    bool connected() const { return connected_; }

    // Reads and refuses what telnetd says for as long as ms, or until done() holds.
    template <class Done>
    void negotiate(int ms, Done&& done) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        unsigned char buffer[4096];
        while (Clock::now() < until && !done()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            for (ssize_t i = 0; i + 2 < n; ++i) {
                if (buffer[i] != 255 || buffer[i + 1] < 251) continue;  // IAC WILL, WONT, DO, DONT
                const unsigned char verb = buffer[i + 1] == 253 ? 252 : buffer[i + 1] == 251 ? 254 : 0;
                if (verb) {
                    const unsigned char answer[3] = {255, verb, buffer[i + 2]};
                    ::send(fd_, answer, sizeof answer, MSG_NOSIGNAL);
                }
            }
        }
    }
    void type(char key) { ::send(fd_, &key, 1, MSG_DONTWAIT | MSG_NOSIGNAL); }

private:
    int fd_ = -1;
    bool connected_ = false;
};

TEST_F(Telnet, ASilentCallerThroughTelnetdEndsByTheIdleLimit) {
    REQUIRE_TOOL(TELNETD);
    REQUIRE_TOOL(TELNET);
    REQUIRE_TOOL(TMUX);
    OneShotInetd inetd(callerServer("0.05"));
    RemoteCaller caller({TELNET, "127.0.0.1", std::to_string(inetd.port())}, inetd.pid());
    expectGoneByTheIdleLimit(caller);
}

// A caller who pages through an article, stops, and never reads what comes
// back: however much telnetd holds unsent, the reader ends by the idle limit
// after the last key, and the connection with it.
TEST_F(Telnet, ACallerWhoTypesAndNeverReadsThroughTelnetdEndsByTheIdleLimit) {
    REQUIRE_TOOL(TELNETD);
    OneShotInetd inetd(callerServer("0.05", "/0 "));
    RawTelnetClient client(inetd.port());
    ASSERT_TRUE(client.connected());
    const std::string exe = realPath(QW_QUILLWIRE);
    pid_t reader = -1;
    client.negotiate(20000, [&] {
        const std::vector<pid_t> found = descendantsRunning(inetd.pid(), exe);
        if (!found.empty()) reader = found.front();
        return reader > 0 && blockedOnKeyRead(reader);
    });
    ASSERT_GT(reader, 0) << "telnetd did not start the reader";
    const ArticlePlace place = firstArticle();
    for (char key : {place.key, place.letter}) {
        const long before = voluntarySwitches(reader);
        client.type(key);
        client.negotiate(5000, [&] { return voluntarySwitches(reader) > before && blockedOnKeyRead(reader); });
    }
    // Page turns for a while, forward and back, then nothing; and not a byte read.
    for (int n = 0; n < 40; ++n) {
        client.type(n % 2 ? 'U' : 'D');
        ::poll(nullptr, 0, 50);
    }
    const auto typed = Clock::now();
    while (!processGone(reader)) {
        ASSERT_LT(Clock::now(), typed + std::chrono::seconds(9)) << "still there well past the idle limit (3 s)";
        ::poll(nullptr, 0, 20);
    }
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
