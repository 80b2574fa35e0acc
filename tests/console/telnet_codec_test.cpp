// The telnet codec against what clients send: negotiation answered without
// loops, IAC sequences taken out of the keys however they are split, and the
// glyph 0xFF doubled on the way out.
#include <gtest/gtest.h>

#include <string>

#include "console/telnet_codec.h"

namespace {

using std::string;
using namespace telnet;

string cmd(uint8_t verb, uint8_t option) {
    return {static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option)};
}

struct Out {
    string data, reply;
};

Out receive(Codec& c, const string& bytes) {
    Out o;
    c.receive(bytes.data(), bytes.size(), o.data, o.reply);
    return o;
}

TEST(Telnet, GreetingAnnouncesEchoAndSgaAndAsksForBinary) {
    EXPECT_EQ(string(greeting()),
              cmd(WILL, OPT_ECHO) + cmd(WILL, OPT_SGA) + cmd(WILL, OPT_BINARY) + cmd(DO, OPT_BINARY));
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
    EXPECT_EQ(receive(c, cmd(WILL, 31)).reply, cmd(DONT, 31));  // NAWS
    EXPECT_EQ(receive(c, cmd(WILL, 24)).reply, cmd(DONT, 24));  // TERMINAL-TYPE
    EXPECT_EQ(receive(c, cmd(DO, 5)).reply, cmd(WONT, 5));      // STATUS
    EXPECT_EQ(receive(c, cmd(DO, 34)).reply, cmd(WONT, 34));    // LINEMODE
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

TEST(Telnet, DataComesOutWholeHoweverTheBytesAreSplit) {
    const string sb = string("\xff\xfa\x18\x00xterm\xff\xf0", 11);  // TERMINAL-TYPE IS xterm
    const string in =
        "a" + cmd(WILL, 31) + "b\xff\xff" + "c" + sb + "\xff\xf1" + "d\r\nx\r" + string(1, '\0') + "y";
    const string keys =
        "ab\xff"
        "cd\r\nx\ry";
    for (size_t split = 0; split <= in.size(); ++split) {
        Codec c;
        Out a = receive(c, in.substr(0, split));
        const Out b = receive(c, in.substr(split));
        EXPECT_EQ(a.data + b.data, keys) << "split at " << split;
        EXPECT_EQ(a.reply + b.reply, cmd(DONT, 31)) << "split at " << split;
    }
}

TEST(Telnet, InBinaryModeCrNulIsData) {
    Codec c;
    receive(c, cmd(WILL, OPT_BINARY));
    EXPECT_EQ(receive(c, string("\r\0", 2)).data, string("\r\0", 2));
}

TEST(Telnet, AnEndlessSubnegotiationGivesTheKeysBackAfterItsLimit) {
    Codec c;
    string in = "\xff\xfa\x18";
    in += string(SUBNEGOTIATION_MAX + 10, 'z');
    const Out o = receive(c, in + "q");
    EXPECT_EQ(o.data, string(10, 'z') + "q");  // the byte past the limit ends it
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
