// The bytes each kind of terminal gets for the code-page-437 glyphs.
#include <gtest/gtest.h>

#include <string>

#include "console/capabilities.h"
#include "screen/cp437.h"
#include "screen/glyph_encoding.h"

namespace {

TerminalCaps capsWith(GlyphEncoding glyphs, const std::string& acsc = "") {
    TerminalCaps caps;
    caps.glyphs = glyphs;
    caps.acsc = acsc;
    return caps;
}

std::string bytesOf(const GlyphTable& t, int b) {
    return std::string(t.bytes[b], t.length[b]);
}

// No glyph may reach a terminal as a byte it acts on: C0 controls, DEL, and
// (but for the PC's own and UTF-8's bytes) C1 controls.
TEST(GlyphEncoding, NoGlyphIsAControlToItsTerminal) {
    const std::string xtermAcs = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    for (auto glyphs :
         {GlyphEncoding::utf8, GlyphEncoding::cp437, GlyphEncoding::dec, GlyphEncoding::ascii}) {
        GlyphTable t;
        buildGlyphTable(capsWith(glyphs, glyphs == GlyphEncoding::dec ? xtermAcs : ""), t);
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE("encoding " + std::to_string(static_cast<int>(glyphs)) + ", glyph " +
                         std::to_string(b));
            ASSERT_GE(t.length[b], 1);
            for (int i = 0; i < t.length[b]; ++i) {
                const auto c = static_cast<unsigned char>(t.bytes[b][i]);
                if (glyphs == GlyphEncoding::cp437) {
                    // ANSI-BBS terminals draw the rest of the control range.
                    EXPECT_EQ(
                        std::string("\x00\x07\x08\x09\x0A\x0B\x0C\x0D\x1B", 9).find(static_cast<char>(c)),
                        std::string::npos);
                } else {
                    EXPECT_GE(c, 0x20);
                    EXPECT_NE(c, 0x7F);
                }
                if (glyphs == GlyphEncoding::dec || glyphs == GlyphEncoding::ascii) {
                    EXPECT_LT(c, 0x7F);
                }
            }
        }
    }
}

// A Latin-1 terminal: its letters and signs as they are, box lines still
// from the DEC set, and never a C1 control.
TEST(GlyphEncoding, Latin1ShowsItsOwnUpperHalf) {
    const std::string xtermAcs = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    TerminalCaps caps = capsWith(GlyphEncoding::dec, xtermAcs);
    caps.latin1 = true;
    GlyphTable t;
    buildGlyphTable(caps, t);
    const struct {
        int cp437;
        const char* bytes;
        bool lineDrawing;
    } cases[] = {
        {0x82, "\xE9", false},  // é
        {0x9C, "\xA3", false},  // £, not the DEC set's
        {0xF8, "\xB0", false},  // °
        {0xAB, "\xBD", false},  // ½
        {0xE1, "\xDF", false},  // ß
        {0xC9, "l", true},      // ╔ has no Latin-1 letter
        {0xE0, "a", false},     // α neither
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bytesOf(t, c.cp437), c.bytes) << c.cp437;
        EXPECT_EQ(t.lineDrawing[c.cp437], c.lineDrawing) << c.cp437;
    }
    for (int b = 0; b < 256; ++b)
        for (int i = 0; i < t.length[b]; ++i) {
            const auto c = static_cast<unsigned char>(t.bytes[b][i]);
            EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c >= 0xA0) << b;
        }
}

TEST(GlyphEncoding, EachKindOfTerminal) {
    GlyphTable utf8, pc, dec, ascii, decWithout;
    buildGlyphTable(capsWith(GlyphEncoding::utf8), utf8);
    buildGlyphTable(capsWith(GlyphEncoding::cp437), pc);
    buildGlyphTable(capsWith(GlyphEncoding::dec, "qqxxllkkmmjjaa"), dec);
    buildGlyphTable(capsWith(GlyphEncoding::dec, ""), decWithout);
    buildGlyphTable(capsWith(GlyphEncoding::ascii), ascii);
    // ╔ ═ ║ ░ é ☺ and a letter.
    EXPECT_EQ(bytesOf(utf8, 0xC9), "╔");
    EXPECT_EQ(bytesOf(utf8, 0x01), "☺");
    EXPECT_EQ(bytesOf(pc, 0xC9), "\xC9");
    EXPECT_EQ(bytesOf(pc, 0x01), "\x01");  // a face on a PC terminal, not a control
    EXPECT_EQ(bytesOf(pc, 0x1B), "<");     // ESC would start a sequence there
    EXPECT_EQ(bytesOf(dec, 0xC9), "l");
    EXPECT_TRUE(dec.lineDrawing[0xC9]);
    EXPECT_EQ(bytesOf(dec, 0xCD), "q");
    EXPECT_EQ(bytesOf(dec, 0xBA), "x");
    EXPECT_EQ(bytesOf(dec, 0xB0), "a");
    EXPECT_EQ(bytesOf(dec, 0xC5), "+");  // the entry has no crossing: ASCII
    EXPECT_FALSE(dec.lineDrawing[0xC5]);
    EXPECT_EQ(bytesOf(decWithout, 0xC9), "+");
    EXPECT_EQ(bytesOf(ascii, 0xC9), "+");
    EXPECT_EQ(bytesOf(ascii, 0xCD), "=");
    EXPECT_EQ(bytesOf(ascii, 0xBA), "|");
    EXPECT_EQ(bytesOf(ascii, 0x82), "e");
    EXPECT_EQ(bytesOf(ascii, 0xDB), "#");
    for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(bytesOf(ascii, b), std::string(1, static_cast<char>(b)));
}

}  // namespace
