// The VGA's 8x16 glyphs for the 256 bytes of code page 437, from Debian's
// console fonts (console-setup-linux), with the blocks and shades drawn
// exactly: what the PNG previews draw, and what the browser's font is made of.
#pragma once

#include <array>
#include <cstdint>

constexpr int VGA_CELL_W = 8, VGA_CELL_H = 16;

using VgaGlyph = std::array<uint8_t, VGA_CELL_H>;  // one byte a pixel row, top first, high bit left

struct VgaFont {
    std::array<VgaGlyph, 256> glyphs;
    int missing = 0;  // bytes no console font had, drawn as a box
};

// Loaded once, on the first call.
const VgaFont& vgaFont();
