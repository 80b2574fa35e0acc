// The reader as a board's door: the exact code-page-437 stream out, the keys
// callers' terminals send in, the drop file, telnet on a raw socket, the
// caller's time and idleness, and hang-ups.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "screen/screen_model.h"
#include "console/telnet_codec.h"
#include "issue/catalogue.h"
#include "tests/support/door_session.h"
#include "tests/support/first_article.h"
#include "tests/support/scratch_files.h"
#include "tests/support/stream_text.h"

namespace {

using std::string;
using std::vector;

string pageOut(const Article& a, int p) {
    return screenOnCallerStream(a.pages[p]) + onCallerStream(navPromptText);
}

// What a screen model shows after the bytes, row by row (1-based).
string rowOf(const string& stream, int row) {
    ScreenModel m;
    m.feed(stream.data(), stream.size());
    return rowText(m.frame(), row);
}

// Each row replays the whole stream into a fresh model, so only what is left on the final screen
// counts. A text that wraps over two rows is not found.
bool screenHolds(const string& stream, const string& text) {
    for (int r = 1; r <= 25; ++r)
        if (rowOf(stream, r).find(text) != string::npos) return true;
    return false;
}

string door32(const string& comm, const string& handle, const string& minutes, const string& emulation) {
    return comm + "\r\n" + handle + "\r\n38400\r\nMystic 1.12\r\n1\r\nAda Tinker\r\nada\r\n20\r\n" + minutes +
           "\r\n" + emulation + "\r\n1\r\n";
}

// The lines of a text, each as a window text draws them.
vector<string> textLines(const char* text) {
    // CR and LF each end a line and empty pieces are dropped, so "a\r\n\r\nb" gives just "a" and
    // "b".
    vector<string> lines;
    string line;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' || *p == '\r') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += *p;
        }
    }
    // A text need not end with a line break; its last line is still kept.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Leading blanks are dropped because the box decides where a line starts. Neither the order of the
// lines nor the frame is checked.
bool boxShows(const string& stream, const char* text) {
    for (const string& line : textLines(text)) {
        string trimmed = line;
        while (!trimmed.empty() && trimmed.front() == ' ') trimmed.erase(trimmed.begin());
        if (!screenHolds(stream, trimmed)) return false;
    }
    return true;
}

TEST(Door, TheStreamIsExactAndCallersKeysPageTheArticle) {
    const ArticlePlace place = firstArticle();
    const Article& a = *place.article;
    ASSERT_GE(a.pageCount, 3);
    DoorSession s({{"--door"}});
    ASSERT_TRUE(s.started());
    string want = screenOnCallerStream(introArtScreen);
    const struct {
        string keys;
        string writes;
    } steps[] = {
        {"x", screenOnCallerStream(mastheadScreen)},
        {"x", screenOnCallerStream(pageOneScreen)},
        {string(1, place.key), screenOnCallerStream(place.section->menu)},
        {string(1, place.letter), "\x1b[2J\x1b[H" + pageOut(a, 0)},
        {"\x1b[U", pageOut(a, 1)},                            // PgDn, ANSI-BBS
        {"\x1b[V", pageOut(a, 0)},                            // PgUp, ANSI-BBS
        {"\x1b[K", pageOut(a, a.pageCount - 1)},              // End, ANSI-BBS
        {"\x1b[H", pageOut(a, 0)},                            // Home
        {"\x1b[6~", pageOut(a, 1)},                           // PgDn, VT220
        {string("\0\x49", 2), pageOut(a, 0)},                 // PgUp, DOORWAY
        {"\x1b[?1;2c\x1b[12;40R\x1b[I", ""},                  // terminal replies are no keys
        {"\x1b[99~", ""},                                     // nor is a sequence nobody knows
        {"\x1a", ""},                                         // a caller's Ctrl-Z suspends nothing
        {"\x1b", screenOnCallerStream(place.section->menu)},  // a lone ESC, after its wait
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(s.send(step.keys));
        want += step.writes;
        ASSERT_EQ(s.output(), want) << "after " << step.keys;
    }
    EXPECT_FALSE(s.send("i"));
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_EQ(s.output(), want);
}

TEST(Door, ARawTelnetSocketNegotiatesAndDoublesTheGlyph0xFF) {
    ScratchDir dir;
    writeFile(dir.file("door32.sys"), door32("2", "3", "30", "1"));
    DoorSetup setup{{"--door", "--dropfile", dir.file("door32.sys")}};
    setup.connectionFd = 3;
    DoorSession s(setup);
    ASSERT_TRUE(s.started());
    EXPECT_EQ(s.output().substr(0, telnet::greeting().size()), string(telnet::greeting()));
    EXPECT_EQ(s.output().substr(telnet::greeting().size()), screenOnCallerStream(introArtScreen));
    EXPECT_EQ(s.standardOutput(), "");
    // The caller agrees, offers its window size (asked for: no answer) and
    // asks the reader for a terminal type (it names none).
    size_t mark = s.mark();
    ASSERT_TRUE(
        s.send(string("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00\xff\xfb\x1f\xff\xfd\x18", 18)));
    EXPECT_EQ(s.since(mark), "\xff\xfc\x18");
    const ArticlePlace place = firstArticle();
    ASSERT_TRUE(s.send("x"));
    ASSERT_TRUE(s.send("x"));
    ASSERT_TRUE(s.send(string(1, place.key)));
    ASSERT_TRUE(s.send(string(1, place.letter)));
    ASSERT_TRUE(s.send("\x1b[12~"));  // F2, its name typed with the glyph 0xFF (IAC IAC) in it
    mark = s.mark();
    ASSERT_TRUE(s.send("a\xff\xff"));
    const string echo = s.since(mark);
    EXPECT_NE(echo.find("\x1b[0;30;47m\xff\xff"), string::npos) << ::testing::PrintToString(echo);
    for (size_t i = 0; i < echo.size(); ++i) {
        if (echo[i] != '\xff') continue;
        ASSERT_EQ(echo[i + 1], '\xff') << "a lone IAC at " << i;
        ++i;
    }
    ASSERT_TRUE(s.send("\x1b"));  // the save abandoned: back to the menu
    EXPECT_FALSE(s.send("i"));
    EXPECT_EQ(s.exitStatus(), 0);
}

// A subnegotiation that runs on and on (a megabyte of letters that would be
// keys) gives the reader no key: the intro Screen stays until its IAC SE and
// a key after it.
TEST(Door, AnEndlessSubnegotiationIsNeverKeys) {
    DoorSession s({{"--door", "--telnet"}});
    ASSERT_TRUE(s.started());
    const size_t mark = s.mark();
    string endless = "\xff\xfa\x18";
    for (int i = 0; i < 1024; ++i) endless += string(511, 'a') + "\r";
    ASSERT_TRUE(s.send(endless));
    EXPECT_EQ(s.since(mark), "");
    ASSERT_TRUE(s.send("\xff\xf0x"));
    EXPECT_EQ(s.since(mark), screenOnCallerStream(mastheadScreen));
}

TEST(Door, ACallerWithoutAnsiGetsOnePlainLine) {
    ScratchDir dir;
    writeFile(dir.file("door32.sys"), door32("0", "0", "30", "0"));
    DoorSession s({{"--door", "--dropfile", dir.file("door32.sys")}});
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_EQ(s.output(), onCallerStream(doorNeedsAnsiText));
}

TEST(Door, AnUnreadableDropFileIsNamedWithItsLineAndNothingIsShown) {
    ScratchDir dir;
    writeFile(dir.file("door32.sys"), door32("2", "3", "soon", "1"));
    // One file has a bad line and the other does not exist; both must give status 2 and an error
    // that starts with the path.
    for (const string& path : {dir.file("door32.sys"), dir.file("missing.sys")}) {
        DoorSession s({{"--door", "--dropfile", path}});
        ASSERT_TRUE(s.waitForExit());
        EXPECT_EQ(s.exitStatus(), 2);
        EXPECT_EQ(s.output(), "");
        EXPECT_EQ(s.errors().rfind("quillwire: " + path + ": ", 0), 0u) << s.errors();
    }
    DoorSession s({{"--door", "--dropfile", dir.file("door32.sys")}});
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(s.errors(), "quillwire: " + dir.file("door32.sys") +
                              ": line 9: the time left is not a number of minutes\n");
}

// Comm type 2 promises a telnet socket: a handle that is none is refused
// rather than the door run on standard input and output.
TEST(Door, ATelnetHandleThatIsNoOpenSocketIsRefusedAtItsLine) {
    ScratchDir dir;
    writeFile(dir.file("plain.txt"), "not a socket");
    // Descriptors the program inherits: a regular file, and a number free
    // above it; with the connection at 3, standard input is /dev/null.
    const int opened = ::open(dir.file("plain.txt").c_str(), O_RDONLY);
    ASSERT_GE(opened, 0);
    const int file = ::fcntl(opened, F_DUPFD, 20);  // not close-on-exec
    ::close(opened);
    ASSERT_GE(file, 20);
    // A listening socket on loopback, as a board might pass by mistake.
    const int listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    const int listener = ::fcntl(listening, F_DUPFD, 20);
    ::close(listening);
    int unused = std::max(file, listener) + 1;
    while (::fcntl(unused, F_GETFD) != -1) ++unused;
    const string fileFd = std::to_string(file), unusedFd = std::to_string(unused);
    const string listenerFd = std::to_string(listener);
    const struct {
        string handle;
        string why;
    } cases[] = {
        {fileFd, "the socket handle " + fileFd + " is not a socket"},
        {unusedFd, "the socket handle " + unusedFd + " is not open"},
        {"-1", "the socket handle -1 is not open"},
        {"0", "the socket handle 0 is not a socket"},
        {listenerFd, "the socket handle " + listenerFd + " is a listening socket, not a connection"},
    };
    for (const auto& c : cases) {
        writeFile(dir.file("door32.sys"), door32("2", c.handle, "30", "1"));
        DoorSetup setup{{"--door", "--dropfile", dir.file("door32.sys")}};
        setup.connectionFd = 3;
        DoorSession s(setup);
        ASSERT_TRUE(s.waitForExit()) << c.handle;
        EXPECT_EQ(s.exitStatus(), 2) << c.handle;
        EXPECT_EQ(s.output(), "") << c.handle;
        EXPECT_EQ(s.standardOutput(), "") << c.handle;
        EXPECT_EQ(s.errors(), "quillwire: " + dir.file("door32.sys") + ": line 2: " + c.why + "\n");
    }
    ::close(file);
    ::close(listener);
}

TEST(Door, ABadOptionValueIsRefusedWithStatus2) {
    for (const vector<string>& args :
         {vector<string>{"--door", "--idle", "soon"}, vector<string>{"--door", "--idle"}}) {
        // With parentheses in place of the braces this would declare a function, not a session.
        DoorSession s{DoorSetup(args)};
        ASSERT_TRUE(s.waitForExit());
        EXPECT_EQ(s.exitStatus(), 2);
        EXPECT_EQ(s.output(), "");
        EXPECT_NE(s.errors().find("--idle"), string::npos);
    }
}

// The peak of the reader's resident memory, in kB, as Linux counts it.
long peakMemoryKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The reader's peak with a flood not kept. A sanitized build counts the
// sanitizers' shadow memory and quarantine too; a kept flood of 60 MB is
// past either bound.
#ifdef __SANITIZE_ADDRESS__
constexpr long FLOOD_PEAK_KB = 48 * 1024;
#else
constexpr long FLOOD_PEAK_KB = 16 * 1024;
#endif

// Bytes that come while a telnet door waits for the client to name its
// terminal are keys typed ahead at most: a flood is not kept.
TEST(Door, AFloodBeforeTheTerminalTypeIsAnsweredIsNotKept) {
    DoorSession s({{"/0", "--telnet"}});
    const string chunk(1 << 20, 'x');  // keys PageOne does nothing with
    for (int i = 0; i < 60; ++i) s.sendOnly(chunk);
    const long before = voluntarySwitches(s.pid());
    ASSERT_TRUE(s.waitForOutput("\x1b[2J")) << "PageOne";
    ASSERT_TRUE(s.waitForKeyReadAfter(before));
    const long peak = peakMemoryKb(s.pid());
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, FLOOD_PEAK_KB) << "kB at the peak";
    s.hangUp();
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(s.exitStatus(), 0);
}

TEST(Door, AnOptionWhereItCannotApplyIsRefusedWithStatus2) {
    const struct {
        vector<string> args;
        const char* named;
    } cases[] = {
        {{"--idle", "1"}, "--idle"},  // a reader at this machine has no idle limit
        {{"--esc-wait", "300"}, "--esc-wait"},
        {{"--caller", "--door"}, "--caller"},
    };
    for (const auto& c : cases) {
        DoorSession s{DoorSetup(c.args, {}, {{"SSH_CONNECTION", ""}})};
        ASSERT_TRUE(s.waitForExit());
        EXPECT_EQ(s.exitStatus(), 2) << c.named;
        EXPECT_EQ(s.output(), "");
        EXPECT_EQ(s.errors().rfind(string("quillwire: ") + c.named + " does not apply here: ", 0), 0u)
            << s.errors();
    }
}

TEST(Door, WhenTheCallersTimeRunsOutABoxSaysSoAndTheReaderEnds) {
    ScratchDir dir;
    vector<string> lines(31, "0");
    lines[0] = "COM0:";
    lines[9] = "Ada Tinker";
    lines[17] = "1";  // one second left
    lines[18] = "0";
    lines[19] = "GR";
    string text;
    for (const string& l : lines) text += l + "\r\n";
    writeFile(dir.file("DOOR.SYS"), text);
    DoorSession s({{"/0", "--door", "--dropfile", dir.file("DOOR.SYS")}});
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_TRUE(boxShows(s.output(), doorTimeUpText)) << s.output();
}

// A time left of -1 is no time at all: the call ends at once as time up.
TEST(Door, ANegativeTimeLeftEndsTheCallAtOnce) {
    ScratchDir dir;
    writeFile(dir.file("door32.sys"),
              "0\r\n0\r\n38400\r\nMystic\r\n1\r\nAda Tinker\r\nada\r\n20\r\n-1\r\n1\r\n1\r\n");
    DoorSession s({{"/0", "--door", "--dropfile", dir.file("door32.sys")}});
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_TRUE(boxShows(s.output(), doorTimeUpText)) << s.output();
}

TEST(Door, AnIdleCallerIsToldAndTheReaderEnds) {
    DoorSession s({{"/0", "--door", "--idle", "0.01"}});
    ASSERT_TRUE(s.waitForExit());
    EXPECT_EQ(s.exitStatus(), 0);
    EXPECT_TRUE(boxShows(s.output(), doorIdleText)) << s.output();
}

TEST(Door, AHangUpMidPageEndsTheReaderAtOnce) {
    DoorSession s({{"/0", "--door"}});
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.send(string(1, firstArticle().key)));
    ASSERT_TRUE(s.send(string(1, firstArticle().letter)));
    s.hangUp();
    // One second is allowed, so the reader has to notice the lost connection while it waits for a
    // key. Status 0 makes a hang-up a normal end.
    ASSERT_TRUE(s.waitForExit(1000));
    EXPECT_EQ(s.exitStatus(), 0);
}

}  // namespace

namespace {

// Waits ms as the network between two packets would; what is measured is
// the reader's answer to the gap, not the test's timing.
void gap(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) ::poll(nullptr, 0, 10);
}

TEST(Door, KeysSplitByTheNetworkAreEachOneKey) {
    const ArticlePlace place = firstArticle();
    const Article& a = *place.article;
    DoorSession s({{"--door"}});
    ASSERT_TRUE(s.started());
    for (const char* k : {"x", "x"}) ASSERT_TRUE(s.send(k));
    ASSERT_TRUE(s.send(string(1, place.key)));
    ASSERT_TRUE(s.send(string(1, place.letter)));
    const struct {
        const char* what;
        string first, rest;
        int ms;
    } cases[] = {
        {"ESC, then [6~ 150 ms later", "\x1b", "[6~", 150},
        {"ESC [, then 6~ a second later", "\x1b[", "6~", 1000},
        {"ESC [, then the U of ANSI-BBS's PgDn a second later", "\x1b[", "U", 1000},
        {"a DOORWAY zero, then its scan code a second later", string(1, '\0'), "\x51", 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t mark = s.mark();
        s.sendOnly(c.first);
        gap(c.ms);
        ASSERT_TRUE(s.send(c.rest));
        EXPECT_EQ(s.since(mark), pageOut(a, 1));
        ASSERT_TRUE(s.send("b"));  // the first page again
    }
    // A lone ESC still leaves, within a second.
    const auto before = std::chrono::steady_clock::now();
    const size_t mark = s.mark();
    ASSERT_TRUE(s.send("\x1b"));
    EXPECT_EQ(s.since(mark), screenOnCallerStream(place.section->menu));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
}

}  // namespace
