// What a terminal can do, as the painter and the glyph encodings take it:
// whether erased cells take the current background, how it shows the PC's colours,
// how glyphs reach it, how it enters and leaves the alternate screen, and the
// key sequences its entry declares. Filled in by the console's detection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/sequences.h"

enum class GlyphEncoding {
    utf8,   // every code-page-437 glyph as its Unicode character
    cp437,  // the PC's own bytes: an ANSI-BBS or PC-ANSI terminal
    dec,    // 7-bit: ASCII, and box lines from the DEC line-drawing set
    ascii,  // 7-bit ASCII alone
};

// What a terminal said of itself when asked who it is (DA2): one of the
// multiplexers, a terminal of its own, or one of those known to show 24-bit
// colour exactly (PuTTY, xterm, VTE, kitty).
enum class TerminalIdentity { unknown, tmux, screen, terminal, trueColorTerminal };

// One key sequence a terminal sends and the PC scan code it stands for.
struct KeyRow {
    std::string bytes;
    uint8_t scan;
};

struct TerminalCaps {
    bool known = false;  // the terminfo entry was found
    bool backColorErase = true;
    ColorStyle colors = ColorStyle::basic16;
    // The PC colours sent as the terminal's own sixteen: all of them where it
    // shows the PC's palette (the Linux console, a PC's ANSI terminal), is
    // told to (setPalette, given back by resetPalette), or the reader wants
    // the terminal's own palette; none elsewhere.
    SixteenColors sixteen = 0;
    std::string setPalette, resetPalette;
    // The palette set is xterm's OSC 4, whose query (OSC 4 ; n ; ?) tells the
    // colours there were, to be given back exactly; resetPalette is then the
    // fallback for those the terminal did not tell.
    bool askPalette = false;
    GlyphEncoding glyphs = GlyphEncoding::utf8;
    // Not UTF-8 but ISO-8859-1: the letters and signs of its upper half are
    // shown as they are, besides the 7-bit glyphs.
    bool latin1 = false;
    // The DEC line-drawing set: terminfo's acsc (pairs of the VT100 character
    // and what this terminal wants for it), and the switches in and out.
    std::string acsc, enterAcs, exitAcs;
    std::string enableAcs;  // enacs: sent once first, where the terminal wants it
    std::string enterScreen = "\x1b[?1049h", exitScreen = "\x1b[?1049l";  // the alternate screen
    std::vector<KeyRow> keys;  // the entry's keys; the decoder knows the common ones already
    bool repeat = false;       // REP (the glyph, then CSI n b) repeats the glyph before
    // ... a glyph of several bytes too, not only a 7-bit one: known once the
    // terminal has said it is no multiplexer (tmux repeats 7-bit ones alone,
    // GNU screen none, and either may be called xterm).
    bool repeatsAnyGlyph = false;
    // The terminal may be asked who it is (DA2, CSI > c) for that: it repeats,
    // and the glyphs are UTF-8; or, where the palette is neither told nor the
    // PC's, for whether it shows 24-bit colour (a caller's terminal).
    bool askIdentity = false;
    // A terminal that says it shows 24-bit colour gets the PC's exact colours
    // in it: a caller's, whose palette is never told. A reader's own terminal
    // keeps what its entry and COLORTERM say.
    bool exactColoursByAnswer = false;
    // The DEC line-drawing set is drawn while the glyphs are UTF-8 (tmux; not
    // so everywhere: some terminals ignore the switch in UTF-8).
    bool lineDrawingInUtf8 = false;
    // The terminal may be asked whether it has the progressive keyboard
    // enhancement (CSI ? u): not a PC's ANSI terminal or the Linux console.
    bool askKeyboard = true;
    // The terminal may be asked how the modes the reader changes stand
    // (DECRQM), to give them back so where it cannot save them: not a PC's
    // ANSI terminal or the Linux console, which would show the question.
    bool askModes = true;
    // The entry can move the cursor (cup): without it (TERM=dumb) no screen
    // can be shown. A TERM without an entry is taken for an xterm, which can.
    bool addressesCursor = true;
};
