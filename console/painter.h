// The terminal painter: the bytes that turn a terminal showing one frame into
// one showing the next. A pure function; the terminal session writes them out.
#pragma once

#include <string>

#include "console/frame.h"

enum class ColorStyle {
    basic16,   // SGR 30-37, 90-97, 40-47: the terminal's own sixteen colours
    direct24,  // SGR 38;2 and 48;2 with the PC's palette
};

// 24-bit when COLORTERM (the value given, may be null) says truecolor or 24bit.
ColorStyle colorStyleFor(const char* colorterm);

// The PC palette entry of a colour number 0-15 as 0xRRGGBB.
unsigned pcPaletteRgb(int color);

// previous == nullptr: nothing is known of the terminal; it is cleared and
// every cell painted. Otherwise only the cells that differ are sent. Every
// cell goes out as its code-page-437 glyph in UTF-8 with explicit colours,
// never relying on the terminal's wrap and never scrolling at the last cell;
// the cursor ends at next's cursor and is shown. Equal frames give "".
std::string paintFrame(const Frame* previous, const Frame& next, ColorStyle style);

// The plain notice shown instead of the canvas on a terminal smaller than 80x25.
std::string smallTerminalNotice(int rows, int cols);
