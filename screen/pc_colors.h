// The PC's sixteen text colours: their numbers and names, the palette they
// show in, and their place in the ANSI order of SGR 30-37.
#pragma once

#include <cstdint>

// A colour number as an attribute's nibble holds it: 0-7, and 8-15 bright.
enum PcColor : uint8_t {
    PC_BLACK,
    PC_BLUE,
    PC_GREEN,
    PC_CYAN,
    PC_RED,
    PC_MAGENTA,
    PC_BROWN,
    PC_LIGHT_GREY,
    PC_DARK_GREY,
    PC_LIGHT_BLUE,
    PC_LIGHT_GREEN,
    PC_LIGHT_CYAN,
    PC_LIGHT_RED,
    PC_LIGHT_MAGENTA,
    PC_YELLOW,
    PC_WHITE,
};

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to the
// ANSI order of SGR 30-37. The order is its own inverse: it takes an ANSI
// colour back to the PC's as well.
inline constexpr int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};
inline constexpr const int (&PC_OF_ANSI)[8] = ANSI_OF_PC;

// The colours as 0xRRGGBB.
inline constexpr uint32_t PC_PALETTE[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The colour an entry of the 256-colour palette's fixed part gives: the
// 6x6x6 cube from 16, the greys from 232.
constexpr uint32_t rgbOf256(int n) {
    constexpr uint32_t LEVELS[6] = {0, 95, 135, 175, 215, 255};
    if (n >= 232) return 0x010101u * static_cast<uint32_t>(8 + 10 * (n - 232));
    const int i = n - 16;
    return LEVELS[i / 36] << 16 | LEVELS[i / 6 % 6] << 8 | LEVELS[i % 6];
}

// The entries of the 256-colour palette's fixed part (the 6x6x6 cube from 16,
// the greys from 232) nearest each colour: brown is 130, not the olive of
// entry 3. The sixteen entries each terminal sets itself are not used.
inline constexpr uint8_t PC_NEAREST_256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                               240, 63, 83, 87, 203, 207, 227, 231};
