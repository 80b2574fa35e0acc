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
    // Sent as one 7-bit byte: the glyphs REP may repeat. Terminals that take
    // REP for ASCII alone (tmux among them) then show the same.
    bool repeatable[256];
};

// The table for this terminal: caps' encoding, and for the DEC set the
// characters its acsc says it has.
void buildGlyphTable(const TerminalCaps& caps, GlyphTable& table);

// The ASCII character nearest a code-page-437 glyph; always printable.
char asciiGlyph(uint8_t cp437);

// A byte that a PC-ANSI terminal acts on rather than draws: NUL, BEL, BS,
// TAB, LF, VT, FF, CR and ESC. It draws the rest of the control range.
bool pcControlByte(uint8_t byte);
