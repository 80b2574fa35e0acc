// An independent terminal emulator (libvterm) to judge what the console paints:
// bytes in, the cells, colours and cursor a real terminal would show out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/cp437.h"
#include "screen/sequences.h"

struct VTerm;

struct VtColor {
    enum Kind { standard, indexed, rgb } kind = standard;  // standard: the terminal's default
    int index = 0;       // kind indexed: 0-15 as SGR 30-37 (0-7) and 90-97 (8-15) name them
    unsigned value = 0;  // kind rgb: 0xRRGGBB
    bool operator==(const VtColor&) const = default;
};

struct VtCell {
    char32_t ch = U' ';  // the cell's character; an empty cell is a space
    VtColor fg, bg;
    bool blink = false, bold = false, reverse = false, underline = false;
};

class VtScreen {
public:
    VtScreen(int rows = 25, int cols = 80);
    ~VtScreen();
    VtScreen(const VtScreen&) = delete;
    VtScreen& operator=(const VtScreen&) = delete;

    void write(std::string_view bytes);
    void resize(int rows, int cols);

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    VtCell cell(int row, int col) const;  // 0-based
    std::string rowText(int row) const;   // UTF-8, trailing blanks dropped (0-based row)
    int cursorRow() const;                // 0-based
    int cursorCol() const;
    bool cursorVisible() const { return cursorVisible_; }
    int scrolledLines() const { return scrolled_; }  // lines pushed off the top
    int bells() const { return bells_; }
    // The colour the program set palette entry n (0-15) to by OSC 4, or -1
    // where it set none (or gave the palette back by OSC 104).
    long paletteEntry(int n) const { return palette_[n & 15]; }

private:
    friend struct VtCallbacks;

    VTerm* vt_;
    int rows_, cols_;
    bool cursorVisible_ = true;
    int scrolled_ = 0;
    int bells_ = 0;
    long palette_[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::string osc_;  // an OSC 4 or 104 begun in one write and not yet ended
    void notePalette(std::string_view bytes);
};

// UTF-8 of one code point (for messages and row texts).
std::string utf8Of(char32_t cp);

struct Frame;

// What differs between the emulator's top-left 80x25 cells and the frame as a
// PC shows it: each cell's code-page-437 glyph, its foreground and background
// as the sixteen colours (SGR 30-37, 90-97, 40-47) or, with direct24, the
// PC's palette in 24-bit (or a 256-colour entry that is that colour), blink
// as blink, nothing bold, reversed or underlined; and the cursor, shown,
// where the frame has it. A colour shown by a palette entry the output set
// (OSC 4) counts where that entry is the PC's colour. Empty when equal.
std::string frameMismatches(const VtScreen& vt, const Frame& frame, bool direct24, int maxReports = 5);

// The same for a terminal of another kind: colours as the 256-colour
// palette's nearest entries where colors says so, and each glyph as glyphOf
// gives what such a terminal shows for it.
using GlyphView = char32_t (*)(uint8_t cp437);
std::string frameMismatches(const VtScreen& vt, const Frame& frame, ColorStyle colors,
                            GlyphView glyphOf = cp437ToUnicode, int maxReports = 5);
