// A telnet caller's client names its terminal, and gets the screen it can
// show: an xterm the painter's UTF-8 and colours, an ANSI-BBS client the PC's
// own stream. Either way an independent emulator fed what the reader sent
// shows PageOne and an article's second page as the reader's own screen has
// them, row by row; a client that tells a smaller window gets the notice, and
// its page back when it grows again.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "console/telnet_codec.h"
#include "issue/catalogue.h"
#include "screen/glyph_encoding.h"
#include "tests/callers/caller_tour.h"
#include "tests/callers/remote_caller.h"
#include "tests/support/door_session.h"
#include "tests/support/first_article.h"
#include "tests/support/vt_screen.h"

namespace {

using std::string;
using std::vector;
using namespace telnet;

string iac(std::initializer_list<int> bytes) {
    string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s;
}

// The client's answers: it will send its terminal type and window size.
string naws(int cols, int rows) {
    return iac({IAC, SB, OPT_NAWS, cols >> 8, cols & 255, rows >> 8, rows & 255, IAC, SE});
}

// What a client's terminal gets of the connection: telnet's own sequences
// taken out, IAC IAC as the byte 0xFF.
string terminalBytes(const string& line) {
    string out;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<uint8_t>(line[i]);
        if (b != IAC) {
            out += line[i];
            continue;
        }
        const auto verb = static_cast<uint8_t>(line[++i]);
        if (verb == IAC) {
            out += line[i];
        } else if (verb == SB) {
            while (i + 1 < line.size() && !(static_cast<uint8_t>(line[i]) == IAC && static_cast<uint8_t>(line[i + 1]) == SE)) ++i;
            ++i;
        } else if (verb >= WILL) {
            ++i;  // the option
        }
    }
    return out;
}

// A PC's bytes as an ANSI-BBS client shows them, for a UTF-8 emulator:
// outside control sequences, every byte a PC console does not act on as its
// code-page-437 glyph (the control range's faces and suns among them).
string pcAsUtf8(const string& bytes) {
    string out;
    bool sequence = false;
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        if (b == 0x1B || sequence) {
            sequence = b == 0x1B || b == '[' || !(b >= 0x40 && b <= 0x7E);
            out += ch;
            continue;
        }
        if (pcControlByte(b)) {
            out += ch;
            continue;
        }
        char utf8[4];
        out.append(utf8, static_cast<size_t>(appendUtf8(cp437ToUnicode(b), utf8)));
    }
    return out;
}

vector<string> vtRows(const VtScreen& vt) {
    vector<string> rows;
    for (int r = 0; r < SCREEN_ROWS; ++r) rows.push_back(vt.rowText(r));
    return rows;
}

// A telnet door whose client answers as a terminal of this name, in a window of this size.
struct Client {
    explicit Client(const string& term, int cols = 80, int rows = 25) : door({{"--telnet"}}) {
        door.sendOnly(iac({IAC, WILL, OPT_TTYPE, IAC, WILL, OPT_NAWS}) + naws(cols, rows));
        const string send = iac({IAC, SB, OPT_TTYPE, TTYPE_SEND, IAC, SE});
        const string is = iac({IAC, SB, OPT_TTYPE, TTYPE_IS}) + term + iac({IAC, SE});
        // The name is asked for until it comes again: the client has no other.
        for (size_t from = 0, n = 0; n < 2; ++n) {
            EXPECT_TRUE(door.waitForOutput(send, 5000, from));
            from = door.output().find(send, from) + send.size();
            door.sendOnly(is);
        }
    }
    DoorSession door;
};

TEST(TelnetClients, EachClientSeesTheReadersScreen) {
    const ArticlePlace place = firstArticle();
    ScreenModel model;
    feed(model, screenOut(pageOneScreen));
    const vector<string> pageOne = modelRows(model);
    feedToSecondPage(model, *place.section, *place.article);
    const vector<string> page2 = modelRows(model);
    // A painted client is asked who it is; one that answers as a terminal of
    // its own gets glyphs of several bytes repeated.
    const struct {
        const char* term;
        const char* answer;
    } clients[] = {{"xterm-256color", ""}, {"xterm-256color", "\x1b[>0;136;0c"}, {"ansi-bbs", ""}};
    for (const auto& [term, answer] : clients) {
        SCOPED_TRACE(string(term) + (*answer ? " answering who it is" : ""));
        Client c(term);
        ASSERT_TRUE(c.door.started());
        ASSERT_TRUE(c.door.send(string(answer) + "x"));  // the intro screens
        ASSERT_TRUE(c.door.send("x"));
        const bool painted = string(term) != "ansi-bbs";
        EXPECT_EQ(c.door.output().find("\x1b[>c") != string::npos, painted) << "asked who it is";
        const size_t pageOneAt = c.door.output().size();
        auto shown = [&] {
            VtScreen vt;
            const string bytes = terminalBytes(c.door.output());
            vt.write(painted ? bytes : pcAsUtf8(bytes));
            return vtRows(vt);
        };
        EXPECT_EQ(shown(), pageOne) << rowDiff(shown(), pageOne);
        ASSERT_TRUE(c.door.send(string(1, place.key)));
        ASSERT_TRUE(c.door.send(string(1, place.letter)));
        ASSERT_TRUE(c.door.send("\x1b[6~"));  // PgDn, as an xterm and PuTTY send it
        EXPECT_EQ(shown(), page2) << rowDiff(shown(), page2);
        // The painter sends UTF-8, the stream the PC's bytes.
        EXPECT_EQ(terminalBytes(c.door.output()).find("\xe2\x95\x90") != string::npos, painted);
        const std::regex repeated("\xe2\x95\x90\x1b\\[[0-9]*b");
        EXPECT_EQ(std::regex_search(terminalBytes(c.door.output().substr(pageOneAt)), repeated), *answer != '\0')
            << "a double box line repeated";
    }
}

// A VT100 caller's box lines come from the DEC line-drawing set, which must
// be designated (the entry's enacs) before the first shift into it.
TEST(TelnetClients, AVt100CallerGetsTheLineDrawingSetDesignatedFirst) {
    Client c("VT100");
    ASSERT_TRUE(c.door.started());
    ASSERT_TRUE(c.door.send("x"));  // the intro screens
    ASSERT_TRUE(c.door.send("x"));
    const string bytes = terminalBytes(c.door.output());
    const size_t designated = bytes.find("\x1b)0"), shifted = bytes.find('\x0e');
    ASSERT_NE(shifted, string::npos) << "no box line from the set";
    EXPECT_LT(designated, shifted) << "the set designated before the first SO";
    VtScreen vt;
    vt.write(bytes);
    ScreenModel model;
    feed(model, screenOut(pageOneScreen));
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1) + ": " + vt.rowText(r));
        EXPECT_EQ(vt.rowText(r).find("qqq"), string::npos);
        EXPECT_EQ(vt.rowText(r).find("aaa"), string::npos);
    }
    EXPECT_NE(vt.rowText(2).find("\u2500\u2500\u2500\u2500"), string::npos) << "the rule under the top rows";
}

// A caller's palette is never set; a client that says it shows 24-bit colour
// gets the PC's exact colours so, and one that says nothing gets none.
TEST(TelnetClients, AClientThatSaysItShowsExactColoursGetsThePcsBrown) {
    const struct {
        const char* answer;
        bool exact;
    } clients[] = {{"\x1b[>0;136;0c", true}, {"", false}, {"\x1b[>1;95;0c", false}};
    for (const auto& [answer, exact] : clients) {
        SCOPED_TRACE(*answer ? answer + 1 : "no answer");
        Client c("xterm");
        ASSERT_TRUE(c.door.started());
        if (*answer) {
            // The answer alone: the screen is painted afresh in exact colours at once, or not at all.
            ASSERT_TRUE(c.door.send(answer));
            EXPECT_EQ(std::regex_search(terminalBytes(c.door.output()), std::regex("\x1b\\[[0-9;]*[34]8;2;")),
                      exact);
        }
        ASSERT_TRUE(c.door.send("x"));  // the intro screens
        ASSERT_TRUE(c.door.send("x"));
        const string bytes = terminalBytes(c.door.output());
        EXPECT_EQ(bytes.find("\x1b]4;"), string::npos) << "a palette set";
        EXPECT_EQ(std::regex_search(bytes, std::regex("\x1b\\[[0-9;]*[34]8;2;")), exact) << "24-bit codes";
        VtScreen vt;
        vt.write(bytes);
        // The Quit button on PageOne's row 18 stands on brown.
        bool brown = false;
        for (int col = 0; col < SCREEN_COLS; ++col)
            brown = brown || vt.cell(17, col).bg == VtColor{VtColor::rgb, 0, 0xAA5500};
        EXPECT_EQ(brown, exact);
    }
}

// An answer that comes at once, while the first screen is still being drawn
// (and keys typed meanwhile are looked for), is acted on as soon: the screen
// is painted in exact colours before any key.
TEST(TelnetClients, AnAnswerAtOnceIsActedOnBeforeAnyKey) {
    Client c("xterm");
    ASSERT_TRUE(c.door.waitForOutput("\x1b[>c"));
    c.door.sendOnly("\x1b[>0;136;0c");
    ASSERT_TRUE(c.door.started());
    EXPECT_TRUE(std::regex_search(terminalBytes(c.door.output()), std::regex("\x1b\\[[0-9;]*[34]8;2;")))
        << terminalBytes(c.door.output()).substr(0, 300);
}

TEST(TelnetClients, AWindowTooSmallGetsTheNoticeAndItsPageBackWhenItGrows) {
    Client c("xterm", 70, 20);
    ASSERT_TRUE(c.door.started());
    VtScreen vt(20, 70);
    vt.write(terminalBytes(c.door.output()));
    EXPECT_EQ(vt.rowText(2), "80x25 or more.");
    EXPECT_EQ(vt.rowText(3), "This one is 70x20.");
    const size_t mark = c.door.mark();
    ASSERT_TRUE(c.door.send(naws(80, 25)));
    ScreenModel model;
    feed(model, screenOut(introArtScreen));
    VtScreen grown;
    grown.write(terminalBytes(c.door.since(mark)));
    EXPECT_EQ(vtRows(grown), modelRows(model)) << rowDiff(vtRows(grown), modelRows(model));
}

}  // namespace
