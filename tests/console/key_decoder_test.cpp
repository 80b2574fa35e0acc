// The key decoder against the sequences real terminals send: xterm, VT220,
// rxvt, the Linux console, and callers' ANSI-BBS terminals with DOORWAY mode.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/key_queue.h"

namespace {

std::string ext(int scan) {
    return std::string(1, '\0') + static_cast<char>(scan);
}

struct KeyCase {
    const char* terminal;
    std::string bytes;
    std::string keys;  // DOS key bytes
};

const std::string F1 = ext(0x3B), F2 = ext(0x3C), F3 = ext(0x3D), F4 = ext(0x3E), F5 = ext(0x3F),
                  F6 = ext(0x40), F10 = ext(0x44), F11 = ext(0x85), F12 = ext(0x86), HOME = ext(0x47),
                  UP = ext(0x48), PGUP = ext(0x49), LEFT = ext(0x4B), RIGHT = ext(0x4D), END = ext(0x4F),
                  DOWN = ext(0x50), PGDN = ext(0x51), INS = ext(0x52), DEL = ext(0x53);

const KeyCase CASES[] = {
    {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", F1 + F2 + F3 + F4},
    {"xterm F5 F6 F10 F11 F12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", F5 + F6 + F10 + F11 + F12},
    {"xterm Home End normal", "\x1b[H\x1b[F", HOME + END},
    {"xterm Home End application", "\x1bOH\x1bOF", HOME + END},
    {"xterm cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", UP + DOWN + RIGHT + LEFT},
    {"xterm application cursor", "\x1bOA\x1bOB\x1bOC\x1bOD", UP + DOWN + RIGHT + LEFT},
    {"xterm Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", INS + DEL + PGUP + PGDN},
    {"xterm modifiers", "\x1b[1;5P\x1b[1;2Q\x1b[1;3H\x1b[1;5F\x1b[5;5~\x1b[6;2~\x1b[1;5A\x1b[15;3~",
     F1 + F2 + HOME + END + PGUP + PGDN + UP + F5},
    {"VT220 screen tmux Home End", "\x1b[1~\x1b[4~", HOME + END},
    {"rxvt F1-F4 Home End", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[7~\x1b[8~", F1 + F2 + F3 + F4 + HOME + END},
    {"rxvt modifiers", "\x1b[5^\x1b[6$\x1b[7@\x1b[a\x1bOd\x1b\x1b[A", PGUP + PGDN + HOME + UP + LEFT + UP},
    {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", F1 + F2 + F3 + F4 + F5},
    {"Alt-1 Alt-2 for F1 F2",
     "\x1b"
     "1\x1b"
     "2",
     F1 + F2},
    {"unknown sequences swallowed whole", "\x1b[99~x\x1b[?1;2cy\x1b[200~\x1bOZ\x1b[Z\x1b[[Zz", "xyz"},
    {"terminal replies are no keys", "\x1b[12;40R\x1b[1;1R\x1b[?64;1;2;6c\x1b[>41;354;0c\x1b[I\x1b[O", ""},
    {"ANSI-BBS cursor keys and Home End PgUp PgDn Insert",
     "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[K\x1b[V\x1b[U\x1b[@",
     UP + DOWN + RIGHT + LEFT + HOME + END + PGUP + PGDN + INS},
    {"ANSI-BBS function keys, both kinds", "\x1bOP\x1bOQ\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
     F1 + F2 + F1 + F2 + F3 + F4},
    {"DOORWAY: a zero byte and the scan code",
     std::string("\0\x48\0\x50\0\x4b\0\x4d\0\x47\0\x4f\0\x49\0\x51\0\x3b\0\x3c", 20),
     UP + DOWN + LEFT + RIGHT + HOME + END + PGUP + PGDN + F1 + F2},
    {"Enter over telnet: CR LF and CR NUL are one Enter", std::string("a\r\nb\r\0c\r\rd", 10),
     "a\rb\rc\r\rd"},
    {"Backspace both ways", "\x7f\x08", "\x08\x08"},
    {"control keys kept", "\x03\x0d\x09\x1a", "\x03\x0d\x09\x1a"},
    {"NUL is never loose", std::string("a\0\0", 3), "a" + ext(SCAN_CTRL_AT) + ext(SCAN_CTRL_AT)},
    {"UTF-8 to code page 437", "\xc3\xa9\xe2\x94\x80\xe2\x98\xba\xc2\xa3", "\x82\xc4\x01\x9c"},
    {"UTF-8 without a PC glyph dropped",
     "a\xe2\x82\xac"
     "b\xf0\x9f\x98\x80"
     "c",
     "abc"},
    {"invalid UTF-8 dropped", "a\x80\xc3z\xff\xc0\xafq", "azq"},
    {"ESC then a control", "\x1b\x0d", "\x1b\x0d"},
    {"keypad application mode", "\x1bOM\x1bOp\x1bOy\x1bOk", "\r09+"},
    {"sequence broken by a control", "\x1b[1\x03", "\x03"},
    // The progressive keyboard enhancement, first level: ESC, Alt and Ctrl
    // keys as CSI code ; modifiers u, the keypad's keys in code points of its own.
    {"keyboard enhancement ESC", "\x1b[27u\x1b[27;1u\x1b[27;2u", "\x1b\x1b\x1b"},
    {"keyboard enhancement Alt-1 Alt-2, Alt with a letter", "\x1b[49;3u\x1b[50;3u\x1b[113;3u", F1 + F2},
    {"keyboard enhancement Ctrl, locks ignored", "\x1b[99;5u\x1b[122;69u\x1b[97;133u", "\x03\x1a\x01"},
    {"keyboard enhancement Enter Tab Backspace, a letter, an accented one", "\x1b[13u\x1b[9u\x1b[127u\x1b[113u\x1b[233u",
     "\r\t\x08q\x82"},
    {"keyboard enhancement keypad", "\x1b[57399u\x1b[57414u\x1b[57419u\x1b[57421u\x1b[57426u", "0\r" + UP + PGUP + DEL},
    {"keyboard enhancement: no PC key swallowed", "\x1b[97;9ux\x1b[57441uy\x1b[1114112uz\x1b[99;7u", "xyz"},
    {"keyboard enhancement: the terminal's answer is no key", "\x1b[?0u\x1b[?1u", ""},
};

class Terminals : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Terminals, WholeAndSplitAtEveryByte) {
    const KeyCase& c = GetParam();
    {
        KeyDecoder d;
        std::string out;
        d.feed(c.bytes.data(), c.bytes.size(), out);
        d.timeout(out);  // the wait for more runs out at the end
        EXPECT_EQ(out, c.keys) << c.terminal;
    }
    // A sequence split across two reads decodes the same when the second part
    // comes before the caller's wait runs out.
    for (size_t split = 1; split < c.bytes.size(); ++split) {
        KeyDecoder d;
        std::string out;
        d.feed(c.bytes.data(), split, out);
        d.feed(c.bytes.data() + split, c.bytes.size() - split, out);
        d.timeout(out);
        EXPECT_EQ(out, c.keys) << c.terminal << " split at " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Terminals, ::testing::ValuesIn(CASES));

TEST(KeyDecoderWait, ALoneEscIsTheEscKeyOnlyAfterTheWait) {
    KeyDecoder d;
    std::string out;
    d.feed(0x1b, out);
    EXPECT_TRUE(d.pending());
    EXPECT_EQ(out, "");
    d.timeout(out);
    EXPECT_EQ(out, "\x1b");
    EXPECT_FALSE(d.pending());

    out.clear();
    d.feed("\x1b\x1b", 2, out);  // ESC ESC: two presses
    d.timeout(out);
    EXPECT_EQ(out, "\x1b\x1b");

    out.clear();
    d.feed("\x1b[", 2, out);  // the rest never came: consumed, not loose bytes
    d.timeout(out);
    EXPECT_EQ(out, "");

    out.clear();
    d.feed('\0', out);  // a zero byte alone is Ctrl-@, as a PC has it
    EXPECT_TRUE(d.pending());
    d.timeout(out);
    EXPECT_EQ(out, ext(SCAN_CTRL_AT));

    out.clear();
    d.feed("\xe2\x94", 2, out);
    d.timeout(out);
    d.feed('x', out);
    EXPECT_EQ(out, "x");

    KeyDecoder idle;
    idle.timeout(out);
    EXPECT_EQ(out, "x");  // nothing pending: nothing added
}

// The answer to the keyboard query is told once, and ESC then comes whole:
// no wait.
TEST(KeyDecoderWait, TheKeyboardEnhancementsEscNeedsNoWait) {
    KeyDecoder d;
    std::string out;
    EXPECT_FALSE(d.takeReplies().keyboardOffered);
    d.feed("\x1b[?0u", 5, out);
    EXPECT_TRUE(d.takeReplies().keyboardOffered);
    EXPECT_FALSE(d.takeReplies().keyboardOffered);
    d.feed("\x1b[27u", 5, out);
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(out, "\x1b");
    d.feed("\x1b[5u", 4, out);  // a key's code, not an answer
    EXPECT_FALSE(d.takeReplies().keyboardOffered);
}

// The answer to who the terminal is (DA2) is no key, and is told once: GNU
// screen by its kind (83), tmux by its (84), any other a terminal of its
// own, known by kind and version to show 24-bit colour or not; split over
// reads too.
TEST(KeyDecoderAnswers, WhoTheTerminalIs) {
    const struct {
        const char* answer;
        TerminalIdentity identity;
    } cases[] = {
        {"\x1b[>41;372;0c", TerminalIdentity::trueColorTerminal},   // xterm
        {"\x1b[>41;330;0c", TerminalIdentity::terminal},            // xterm before direct colour
        {"\x1b[>65;6800;1c", TerminalIdentity::trueColorTerminal},  // VTE
        {"\x1b[>0;136;0c", TerminalIdentity::trueColorTerminal},    // PuTTY
        {"\x1b[>1;4000;29c", TerminalIdentity::trueColorTerminal},  // kitty
        {"\x1b[>0;10;1c", TerminalIdentity::terminal},              // another kind 0
        {"\x1b[>1;95;0c", TerminalIdentity::terminal},
        {"\x1b[>84;0;0c", TerminalIdentity::tmux},
        {"\x1b[>83;40900;0c", TerminalIdentity::screen},
        {"\x1b[>c", TerminalIdentity::unknown},  // no kind: nothing said
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer + 1);
        for (size_t split : {size_t{0}, size_t{3}}) {
            KeyDecoder d;
            std::string out;
            const std::string answer = c.answer;
            d.feed(answer.data(), split, out);
            d.feed(answer.data() + split, answer.size() - split, out);
            d.feed("k", 1, out);
            EXPECT_EQ(out, "k");
            EXPECT_EQ(d.takeIdentity(), c.identity);
            EXPECT_EQ(d.takeIdentity(), TerminalIdentity::unknown);
        }
    }
}

// The terminal's answers about its palette (OSC 4, ended by BEL or ST), its
// modes (DECRQM) and its attributes (DA1) are never keys, in one read or
// split anywhere; what they say is told once. A palette answer that makes no
// sense, or an OSC broken off, says nothing and types nothing.
TEST(KeyDecoderAnswers, PaletteModesAndAttributes) {
    const struct {
        const char* name;
        std::string bytes;
        uint16_t palette;     // the colours told
        const char* colour3;  // colour 3 as told, where it is
        std::array<ModeState, 3> modes;
        int attributes;
        std::string keys;
    } cases[] = {
        {"one colour, BEL", "\x1b]4;3;rgb:1a1a/2b2b/3c3c\x07k", 1 << 3, "rgb:1a1a/2b2b/3c3c", {}, 0, "k"},
        {"two in one answer, ST",
         "\x1b]4;3;rgb:f/0a/123;15;rgb:ffff/ffff/ffff\x1b\\k",
         1 << 3 | 1 << 15,
         "rgb:f/0a/123",
         {},
         0,
         "k"},
        {"beyond sixteen", "\x1b]4;16;rgb:00/00/00\x07k", 0, nullptr, {}, 0, "k"},
        {"not rgb", "\x1b]4;3;#102030\x07k", 0, nullptr, {}, 0, "k"},
        {"five digits", "\x1b]4;3;rgb:12345/0/0\x07k", 0, nullptr, {}, 0, "k"},
        {"another OSC", "\x1b]11;rgb:0/0/0\x07k", 0, nullptr, {}, 0, "k"},
        {"broken off by a control byte", "\x1b]4;3;rgb:1/2/3\rk", 0, nullptr, {}, 0, "\rk"},
        {"broken off by ESC", "\x1b]4;3;rgb:1/2/3\x1b[Ak", 0, nullptr, {}, 0, UP + "k"},
        {"too long", "\x1b]4;3;" + std::string(200, '0') + "\x07k", 0, nullptr, {}, 0, "k"},
        {"modes",
         "\x1b[?7;1$y\x1b[?25;2$y\x1b[?1036;0$yk",
         0,
         nullptr,
         {ModeState::set, ModeState::reset, ModeState::unknown},
         0,
         "k"},
        {"a mode not asked", "\x1b[?1049;1$yk", 0, nullptr, {}, 0, "k"},
        {"permanently set", "\x1b[?7;3$yk", 0, nullptr, {ModeState::unknown, {}, {}}, 0, "k"},
        {"attributes", "\x1b[?62;22c\x1b[?1;2ck", 0, nullptr, {}, 2, "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t split = 0; split <= c.bytes.size(); ++split) {
            KeyDecoder d;
            std::string out;
            d.feed(c.bytes.data(), split, out);
            d.feed(c.bytes.data() + split, c.bytes.size() - split, out);
            if (out != c.keys) {
                ADD_FAILURE() << "split at " << split << ": keys " << testing::PrintToString(out);
                break;
            }
            const TerminalReplies r = d.takeReplies();
            EXPECT_EQ(r.paletteAnswered, c.palette);
            if (c.colour3) {
                EXPECT_STREQ(r.palette[3].text.data(), c.colour3);
            }
            EXPECT_EQ(r.modes, c.modes);
            EXPECT_EQ(r.attributesAnswered, c.attributes);
            EXPECT_FALSE(d.takeReplies().any());
        }
    }
}

// A caller's line has no palette to answer: ESC ] is ESC and then ']'.
TEST(KeyDecoderAnswers, ACallersEscBracketIsTwoKeys) {
    KeyDecoder d(HighBytes::cp437, KeyLine::caller);
    std::string out;
    d.feed("\x1b]4", 3, out);
    EXPECT_EQ(out, "\x1b]4");
    EXPECT_FALSE(d.takeReplies().any());
}

// Bytes as they come in reads: on a terminal an ESC and a printable key in
// one read are an Alt combination and do nothing (Alt-1 and Alt-2 are F1 and
// F2); split over two reads, or on a caller's line, they are two keys.
TEST(KeyDecoderAlt, AnEscAndAKeyInOneReadFromATerminalAreAlt) {
    const struct {
        KeyLine line;
        std::vector<std::string> reads;
        std::string keys;
    } cases[] = {
        {KeyLine::terminal, {"\x1bq\x1bW\x1b \x1b~"}, ""},
        {KeyLine::terminal, {"a\x1bqb"}, "ab"},
        {KeyLine::terminal, {"\x1b", "q"}, "\x1bq"},
        {KeyLine::terminal, {"\x1b\x1bq"}, "\x1b"},  // ESC, then Alt-q
        {KeyLine::terminal, {"\x1b\x1b", "q"}, "\x1b\x1bq"},
        {KeyLine::terminal,
         {"\x1b"
          "1\x1b"
          "2"},
         F1 + F2},
        {KeyLine::terminal, {"\x1b", "2"}, F2},
        {KeyLine::terminal, {"\x1b\r"}, "\x1b\r"},  // a control key is no Alt combination
        {KeyLine::caller, {"\x1bq\x1bW"}, "\x1bq\x1bW"},
        {KeyLine::caller,
         {"\x1b"
          "1"},
         F1},
    };
    for (const auto& c : cases) {
        KeyDecoder d(HighBytes::utf8, c.line);
        std::string out;
        for (const std::string& r : c.reads) d.feed(r.data(), r.size(), out);
        d.timeout(out);
        EXPECT_EQ(out, c.keys) << ::testing::PrintToString(c.reads);
    }
}

// What a held prefix asks for: a lone ESC (or a broken character) a brief
// wait, then timeout(); on a caller's line a begun sequence or a DOORWAY zero
// waits for its next byte however long it takes.
TEST(KeyDecoderWait, ACallersBegunSequenceAndDoorwayZeroWaitForTheirNextByte) {
    const struct {
        KeyLine line;
        std::string bytes;
        KeyWait wait;
    } cases[] = {
        {KeyLine::terminal, "", KeyWait::none},
        {KeyLine::caller, "", KeyWait::none},
        {KeyLine::terminal, "\x1b", KeyWait::brief},
        {KeyLine::caller, "\x1b", KeyWait::brief},
        {KeyLine::caller, "\x1b\x1b", KeyWait::brief},
        {KeyLine::caller, "\xe2\x94", KeyWait::brief},
        {KeyLine::terminal, "\x1b[", KeyWait::brief},
        {KeyLine::terminal, "\x1bO", KeyWait::brief},
        {KeyLine::terminal, std::string(1, '\0'), KeyWait::brief},
        {KeyLine::caller, "\x1b[", KeyWait::untilMore},
        {KeyLine::caller, "\x1b[6", KeyWait::untilMore},
        {KeyLine::caller, "\x1b\x1b[1;", KeyWait::untilMore},
        {KeyLine::caller, "\x1bO", KeyWait::untilMore},
        {KeyLine::caller, "\x1b[[", KeyWait::untilMore},
        {KeyLine::caller, "\x1b[" + std::string(200, '1'), KeyWait::untilMore},
        {KeyLine::caller, std::string("a\0", 2), KeyWait::untilMore},
        {KeyLine::caller, std::string("\0\x51", 2), KeyWait::none},
    };
    for (const auto& c : cases) {
        KeyDecoder d(HighBytes::utf8, c.line);
        std::string out;
        d.feed(c.bytes.data(), c.bytes.size(), out);
        EXPECT_EQ(d.wait(), c.wait) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(d.pending(), c.wait != KeyWait::none);
    }
}

// Reads far apart, as a reader that honours wait() has them: a brief wait has
// run out before the next read, a wait until more has not.
TEST(KeyDecoderWait, KeysSplitFarApartOnACallersLine) {
    const struct {
        KeyLine line;
        std::vector<std::string> reads;
        std::string keys;
    } cases[] = {
        {KeyLine::caller, {"\x1b[", "6~"}, PGDN},
        {KeyLine::caller, {"\x1b[", "6", "~"}, PGDN},
        {KeyLine::caller, {"\x1bO", "Q"}, F2},
        {KeyLine::caller, {"\x1b[[", "A"}, F1},
        {KeyLine::caller, {std::string(1, '\0'), "\x51"}, PGDN},
        {KeyLine::caller, {"\x1b", "[6~"}, "\x1b[6~"},  // a lone ESC still acts after its wait
        {KeyLine::terminal, {"\x1b[", "6~"}, "6~"},
        {KeyLine::terminal, {std::string(1, '\0'), "\x51"}, ext(SCAN_CTRL_AT) + "Q"},
    };
    for (const auto& c : cases) {
        KeyDecoder d(HighBytes::cp437, c.line);
        std::string out;
        for (const std::string& r : c.reads) {
            if (d.wait() == KeyWait::brief) d.timeout(out);
            d.feed(r.data(), r.size(), out);
        }
        EXPECT_EQ(d.wait(), KeyWait::none);
        EXPECT_EQ(out, c.keys) << ::testing::PrintToString(c.reads);
    }
}

// A terminal's own keys come as extra rows: new sequences, and rows that win
// over the built-in ones; rows the decoder can't use are left out.
TEST(KeyDecoderExtraRows, ExtraRowsAreKeysAndWinOverTheBuiltInTable) {
    const KeySequence extra[] = {
        {"\x1b[V", extendedKey(0x49)},    // a caller's PgUp
        {"\x1b[K", extendedKey(0x4F)},    // End
        {"\x1b[4~", extendedKey(0x47)},   // Home instead of the built-in End
        {"\x1b[?5~", extendedKey(0x51)},  // private parameters: only this exact form
        {"\x1bOx", 'x'},
        {"V", extendedKey(0x3C)},  // not a sequence: dropped
        {"\x1b[W", 0},             // not a key: dropped
        {std::string_view("\x1b["
                          "1111111111111111111111111111111~"),
         extendedKey(0x3B)},  // too long
    };
    KeyDecoder d(extra);
    std::string out;
    const std::string in = "\x1b[V\x1b[K\x1b[4~\x1b[4;5~\x1b[?5~\x1bOxV\x1b[W\x1b[5~";
    d.feed(in.data(), in.size(), out);
    EXPECT_EQ(out, PGUP + END + HOME + HOME + PGDN + "xV" + PGUP);

    KeyDecoder plain;  // the built-in table alone is untouched
    out.clear();
    plain.feed(in.data(), in.size(), out);
    EXPECT_EQ(out, PGUP + END + END + END + "8V" + PGUP);
}

TEST(KeyDecoderWait, OverlongSequenceIsGivenUpInOnePiece) {
    KeyDecoder d;
    std::string out;
    std::string junk = "\x1b[" + std::string(200, '1') + "~";
    d.feed(junk.data(), junk.size(), out);
    EXPECT_FALSE(d.pending());
    // Swallowed to its end, however long; what follows is a key again.
    EXPECT_EQ(out, "");
    d.feed('x', out);
    EXPECT_EQ(out, "x");
}

// A caller's ANSI-BBS terminal types code page 437 itself: bytes above 0x7F
// are the PC's characters, not UTF-8.
TEST(KeyDecoderHighBytes, InDoorModeHighBytesAreThePcsOwnCharacters) {
    KeyDecoder door(HighBytes::cp437);
    std::string out;
    door.feed("\x82\xc3\xa9\xff", 4, out);
    EXPECT_EQ(out, "\x82\xc3\xa9\xff");
    KeyDecoder local;
    out.clear();
    local.feed("\x82\xc3\xa9\xff", 4, out);
    EXPECT_EQ(out, "\x82");  // é as UTF-8; the rest is not UTF-8
}

}  // namespace

// A queue held to a bound keeps the earliest keys and never half of an
// extended key (a zero byte without its scan code).
TEST(KeyQueueBound, KeepsTheEarliestKeysWhole) {
    const struct {
        std::string bytes;
        size_t max;
        std::string kept;
    } cases[] = {
        {"abcdef", 4, "abcd"},
        {"ab", 4, "ab"},
        {std::string("abc\0\x51", 5), 4, "abc"},  // PgDn would not fit whole
        {std::string("ab\0\x51"
                     "c",
                     5),
         4, std::string("ab\0\x51", 4)},
    };
    for (const auto& c : cases) {
        KeyQueue q;
        q.bytes = "zz" + c.bytes;
        q.next = 2;  // two keys taken already
        q.bound(c.max);
        EXPECT_EQ(q.bytes.substr(q.next), c.kept);
    }
}
