// The telnet codec against what clients send: negotiation answered without
// loops, IAC sequences taken out of the keys however they are split, the
// client's terminal types and window size read only from whole, sensible
// answers, subnegotiations of any length never leaking into the keys, and the
// glyph 0xFF doubled on the way out.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "console/telnet_codec.h"

namespace {

using std::string;
using namespace telnet;

string cmd(uint8_t verb, uint8_t option) {
    return {static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option)};
}

// IAC SB option bytes IAC SE, with every 255 in bytes doubled.
string sb(uint8_t option, const string& bytes) {
    string s = {static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(option)};
    for (char ch : bytes) {
        s += ch;
        if (static_cast<uint8_t>(ch) == IAC) s += ch;
    }
    return s + string{static_cast<char>(IAC), static_cast<char>(SE)};
}

string is(const string& name) {
    return sb(OPT_TTYPE, string(1, static_cast<char>(TTYPE_IS)) + name);
}

const string SEND = sb(OPT_TTYPE, string(1, static_cast<char>(TTYPE_SEND)));

string naws(int columns, int rows) {
    return sb(OPT_NAWS, {static_cast<char>(columns >> 8), static_cast<char>(columns & 0xFF),
                         static_cast<char>(rows >> 8), static_cast<char>(rows & 0xFF)});
}

struct Out {
    string data, reply;
    Heard heard;
};

Out receive(Codec& c, const string& bytes) {
    Out o;
    o.heard = c.receive(bytes.data(), bytes.size(), o.data, o.reply);
    return o;
}

std::vector<string> names(const Codec& c) {
    std::vector<string> n;
    for (int i = 0; i < c.terminalTypeCount(); ++i) n.emplace_back(c.terminalType(i));
    return n;
}

TEST(Telnet, GreetingAnnouncesEchoAndSgaAndAsksForBinaryTerminalTypeAndWindowSize) {
    EXPECT_EQ(string(greeting()), cmd(WILL, OPT_ECHO) + cmd(WILL, OPT_SGA) + cmd(WILL, OPT_BINARY) +
                                      cmd(DO, OPT_BINARY) + cmd(DO, OPT_TTYPE) + cmd(DO, OPT_NAWS));
}

TEST(Telnet, AnswersToOurRequestsAreNotAnsweredAgainAndOthersAreRefused) {
    Codec c;
    // A client agreeing to everything we asked: no reply, no loop.
    EXPECT_EQ(
        receive(c, cmd(DO, OPT_ECHO) + cmd(DO, OPT_SGA) + cmd(DO, OPT_BINARY) + cmd(WILL, OPT_BINARY)).reply,
        "");
    // Asked again for what is on: nothing to say.
    EXPECT_EQ(receive(c, cmd(DO, OPT_ECHO)).reply, "");
    // Their own offers: SGA taken, ECHO and the rest refused.
    EXPECT_EQ(receive(c, cmd(WILL, OPT_SGA)).reply, cmd(DO, OPT_SGA));
    EXPECT_EQ(receive(c, cmd(WILL, OPT_ECHO)).reply, cmd(DONT, OPT_ECHO));
    EXPECT_EQ(receive(c, cmd(WILL, OPT_NAWS)).reply, "");                   // asked for in the greeting
    EXPECT_EQ(receive(c, cmd(WILL, OPT_TTYPE)).reply, SEND);                // and the first name is asked for
    EXPECT_EQ(receive(c, cmd(WILL, OPT_TTYPE)).reply, "");                  // once
    EXPECT_EQ(receive(c, cmd(DO, OPT_TTYPE)).reply, cmd(WONT, OPT_TTYPE));  // the reader names none
    EXPECT_EQ(receive(c, cmd(WILL, 32)).reply, cmd(DONT, 32));              // TERMINAL-SPEED
    EXPECT_EQ(receive(c, cmd(DO, 5)).reply, cmd(WONT, 5));                  // STATUS
    EXPECT_EQ(receive(c, cmd(DO, 34)).reply, cmd(WONT, 34));                // LINEMODE
    // Switching off what is on is agreed to once.
    EXPECT_EQ(receive(c, cmd(DONT, OPT_ECHO)).reply, cmd(WONT, OPT_ECHO));
    EXPECT_EQ(receive(c, cmd(DONT, OPT_ECHO)).reply, "");
    EXPECT_EQ(receive(c, cmd(WONT, OPT_BINARY)).reply, cmd(DONT, OPT_BINARY));
    EXPECT_EQ(receive(c, cmd(WONT, OPT_BINARY)).reply, "");
    // Turned on again at their request.
    EXPECT_EQ(receive(c, cmd(DO, OPT_ECHO)).reply, cmd(WILL, OPT_ECHO));
}

TEST(Telnet, ARefusalOfOurOfferNeedsNoAnswer) {
    Codec c;
    EXPECT_EQ(receive(c, cmd(DONT, OPT_ECHO) + cmd(WONT, OPT_BINARY)).reply, "");
}

// A whole conversation, with keys between: split anywhere, the same keys,
// the same replies, the same names and window size.
TEST(Telnet, EverythingComesOutWholeHoweverTheBytesAreSplit) {
    const string in = "a" + cmd(WILL, 32) + "b\xff\xff" + "c" + cmd(WILL, OPT_TTYPE) + cmd(WILL, OPT_NAWS) +
                      naws(255, 0x1FF) + "\xff\xf1" + "d\r\nx\r" + string(1, '\0') + is("XTERM-256color") +
                      "y" + is("xterm-256color") + sb(99, "\xff\xff") + "z";
    const string keys =
        "ab\xff"
        "cd\r\nx\ryz";
    for (size_t split = 0; split <= in.size(); ++split) {
        Codec c;
        Out a = receive(c, in.substr(0, split));
        const Out b = receive(c, in.substr(split));
        EXPECT_EQ(a.data + b.data, keys) << "split at " << split;
        EXPECT_EQ(a.reply + b.reply, cmd(DONT, 32) + SEND + SEND) << "split at " << split;
        EXPECT_EQ(names(c), std::vector<string>{"xterm-256color"}) << "split at " << split;
        EXPECT_TRUE(c.terminalTypesSettled());
        EXPECT_TRUE(a.heard.terminalTypes != b.heard.terminalTypes) << "split at " << split;
        EXPECT_EQ(c.windowSize().columns, 255);
        EXPECT_EQ(c.windowSize().rows, 0x1FF);
    }
}

TEST(Telnet, InBinaryModeCrNulIsData) {
    Codec c;
    receive(c, cmd(WILL, OPT_BINARY));
    EXPECT_EQ(receive(c, string("\r\0", 2)).data, string("\r\0", 2));
}

// The client's names, asked for one by one until one comes again.
TEST(Telnet, TerminalTypesAreCycledUntilANameRepeats) {
    const string many[] = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
    struct Step {
        string client, reply;
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<string> names;
        bool settled;
    } cases[] = {
        {"one name, said again",
         {{cmd(WILL, OPT_TTYPE), SEND}, {is("XTERM"), SEND}, {is("XTERM"), ""}},
         {"xterm"},
         true},
        {"a list that comes round",
         {{cmd(WILL, OPT_TTYPE), SEND},
          {is("SyncTERM"), SEND},
          {is("ANSI-BBS"), SEND},
          {is("syncterm"), ""},
          {is("vt100"), ""}},  // after the end: not asked for, not kept
         {"syncterm", "ansi-bbs"},
         true},
        {"a list that repeats its last",
         {{cmd(WILL, OPT_TTYPE), SEND}, {is("xterm"), SEND}, {is("vt100"), SEND}, {is("vt100"), ""}},
         {"xterm", "vt100"},
         true},
        {"refused", {{cmd(WONT, OPT_TTYPE), ""}, {is("xterm"), ""}}, {}, true},
        {"given up after a while",
         {{cmd(WILL, OPT_TTYPE), SEND}, {is("xterm"), SEND}, {cmd(WONT, OPT_TTYPE), cmd(DONT, OPT_TTYPE)}},
         {"xterm"},
         true},
        {"not asked for yet", {{is("xterm"), ""}}, {}, false},
        {"not yet answered", {{cmd(WILL, OPT_TTYPE), SEND}}, {}, false},
        {"SEND from the client is no name",
         {{cmd(WILL, OPT_TTYPE), SEND}, {SEND, ""}, {is("xterm"), SEND}},
         {"xterm"},
         false},
        {"a name with a space ends the list",
         {{cmd(WILL, OPT_TTYPE), SEND}, {is("vt100"), SEND}, {is("x term"), ""}},
         {"vt100"},
         true},
        {"a name with a control byte", {{cmd(WILL, OPT_TTYPE), SEND}, {is("x\x1b[2J"), ""}}, {}, true},
        {"an empty name", {{cmd(WILL, OPT_TTYPE), SEND}, {is(""), ""}}, {}, true},
        {"a name of 41 characters", {{cmd(WILL, OPT_TTYPE), SEND}, {is(string(41, 'x')), ""}}, {}, true},
        {"a name of 40 characters",
         {{cmd(WILL, OPT_TTYPE), SEND}, {is(string(40, 'X')), SEND}},
         {string(40, 'x')},
         false},
        {"no more than eight names",
         {{cmd(WILL, OPT_TTYPE), SEND},
          {is(many[0]), SEND},
          {is(many[1]), SEND},
          {is(many[2]), SEND},
          {is(many[3]), SEND},
          {is(many[4]), SEND},
          {is(many[5]), SEND},
          {is(many[6]), SEND},
          {is(many[7]), ""},
          {is(many[8]), ""}},
         {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"},
         true},
    };
    for (const auto& c : cases) {
        Codec codec;
        for (const Step& step : c.steps) {
            const Out o = receive(codec, step.client);
            EXPECT_EQ(o.data, "") << c.what;
            EXPECT_EQ(o.reply, step.reply) << c.what << ": " << ::testing::PrintToString(step.client);
        }
        EXPECT_EQ(names(codec), c.names) << c.what;
        EXPECT_EQ(codec.terminalTypesSettled(), c.settled) << c.what;
    }
}

// Only a whole report of two sensible sides, from a client that agreed to
// NAWS, is believed; the last one stands.
TEST(Telnet, WindowSizeIsBelievedOnlyWithinBounds) {
    const struct {
        string bytes;
        int columns, rows;
        bool heard;
    } cases[] = {
        {naws(80, 25), 80, 25, true},
        {naws(132, 50), 132, 50, true},
        {naws(1000, 1000), 1000, 1000, true},
        {naws(255, 255), 255, 255, true},  // each 255 doubled
        {naws(0, 0), 0, 0, false},         // "not known" in some clients
        {naws(80, 0), 0, 0, false},
        {naws(1001, 25), 0, 0, false},
        {naws(80, 65535), 0, 0, false},
        {sb(OPT_NAWS, "\x00\x50\x00"), 0, 0, false},
        {sb(OPT_NAWS, string("\x00\x50\x00\x19\x00", 5)), 0, 0, false},
        {sb(OPT_NAWS, ""), 0, 0, false},
        {naws(80, 25).substr(0, 7), 0, 0, false},  // not over yet
    };
    for (const auto& c : cases) {
        Codec codec;
        receive(codec, cmd(WILL, OPT_NAWS));
        const Out o = receive(codec, c.bytes);
        EXPECT_EQ(o.heard.window, c.heard) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(codec.windowSize().columns, c.columns) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(codec.windowSize().rows, c.rows) << ::testing::PrintToString(c.bytes);
    }
    // A resize replaces it; a bad report after it leaves it.
    Codec codec;
    receive(codec, cmd(WILL, OPT_NAWS) + naws(80, 25));
    EXPECT_TRUE(receive(codec, naws(100, 40)).heard.window);
    EXPECT_FALSE(receive(codec, naws(0, 40)).heard.window);
    EXPECT_EQ(codec.windowSize().columns, 100);
    EXPECT_EQ(codec.windowSize().rows, 40);
    // Not from a client that never agreed, nor once it has stopped.
    Codec unasked;
    receive(unasked, naws(80, 25));
    EXPECT_EQ(unasked.windowSize().columns, 0);
    receive(codec, cmd(WONT, OPT_NAWS));
    receive(codec, naws(90, 30));
    EXPECT_EQ(codec.windowSize().columns, 100);
}

// However long a subnegotiation runs, nothing of it is a key, and the keys
// after its IAC SE are keys again. The codec holds no memory of its own
// beyond itself, so a long one costs none.
TEST(Telnet, ASubnegotiationOfAnyLengthNeverBecomesKeys) {
    static_assert(std::is_trivially_destructible_v<Codec>);
    for (const uint8_t option : {OPT_TTYPE, OPT_NAWS, uint8_t{99}}) {
        Codec c;
        receive(c, cmd(WILL, OPT_TTYPE) + cmd(WILL, OPT_NAWS));
        string in = {static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(option), '\0'};
        EXPECT_EQ(receive(c, in).data, "");
        // A megabyte of it, in reads as the socket gives them, IAC NOP and
        // IAC IAC among them.
        string chunk(4096, 'z');
        chunk.replace(100, 2, "\xff\xf1");
        chunk.replace(200, 2, "\xff\xff");
        for (int i = 0; i < 256; ++i) {
            const Out o = receive(c, chunk);
            ASSERT_EQ(o.data, "");
            ASSERT_EQ(o.reply, "");
        }
        const Out o = receive(c, "\xff\xf0q");
        EXPECT_EQ(o.data, "q");
        EXPECT_EQ(o.reply, "");
        EXPECT_EQ(c.terminalTypeCount(), 0);
        EXPECT_FALSE(c.terminalTypesSettled());  // an overlong answer is none
        EXPECT_EQ(c.windowSize().columns, 0);
        // And the conversation goes on.
        EXPECT_EQ(receive(c, is("ansi")).reply, SEND);
    }
}

TEST(Telnet, TheGlyph0xFFGoesOutDoubled) {
    string out;
    const string in =
        "a\xff"
        "b\xff\xff";
    escape(in.data(), in.size(), out);
    EXPECT_EQ(out,
              "a\xff\xff"
              "b\xff\xff\xff\xff");
}

}  // namespace
