// The terminal painter: the bytes that turn a terminal showing one frame into
// one showing the next. A pure function; the terminal session writes them out.
#pragma once

#include <string>

#include "console/frame.h"
#include "console/glyph_encoding.h"
#include "console/sequences.h"

// How a terminal is painted: its colours, whether it erases in the current
// background (bce; else blank cells are written as spaces), and the bytes of
// its glyphs (nullptr: UTF-8), with the switches into the DEC line-drawing
// set and out of it for the glyphs drawn there.
struct PaintStyle {
    PaintStyle(ColorStyle c = ColorStyle::basic16) : colors(c) {}
    ColorStyle colors;
    bool backColorErase = true;
    const GlyphTable* glyphs = nullptr;
    std::string enterAcs, exitAcs;
};

// The style for a terminal with these abilities; glyphs is filled for it.
PaintStyle paintStyleFor(const TerminalCaps& caps, GlyphTable& glyphs);

// previous == nullptr: nothing is known of the terminal; it is cleared and
// the canvas painted. Otherwise the shorter of two ways is sent: the cells
// that differ, or the canvas erased and painted afresh, whichever has fewer
// cells to paint. Every cell goes out as its code-page-437 glyph in the
// style's encoding with explicit colours, except runs of blank cells, which
// may be erased in their colours where the style has back-colour erase (ECH,
// or ED on a terminal of exactly 80x25). Never relies on the terminal's wrap, never scrolls at the last
// cell, leaves whatever lies outside the 80x25 canvas alone after the first
// paint; the cursor ends at next's cursor and is shown. Equal frames give "".
// wholeTerminal: the terminal is exactly 80x25, so erasing all of it in the
// canvas's colours leaves nothing outside the canvas coloured.
std::string paintFrame(const Frame* previous, const Frame& next, const PaintStyle& style,
                       bool wholeTerminal = false);

// The same into out (replacing what it held): a caller that keeps out paints
// without the free store once it has grown.
void paintFrameInto(std::string& out, const Frame* previous, const Frame& next, const PaintStyle& style,
                    bool wholeTerminal = false);

// The plain notice shown instead of the canvas on a terminal smaller than 80x25.
std::string smallTerminalNotice(int rows, int cols);
