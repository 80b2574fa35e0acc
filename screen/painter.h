// The terminal painter: the bytes that turn a terminal showing one frame into
// one showing the next. A pure function; the terminal session writes them out.
#pragma once

#include <string>

#include "screen/terminal_caps.h"
#include "screen/frame.h"
#include "screen/glyph_encoding.h"
#include "screen/sequences.h"

// What the painter may use of the terminal it paints.
struct PaintOptions {
    ColorStyle style = ColorStyle::basic16;
    SixteenColors sixteen = 0;  // the colours sent as the terminal's own sixteen whatever the style
    // The terminal is exactly 80x25, so erasing all of it, or a row to its
    // end, in the canvas's colours leaves nothing outside the canvas coloured.
    bool wholeTerminal = false;
    // The terminal repeats the glyph before (REP, CSI n b). Off unless the
    // terminal is known to have it.
    bool repeat = false;
    // The cursor stays on its row once the last column is written (the
    // terminal waits to wrap, or does not wrap): CR and CR LF move from there.
    bool rowKeptAtLastColumn = false;
    // Erased cells take the current background (bce); without it blank cells
    // are written as spaces.
    bool backColorErase = true;
    // The bytes of each glyph (nullptr: UTF-8), and the switches into the DEC
    // line-drawing set and out of it for the glyphs drawn there.
    const GlyphTable* glyphs = nullptr;
    std::string enterAcs, exitAcs;
    // The switches for the runs of box lines repeated in the DEC set where
    // the glyphs are otherwise UTF-8 (the table's lineRun).
    std::string lineRunIn, lineRunOut;
};

// The options for a terminal with these abilities; glyphs is filled for it.
PaintOptions paintOptionsFor(const TerminalCaps& caps, GlyphTable& glyphs);

// previous == nullptr: nothing is known of the terminal; it is cleared and
// the canvas painted. Otherwise only the rows that differ are painted, each
// by its changed cells, unless erasing the canvas and painting afresh has
// fewer cells to paint. Every cell goes out as its code-page-437 glyph in the
// options' encoding with explicit colours, except runs of blank cells, which
// may be erased in their colours where the terminal has back-colour erase
// (ECH, EL or ED on a terminal of exactly 80x25), and runs of one glyph, which
// may be repeated. Never relies on the terminal's wrap, never
// scrolls at the last cell, leaves whatever lies outside the 80x25 canvas
// alone after the first paint; the cursor ends at next's cursor, shown.
// Equal frames give "".
// rowsChanged: the rows that may differ from previous; the others are taken
// as equal without being looked at. colors (where given): the colours the
// terminal was left in after previous (an attribute; -1: not known), then
// those this paint leaves it in.
void paintFrameInto(std::string& out, const Frame* previous, const Frame& next, const PaintOptions& options,
                    RowMask rowsChanged = ALL_ROWS, int* colors = nullptr);

// The same as a new string, with the basic options.
std::string paintFrame(const Frame* previous, const Frame& next, ColorStyle style,
                       bool wholeTerminal = false);

// The plain notice shown instead of the canvas on a terminal smaller than 80x25.
std::string smallTerminalNotice(int rows, int cols);
