// The painter's round trip through the other glyph tables: the DEC
// line-drawing set (a 7-bit terminal) and the PC's own bytes (an ANSI-BBS
// terminal). Switching the line-drawing set on and off, and painting a cell
// again instead of moving over it, must leave each glyph in the set it needs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "screen/cp437.h"
#include "screen/frame.h"
#include "screen/painter.h"
#include "tests/support/vt_screen.h"

namespace {

// Glyphs a DEC terminal shows exactly: letters, and box lines and shade from its set.
constexpr uint8_t DEC_EXACT[] = {' ', 'a', 'b', 'q', 'x', 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC5, 0xB1};

Frame mixedFrame(std::mt19937& rng, const uint8_t* glyphs, size_t count) {
    Frame f;
    const uint8_t attrs[2] = {0x07, 0x1E};
    for (Cell& c : f.cells) c = Cell{glyphs[rng() % count], attrs[rng() % 2]};
    f.cursorRow = static_cast<int>(rng() % SCREEN_ROWS);
    return f;
}

// A few cells changed, with short gaps between them that the painter may paint again.
Frame changedNear(std::mt19937& rng, Frame f, const uint8_t* glyphs, size_t count) {
    for (int n = 0; n < 30; ++n) {
        const int r = static_cast<int>(rng() % SCREEN_ROWS), c = static_cast<int>(rng() % (SCREEN_COLS - 6));
        f.at(r, c).ch = glyphs[rng() % count];
        f.at(r, c + 2 + static_cast<int>(rng() % 4)).ch = glyphs[rng() % count];
    }
    return f;
}

// The painter's bytes as a UTF-8 terminal would see the PC's: every byte
// outside a control sequence taken as its code-page-437 glyph.
std::string pcBytesAsUtf8(const std::string& bytes) {
    std::string out;
    bool inSequence = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b == 0x1B) {
            inSequence = true;
            out += '\x1b';
            continue;
        }
        if (inSequence) {
            out += static_cast<char>(b);
            // ESC [ ... final, or a two-byte escape.
            if ((out.size() >= 2 && out[out.size() - 2] == '\x1b' && b != '[') || (b >= 0x40 && b <= 0x7E && b != '['))
                inSequence = false;
            continue;
        }
        if (b < 0x80) {
            out += static_cast<char>(b);
            continue;
        }
        char utf8[4];
        out.append(utf8, appendUtf8(cp437ToUnicode(b), utf8));
    }
    return out;
}

void roundTrip(const TerminalCaps& caps, const uint8_t* glyphs, size_t count, bool pcBytes) {
    GlyphTable table;
    PaintOptions options = paintOptionsFor(caps, table);
    std::mt19937 rng(1212);
    std::string bytes;
    for (int trial = 0; trial < 20; ++trial) {
        VtScreen vt;
        Frame shown = mixedFrame(rng, glyphs, count);
        paintFrameInto(bytes, nullptr, shown, options);
        vt.write(pcBytes ? pcBytesAsUtf8(bytes) : bytes);
        EXPECT_EQ(frameMismatches(vt, shown, false), "") << "first paint, trial " << trial;
        for (int step = 0; step < 6; ++step) {
            const Frame next = changedNear(rng, shown, glyphs, count);
            paintFrameInto(bytes, &shown, next, options);
            vt.write(pcBytes ? pcBytesAsUtf8(bytes) : bytes);
            EXPECT_EQ(frameMismatches(vt, next, false), "") << "trial " << trial << " step " << step;
            shown = next;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(PainterGlyphSets, TheDecLineDrawingSetIsOnForItsGlyphsAndOffForTheRest) {
    TerminalCaps caps;
    caps.glyphs = GlyphEncoding::dec;
    caps.acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    caps.enterAcs = "\x1b(0";
    caps.exitAcs = "\x1b(B";
    roundTrip(caps, DEC_EXACT, sizeof DEC_EXACT, false);
}

TEST(PainterGlyphSets, ThePcsOwnBytesShowEveryGlyph) {
    uint8_t every[256 - 0x80 + 26];
    size_t n = 0;
    for (int b = 'a'; b <= 'z'; ++b) every[n++] = static_cast<uint8_t>(b);
    for (int b = 0x80; b <= 0xFF; ++b) every[n++] = static_cast<uint8_t>(b);
    TerminalCaps caps;
    caps.glyphs = GlyphEncoding::cp437;
    roundTrip(caps, every, n, true);
}

}  // namespace
