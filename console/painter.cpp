#include "console/painter.h"

#include <strings.h>

#include "console/cp437.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// the ANSI order of SGR 30-37.
constexpr int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr unsigned PC_PALETTE[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// A cursor move shorter than this many cells along a row is done by painting
// the cells in between again, when they share the current colours.
constexpr int MAX_REPAINT_GAP = 4;

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

void appendColor(std::string& out, int color, bool background, ColorStyle style) {
    if (style == ColorStyle::direct24) {
        const unsigned rgb = PC_PALETTE[color];
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, static_cast<int>(rgb >> 16));
        out += ';';
        appendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
        out += ';';
        appendNumber(out, static_cast<int>(rgb & 0xFF));
        return;
    }
    int code = ANSI_OF_PC[color & 7];
    if (background)
        code += 40;
    else
        code += (color & 8) ? 90 : 30;
    appendNumber(out, code);
}

// The SGR taking the terminal from the colours of `from` (-1: unknown) to `to`.
void appendSgr(std::string& out, int from, uint8_t to, ColorStyle style) {
    const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
    const bool blink = (to & 0x80) != 0;
    out += "\x1b[";
    bool first = true;
    auto sep = [&] {
        if (!first) out += ';';
        first = false;
    };
    if (from < 0) {
        out += '0';
        first = false;
    }
    if (from < 0 || (from & 0x0F) != fg) {
        sep();
        appendColor(out, fg, false, style);
    }
    if (from < 0 || ((from >> 4) & 0x07) != bg) {
        sep();
        appendColor(out, bg, true, style);
    }
    if (from < 0 ? blink : ((from & 0x80) != 0) != blink) {
        sep();
        out += blink ? "5" : "25";
    }
    out += 'm';
}

void appendGlyph(std::string& out, uint8_t ch) {
    char utf8[4];
    const int n = appendUtf8(cp437ToUnicode(ch), utf8);
    out.append(utf8, static_cast<size_t>(n));
}

void appendMove(std::string& out, int row, int col) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, col + 1);
    out += 'H';
}

}  // namespace

ColorStyle colorStyleFor(const char* colorterm) {
    if (colorterm && (strcasecmp(colorterm, "truecolor") == 0 || strcasecmp(colorterm, "24bit") == 0))
        return ColorStyle::direct24;
    return ColorStyle::basic16;
}

unsigned pcPaletteRgb(int color) { return PC_PALETTE[color & 0x0F]; }

std::string paintFrame(const Frame* previous, const Frame& next, ColorStyle style) {
    const bool full = previous == nullptr;
    if (!full && *previous == next) return {};
    std::string out = "\x1b[?25l";
    if (full) out += "\x1b[0m\x1b[H\x1b[2J";
    // Where the terminal's cursor stands (-1: not known, e.g. after the last
    // column, where terminals differ) and its current colours (-1: not known).
    int row = -1, col = -1, attr = -1;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLS; ++c) {
            const Cell& cell = next.at(r, c);
            if (!full && cell == previous->at(r, c)) continue;
            if (r != row || c != col) {
                bool repaint = r == row && c > col && c - col <= MAX_REPAINT_GAP;
                for (int k = col; repaint && k < c; ++k) repaint = next.at(r, k).attr == attr;
                if (repaint) {
                    for (int k = col; k < c; ++k) appendGlyph(out, next.at(r, k).ch);
                } else if (r == row && c > col) {
                    out += "\x1b[";
                    appendNumber(out, c - col);
                    out += 'C';
                } else {
                    appendMove(out, r, c);
                }
            }
            if (cell.attr != attr) {
                appendSgr(out, attr, cell.attr, style);
                attr = cell.attr;
            }
            appendGlyph(out, cell.ch);
            row = r;
            col = c + 1;
            if (col == SCREEN_COLS) row = col = -1;
        }
    }
    appendMove(out, next.cursorRow, next.cursorCol);
    out += "\x1b[?25h";
    return out;
}

std::string smallTerminalNotice(int rows, int cols) {
    std::string out = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    out += "This reader needs\r\na terminal of\r\n80x25 or more.\r\nThis one is ";
    appendNumber(out, cols);
    out += 'x';
    appendNumber(out, rows);
    out += ".\r\nPlease enlarge it.";
    return out;
}
