// How each code-page-437 glyph reaches a terminal of a given kind: as its
// Unicode character in UTF-8, as the PC's own byte, as a character of the DEC
// line-drawing set, as its ISO-8859-1 byte on a Latin-1 terminal, or as the
// nearest ASCII character. No glyph is ever sent as a byte the terminal would
// take as a control.
#pragma once

#include <cstdint>

#include "screen/terminal_caps.h"

struct GlyphTable {
    char bytes[256][4];
    uint8_t length[256];
    bool lineDrawing[256];  // sent while the DEC line-drawing set is on
    // The glyphs REP may repeat: every one, or on a terminal that repeats
    // 7-bit characters alone (tmux), those sent as one 7-bit byte.
    bool repeatable[256];
    // Where a glyph's own bytes cannot be repeated (tmux's UTF-8), the DEC
    // line-drawing character that draws it exactly and can: the single box
    // lines, sent as a run in that set and back out. 0: none.
    char lineRun[256];
};

// The table for this terminal: caps' encoding, and for the DEC set the
// characters its acsc says it has.
void buildGlyphTable(const TerminalCaps& caps, GlyphTable& table);

// Runs of box lines go out in the DEC line-drawing set, though the glyphs are
// UTF-8: the terminal draws that set then, repeats 7-bit characters alone,
// and its entry has the set (acsc, smacs, rmacs; enacs is sent once first).
bool lineRuns(const TerminalCaps& caps);

// The ASCII character nearest a code-page-437 glyph; always printable.
char asciiGlyph(uint8_t cp437);

// A byte that a PC-ANSI terminal acts on rather than draws: NUL, BEL, BS,
// TAB, LF, VT, FF, CR and ESC. It draws the rest of the control range.
bool pcControlByte(uint8_t byte);
