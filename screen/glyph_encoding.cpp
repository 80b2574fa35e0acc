#include "screen/glyph_encoding.h"

#include <cstring>

#include "screen/cp437.h"

namespace {

// The nearest ASCII character of every code-page-437 glyph: the letter under
// an accent, + - | for box lines, a shade by its density.
constexpr char ASCII_GLYPHS[257] =
    " oO****o#o#mfdd*"   // 00: blank, faces, suits, bullet, circles, signs, notes, sun
    "><|!PS_|^v><L-^v"   // 10: pointers, arrows, pilcrow, section
    " !\"#$%&'()*+,-./"  // 20
    "0123456789:;<=>?"   // 30
    "@ABCDEFGHIJKLMNO"   // 40
    "PQRSTUVWXYZ[\\]^_"  // 50
    "`abcdefghijklmno"   // 60
    "pqrstuvwxyz{|}~^"   // 70: house
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--24!<>"   // A0
    ".:%|++++++|+++++"   // B0: shades, lines
    "++++-++++++++=++"   // C0
    "+++++++++++#_||^"   // D0: blocks
    "aBGpEoutOOOd8oen"   // E0: Greek and signs
    "=+><()/~o..vn2# ";  // F0

// Box lines and signs of code page 437 and the VT100 character that draws
// them in the DEC set (double lines as single).
struct DecGlyph {
    uint8_t cp437;
    char vt100;
};
constexpr DecGlyph DEC_GLYPHS[] = {
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'}, {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'}, {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'}, {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'},
    {0xE3, '{'}, {0x9C, '}'}, {0xFA, '~'}, {0xF9, '~'}, {0x07, '~'}, {0x04, '`'}, {0x18, '-'}, {0x19, '.'},
    {0x1A, '+'}, {0x1B, ','},
};

// The box lines the DEC set draws exactly as code page 437 does: the single ones.
constexpr DecGlyph EXACT_DEC_LINES[] = {
    {0xB3, 'x'}, {0xC4, 'q'}, {0xDA, 'l'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xD9, 'j'},
    {0xC3, 't'}, {0xB4, 'u'}, {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'},
};

// The first of ISO-8859-1's upper half that a terminal draws (below it, C1 controls).
constexpr char32_t LATIN1_FIRST = 0xA0;

}  // namespace

bool pcControlByte(uint8_t b) {
    return b == 0x00 || (b >= 0x07 && b <= 0x0D) || b == 0x1B;
}

namespace {

void setOne(GlyphTable& t, int b, char c) {
    std::memset(t.bytes[b], 0, 4);
    t.bytes[b][0] = c;
    t.length[b] = 1;
    t.lineDrawing[b] = false;
}

// What the terminal draws for a VT100 line-drawing character, from acsc
// (pairs: the VT100 character, then the terminal's); 0 if it has none.
char acsChar(const std::string& acsc, char vt100) {
    for (size_t i = 0; i + 1 < acsc.size(); i += 2)
        if (acsc[i] == vt100) {
            const char c = acsc[i + 1];
            return c > 0x20 && c < 0x7f ? c : 0;
        }
    return 0;
}

}  // namespace

char asciiGlyph(uint8_t cp437) {
    return ASCII_GLYPHS[cp437];
}

void buildGlyphTable(const TerminalCaps& caps, GlyphTable& t) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<uint8_t>(b);
        switch (caps.glyphs) {
            case GlyphEncoding::utf8:
                std::memset(t.bytes[b], 0, 4);
                t.length[b] = static_cast<uint8_t>(appendUtf8(cp437ToUnicode(byte), t.bytes[b]));
                t.lineDrawing[b] = false;
                break;
            case GlyphEncoding::cp437:
                setOne(t, b, pcControlByte(byte) ? asciiGlyph(byte) : static_cast<char>(byte));
                break;
            case GlyphEncoding::dec:
            case GlyphEncoding::ascii: {
                const char32_t u = cp437ToUnicode(byte);
                setOne(t, b, caps.latin1 && u >= LATIN1_FIRST && u <= 0xFF ? static_cast<char>(u) : asciiGlyph(byte));
                break;
            }
        }
    }
    if (caps.glyphs == GlyphEncoding::dec) {
        for (const DecGlyph& g : DEC_GLYPHS) {
            const char c = acsChar(caps.acsc, g.vt100);
            if (!c || static_cast<unsigned char>(t.bytes[g.cp437][0]) >= LATIN1_FIRST) continue;  // Latin-1's own
            setOne(t, g.cp437, c);
            t.lineDrawing[g.cp437] = true;
        }
    }
    for (int b = 0; b < 256; ++b) {
        const bool sevenBit = t.length[b] == 1 && static_cast<unsigned char>(t.bytes[b][0]) < 0x80;
        t.repeatable[b] = t.length[b] > 0 && (caps.repeatsAnyGlyph || sevenBit);
    }
    std::memset(t.lineRun, 0, sizeof t.lineRun);
    if (lineRuns(caps)) {
        for (const DecGlyph& g : EXACT_DEC_LINES) {
            t.lineRun[g.cp437] = acsChar(caps.acsc, g.vt100);
            t.repeatable[g.cp437] = t.lineRun[g.cp437] != 0;
        }
    }
}

bool lineRuns(const TerminalCaps& caps) {
    return caps.glyphs == GlyphEncoding::utf8 && caps.lineDrawingInUtf8 && caps.repeat && !caps.repeatsAnyGlyph &&
           !caps.acsc.empty() && !caps.enterAcs.empty() && !caps.exitAcs.empty();
}
