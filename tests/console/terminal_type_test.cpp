// The screen a telnet caller gets from the names its client offers: the
// ANSI-BBS family the code-page-437 stream, any terminfo kind the painter,
// nothing the stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal_type.h"

namespace {

// Case does not matter, and a part of a name is not enough: pcansi is ANSI-BBS while plain pc is
// not, and unknown-ansi goes to terminfo although it holds both words.
TEST(TerminalType, NamesAreSortedIntoFamilies) {
    const struct {
        const char* name;
        TerminalFamily family;
    } cases[] = {
        {"", TerminalFamily::none},
        {"unknown", TerminalFamily::none},
        {"UNKNOWN", TerminalFamily::none},
        {"ansi", TerminalFamily::ansiBbs},
        {"ANSI", TerminalFamily::ansiBbs},
        {"ansi-bbs", TerminalFamily::ansiBbs},
        {"ansi.sys", TerminalFamily::ansiBbs},
        {"pcansi", TerminalFamily::ansiBbs},
        {"pcansi-25", TerminalFamily::ansiBbs},
        {"syncterm", TerminalFamily::ansiBbs},
        {"SyncTERM", TerminalFamily::ansiBbs},
        {"avatar", TerminalFamily::ansiBbs},
        {"xterm", TerminalFamily::terminfo},
        {"xterm-256color", TerminalFamily::terminfo},
        {"vt100", TerminalFamily::terminfo},
        {"vt220", TerminalFamily::terminfo},
        {"putty", TerminalFamily::terminfo},
        {"screen.xterm-256color", TerminalFamily::terminfo},
        {"linux", TerminalFamily::terminfo},
        {"dumb", TerminalFamily::terminfo},
        {"pc", TerminalFamily::terminfo},
        {"unknown-ansi", TerminalFamily::terminfo},  // only the whole word says nothing
    };
    for (const auto& c : cases) EXPECT_EQ(terminalFamily(c.name), c.family) << c.name;
}

TEST(TerminalType, EveryNameOfferedCountsAndAnAnsiBbsOneWins) {
    using Names = std::vector<std::string_view>;
    // Order does not decide: xterm before ansi still gives the stream. An unknown name is passed
    // over, so unknown then vt100 gives the painter, and unknown alone ends like an empty list.
    const struct {
        Names names;
        CallerScreen screen;
    } cases[] = {
        {{}, CallerScreen::stream},
        {{"unknown"}, CallerScreen::stream},
        {{"xterm"}, CallerScreen::painter},
        {{"xterm-256color", "xterm"}, CallerScreen::painter},
        {{"syncterm", "ansi-bbs"}, CallerScreen::stream},
        {{"xterm", "ansi"}, CallerScreen::stream},
        {{"unknown", "vt100"}, CallerScreen::painter},
    };
    for (const auto& c : cases)
        EXPECT_EQ(callerScreen(c.names), c.screen) << ::testing::PrintToString(c.names);
}

TEST(TerminalType, ACodecsNamesDecide) {
    using namespace telnet;
    // Feeds bytes as if the caller had sent them. Data and reply are dropped, since only the names
    // the codec keeps matter here.
    const auto talk = [](Codec& c, const std::string& bytes) {
        std::string data, reply;
        c.receive(bytes.data(), bytes.size(), data, reply);
    };
    // Telnet's IAC WILL TERMINAL-TYPE, and the IAC SE that closes each subnegotiation built below.
    const std::string will = "\xff\xfb\x18", end = "\xff\xf0";
    // IAC SB TERMINAL-TYPE IS. The length 4 is given because the last byte is zero; read as a C
    // string the literal would end after three bytes.
    const auto is = [&](const std::string& name) { return std::string("\xff\xfa\x18\x00", 4) + name + end; };
    Codec silent;
    EXPECT_EQ(callerScreen(silent), CallerScreen::stream);
    Codec putty;
    // A telnet client repeats a name to say its list is over, so this caller offers XTERM alone.
    talk(putty, will + is("XTERM") + is("XTERM"));
    EXPECT_EQ(callerScreen(putty), CallerScreen::painter);
    Codec bbs;
    talk(bbs, will + is("SyncTERM") + is("ANSI") + is("SyncTERM"));
    EXPECT_EQ(callerScreen(bbs), CallerScreen::stream);
}

}  // namespace
