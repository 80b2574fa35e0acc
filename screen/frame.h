// One still picture of the 80x25 console: what the screen model holds and what
// the painter turns into terminal bytes.
#pragma once

#include <array>
#include <cstdint>

constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;

// A set of rows, bit r for row r.
using RowMask = uint32_t;
constexpr RowMask ALL_ROWS = (RowMask{1} << SCREEN_ROWS) - 1;

// A character cell as the PC holds it: a code-page-437 byte and an attribute
// byte (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

struct Frame {
    std::array<Cell, SCREEN_COLS * SCREEN_ROWS> cells{};
    int cursorRow = 0;  // 0-based
    int cursorCol = 0;  // 0-based
    bool operator==(const Frame&) const = default;

    Cell& at(int row, int col) { return cells[row * SCREEN_COLS + col]; }
    const Cell& at(int row, int col) const { return cells[row * SCREEN_COLS + col]; }
};
