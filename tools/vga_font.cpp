/*
 * Builds one table of 256 glyphs from two sources: shapes computed here, and console fonts read
 * from disk. The font files are unpacked and parsed in order into a map keyed by Unicode code
 * point, where the first entry for a code point stays. Each code page byte then takes its computed
 * shape, else the map's glyph, else a fallback. The finished table is shared by all callers.
 */
#include "tools/vga_font.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <vector>

#include "screen/cp437.h"

namespace {

// Debian's console fonts, in order of preference; each glyph comes from the
// first that has it. The Greek set comes first: the others draw the double box
// lines with single-line glyphs.
const char* const FONT_FILES[] = {
    "/usr/share/consolefonts/FullGreek-VGA16.psf.gz",
    "/usr/share/consolefonts/Uni2-VGA16.psf.gz",
    "/usr/share/consolefonts/Uni2-Fixed16.psf.gz",
};

// A file that can't be opened gives an empty result, which matches neither font signature in
// loadFont, so an absent font simply adds nothing.
std::vector<uint8_t> readGzip(const char* path) {
    std::vector<uint8_t> data;
    gzFile f = gzopen(path, "rb");
    if (!f) return data;
    uint8_t buf[8192];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    gzclose(f);
    return data;
}

// Loads the glyphs of a PSF1 or PSF2 font with a Unicode table, 8x16 only.
void loadFont(const char* path, std::map<char32_t, VgaGlyph>& glyphs) {
    std::vector<uint8_t> d = readGzip(path);
    auto add = [&](char32_t cp, const uint8_t* bits) {
        // Keeping the first entry is what makes the order of FONT_FILES a preference.
        if (glyphs.count(cp)) return;
        VgaGlyph g;
        std::copy(bits, bits + VGA_CELL_H, g.begin());
        glyphs[cp] = g;
    };
    if (d.size() > 4 && d[0] == 0x36 && d[1] == 0x04) {
        int count = (d[2] & 1) ? 512 : 256;
        int height = d[3];
        // Bit 1 of the mode byte says a Unicode table follows the bitmaps; without it the glyphs
        // can't be matched to characters.
        if (height != VGA_CELL_H || !(d[2] & 2)) return;
        // The table follows a 4-byte header and the bitmaps: 256 glyphs of 16 bytes put it at
        // 4100.
        size_t table = 4 + static_cast<size_t>(count) * height;
        int glyph = 0;
        for (size_t i = table; i + 1 < d.size() && glyph < count; i += 2) {
            unsigned v = d[i] | (d[i + 1] << 8);
            // 0xFFFF ends one glyph's list of code points, so the entries after it belong to the
            // next glyph.
            if (v == 0xFFFF) {
                ++glyph;
            } else if (v != 0xFFFE) {
                add(v, &d[4 + static_cast<size_t>(glyph) * height]);
            }
        }
    } else if (d.size() > 32 && d[0] == 0x72 && d[1] == 0xB5 && d[2] == 0x4A && d[3] == 0x86) {
        auto u32 = [&](size_t at) {
            // The top byte is widened to unsigned first, because shifting it as an int could reach
            // the sign bit.
            return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
        };
        uint32_t header = u32(8), flags = u32(12), count = u32(16), size = u32(20), height = u32(24),
                 width = u32(28);
        if (!(flags & 1) || height != VGA_CELL_H || width != VGA_CELL_W) return;
        size_t i = header + static_cast<size_t>(count) * size;
        uint32_t glyph = 0;
        while (i < d.size() && glyph < count) {
            uint8_t b = d[i];
            if (b == 0xFF) {
                ++glyph;
                ++i;
                continue;
            }
            if (b == 0xFE) {
                ++i;
                continue;
            }
            // The lead byte tells how many continuation bytes follow. E2 96 88 has two: the mask
            // 0x0F leaves 2, then six bits from each make 0x96 and 0x2588.
            int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
            char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
            for (int k = 1; k <= extra && i + k < d.size(); ++k) cp = (cp << 6) | (d[i + k] & 0x3F);
            add(cp, &d[header + static_cast<size_t>(glyph) * size]);
            i += extra + 1;
        }
    }
}

// Block and shade characters are drawn exactly rather than taken from a font.
bool drawnGlyph(uint8_t byte, VgaGlyph& g) {
    auto rows = [&](uint8_t even, uint8_t odd) {
        for (int r = 0; r < VGA_CELL_H; ++r) g[r] = (r % 2) ? odd : even;
    };
    switch (byte) {
        case 0xB0:
            rows(0x22, 0x88);
            return true;  // ░
        case 0xB1:
            rows(0x55, 0xAA);
            return true;  // ▒
        case 0xB2:
            rows(0xDD, 0x77);
            return true;  // ▓
        case 0xDB:
            rows(0xFF, 0xFF);
            return true;  // █
        case 0xDC:
            for (int r = 0; r < VGA_CELL_H; ++r) g[r] = r >= 8 ? 0xFF : 0;
            return true;  // ▄
        case 0xDD:
            rows(0xF0, 0xF0);
            return true;  // ▌
        case 0xDE:
            rows(0x0F, 0x0F);
            return true;  // ▐
        case 0xDF:
            for (int r = 0; r < VGA_CELL_H; ++r) g[r] = r < 8 ? 0xFF : 0;
            return true;  // ▀
        case 0x10:        // ►
        case 0x11:        // ◄
            for (int r = 0; r < VGA_CELL_H; ++r) {
                // d is the last lit column: it grows from 0 at row 1 to 6 at rows 7 and 8, then
                // shrinks to 0 at row 14. Rows 0 and 15 stay blank.
                int d = r < 8 ? r - 1 : 14 - r;
                uint8_t bits = 0;
                if (r >= 1 && r <= 14)
                    for (int c = 0; c <= d && c < 8; ++c) bits |= 0x80 >> c;
                // Reversing the bits turns the right-pointing row into the left-pointing one: 0xFE
                // becomes 0x7F.
                uint8_t mirrored = 0;
                for (int c = 0; c < 8; ++c)
                    if (bits & (1 << c)) mirrored |= 0x80 >> c;
                g[r] = byte == 0x10 ? bits : mirrored;
            }
            return true;
        default:
            return false;
    }
}

}  // namespace

const VgaFont& vgaFont() {
    // A function-local static runs this initialiser once, and later calls return the same object.
    static const VgaFont font = [] {
        std::map<char32_t, VgaGlyph> glyphs;
        for (const char* f : FONT_FILES) loadFont(f, glyphs);
        VgaFont t{};
        for (int b = 0; b < 256; ++b) {
            VgaGlyph g{};
            // Drawn shapes are tried first, so a font's own version of these bytes is never used.
            if (!drawnGlyph(static_cast<uint8_t>(b), g)) {
                auto it = glyphs.find(cp437ToUnicode(static_cast<uint8_t>(b)));
                if (it != glyphs.end()) {
                    g = it->second;
                } else if (b != 0 && b != 0x20 && b != 0xFF) {
                    // Bytes 0, 0x20 and 0xFF stay blank and uncounted when no font has them; any
                    // other byte gets a hollow box over rows 2 to 13.
                    for (int r = 2; r < 14; ++r)
                        g[r] = (r == 2 || r == 13) ? 0x7E : 0x42;  // a box for a missing glyph
                    ++t.missing;
                }
            }
            t.glyphs[b] = g;
        }
        return t;
    }();
    return font;
}
