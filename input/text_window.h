// The rectangles and colours the pop-ups and dialogs draw with, by name.
#pragma once

#include "console/console.h"
#include "screen/frame.h"

// A text window: 1-based columns and rows, inclusive, as setWindow takes them.
struct TextRect {
    int left, top, right, bottom;
    constexpr int columns() const { return right - left + 1; }
    constexpr int rows() const { return bottom - top + 1; }
};

// The window every loop writes in outside a pop-up or dialog.
constexpr TextRect FULL_SCREEN = {1, 1, SCREEN_COLS, SCREEN_ROWS};

// The PC's colour numbers, as setTextColor and setTextBackground take them.
constexpr int COLOR_BLACK = 0;
constexpr int COLOR_CYAN = 3;
constexpr int COLOR_RED = 4;
constexpr int COLOR_LIGHT_GREY = 7;
constexpr int COLOR_BLINK = 128;  // added to a text colour

inline void setWindow(const TextRect& r) {
    setWindow(r.left, r.top, r.right, r.bottom);
}
