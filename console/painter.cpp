#include "console/painter.h"

#include <strings.h>

#include <cstring>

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

// The painter's bytes gathered in a fixed buffer and handed to the string in
// large pieces: a page turn is a few thousand small writes.
class Out {
public:
    explicit Out(std::string& target) : target_(target) {}
    ~Out() { flush(); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;
    void put(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    void put(const char* bytes, size_t count) {  // count is small: a glyph or a sequence
        if (used_ + count > sizeof buffer_) flush();
        std::memcpy(buffer_ + used_, bytes, count);
        used_ += count;
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    // A glyph's UTF-8, from a table entry of four bytes: one fixed-size copy.
    void putGlyph(const char (&four)[4], size_t count) {
        if (used_ + 4 > sizeof buffer_) flush();
        std::memcpy(buffer_ + used_, four, 4);
        used_ += count;
    }

private:
    void flush() {
        target_.append(buffer_, used_);
        used_ = 0;
    }
    std::string& target_;
    char buffer_[4096];
    size_t used_ = 0;
};

void appendNumber(Out& out, int n) {
    char digits[12];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0) out.put(digits[--k]);
}

void appendColor(Out& out, int color, bool background, ColorStyle style) {
    if (style == ColorStyle::direct24) {
        const unsigned rgb = PC_PALETTE[color];
        out.put(background ? "48;2;" : "38;2;");
        appendNumber(out, static_cast<int>(rgb >> 16));
        out.put(';');
        appendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
        out.put(';');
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
void appendSgr(Out& out, int from, uint8_t to, ColorStyle style) {
    const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
    const bool blink = (to & 0x80) != 0;
    out.put("\x1b[");
    bool first = true;
    auto sep = [&] {
        if (!first) out.put(';');
        first = false;
    };
    if (from < 0) {
        out.put('0');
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
        out.put(blink ? "5" : "25");
    }
    out.put('m');
}

// The UTF-8 of every code-page-437 glyph, made once.
struct GlyphTable {
    char bytes[256][4];
    uint8_t length[256];
    GlyphTable() {
        for (int b = 0; b < 256; ++b)
            length[b] = static_cast<uint8_t>(appendUtf8(cp437ToUnicode(static_cast<uint8_t>(b)), bytes[b]));
    }
};

const GlyphTable& glyphTable() {
    static const GlyphTable table;
    return table;
}

inline void appendGlyph(Out& out, const GlyphTable& glyphs, uint8_t ch) {
    out.putGlyph(glyphs.bytes[ch], glyphs.length[ch]);
}

void appendMove(Out& out, int row, int col) {
    out.put("\x1b[");
    appendNumber(out, row + 1);
    out.put(';');
    appendNumber(out, col + 1);
    out.put('H');
}

}  // namespace

ColorStyle colorStyleFor(const char* colorterm) {
    if (colorterm && (strcasecmp(colorterm, "truecolor") == 0 || strcasecmp(colorterm, "24bit") == 0))
        return ColorStyle::direct24;
    return ColorStyle::basic16;
}

unsigned pcPaletteRgb(int color) {
    return PC_PALETTE[color & 0x0F];
}

namespace {

// A run of blank cells is erased rather than painted (ECH, which fills with
// the current background and never passes the 80 columns, whatever the
// terminal's width) once this many of its cells would otherwise be painted:
// fewer where the run ends the row, as no cursor move past it follows.
constexpr int MIN_ERASED_TAIL = 4;
constexpr int MIN_ERASED_RUN = 10;
// Erasing the canvas row by row, in cells painted instead.
constexpr int ROW_ERASES_COST = 200;

void appendErase(Out& out, int count) {
    out.put("\x1b[");
    appendNumber(out, count);
    out.put('X');
}

// Appends the bytes that take a terminal showing `shown` (nullptr: each row
// is first erased in `blank`'s colours, or painted whole where that does not
// pay) to showing next; attr is the terminal's colours (-1: not known).
void paintCells(Out& out, const Frame* shown, const Frame& next, const Cell& blank, int attr,
                ColorStyle style) {
    const GlyphTable& glyphs = glyphTable();
    // Where the terminal's cursor stands (-1: not known, e.g. after the last
    // column, where terminals differ).
    int row = -1, col = -1;
    auto moveTo = [&](int r, int c) {
        if (r == row && c == col) return;
        bool repaint = r == row && col >= 0 && c > col && c - col <= MAX_REPAINT_GAP;
        for (int k = col; repaint && k < c; ++k) repaint = next.at(r, k).attr == attr;
        if (repaint) {
            for (int k = col; k < c; ++k) appendGlyph(out, glyphs, next.at(r, k).ch);
        } else if (r == row && col >= 0 && c > col) {
            out.put("\x1b[");
            appendNumber(out, c - col);
            out.put('C');
        } else if (r == row + 1 && row >= 0 && col >= 0 && c == 0) {
            out.put("\x1b[E");  // the start of the next row
        } else {
            appendMove(out, r, c);
        }
        row = r;
        col = c;
    };
    auto setAttr = [&](uint8_t a) {
        if (a == attr) return;
        appendSgr(out, attr, a, style);
        attr = a;
    };
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        // Without a known screen: the row erased, then what is not blank.
        bool erased = false;
        if (!shown) {
            int blanks = 0;
            for (int c = 0; c < SCREEN_COLS; ++c) blanks += next.at(r, c) == blank;
            if (blanks >= MIN_ERASED_TAIL) {
                moveTo(r, 0);
                setAttr(blank.attr);
                appendErase(out, SCREEN_COLS);
                erased = true;
            }
        }
        auto same = [&](int c) {
            return shown ? next.at(r, c) == shown->at(r, c) : erased && next.at(r, c) == blank;
        };
        int checkedTo = 0;  // runs that start before this column were not worth erasing
        for (int c = 0; c < SCREEN_COLS; ++c) {
            const Cell& cell = next.at(r, c);
            if (same(c)) continue;
            int run = 0;
            if (c >= checkedTo && cell.ch == ' ' && !(cell.attr & 0x80)) {
                int changed = 0;
                while (c + run < SCREEN_COLS && next.at(r, c + run) == cell) changed += !same(c + run++);
                checkedTo = c + run;
                if (changed < (c + run == SCREEN_COLS ? MIN_ERASED_TAIL : MIN_ERASED_RUN)) run = 0;
            }
            if (r != row || c != col) moveTo(r, c);
            if (cell.attr != attr) setAttr(cell.attr);
            if (run > 0) {
                appendErase(out, run);  // the cursor stays
                c += run - 1;
                continue;
            }
            appendGlyph(out, glyphs, cell.ch);
            col = c + 1;
            if (col == SCREEN_COLS) row = col = -1;
        }
    }
    appendMove(out, next.cursorRow, next.cursorCol);
    out.put("\x1b[?25h");
}

// The blank most of next's blank cells are, how many cells are not that
// blank, and how many differ from previous (if given).
struct Census {
    Cell blank;
    int notBlank = 0;
    int changed = 0;
};

Census census(const Frame* previous, const Frame& next) {
    int count[256] = {};
    Census c;
    for (const Cell& cell : next.cells)
        if (cell.ch == ' ') ++count[cell.attr];
    if (previous)
        for (size_t i = 0; i < next.cells.size(); ++i) c.changed += !(next.cells[i] == previous->cells[i]);
    int best = 0x07;
    for (int a = 0; a < 0x80; ++a)  // no blinking blank: an erase cannot blink
        if (count[a] > count[best]) best = a;
    c.blank = Cell{' ', static_cast<uint8_t>(best)};
    c.notBlank = static_cast<int>(next.cells.size()) - count[best];
    return c;
}

}  // namespace

void paintFrameInto(std::string& target, const Frame* previous, const Frame& next, ColorStyle style,
                    bool wholeTerminal) {
    target.clear();
    // Two ways: the cells that changed, or the canvas erased in the
    // commonest blank and then the cells that are not that blank. A terminal
    // larger than the canvas keeps its own colours around it: there the
    // canvas is erased row by row, within its 80 columns.
    const Census counted = census(previous, next);
    if (previous && counted.changed == 0 && previous->cursorRow == next.cursorRow &&
        previous->cursorCol == next.cursorCol)
        return;
    const Cell& blank = counted.blank;
    Out out(target);
    out.put("\x1b[?25l");
    if (previous) {
        // The way with fewer cells to paint; erasing the canvas row by row
        // costs about as much as painting two hundred more.
        if (counted.changed <= counted.notBlank + (wholeTerminal ? 0 : ROW_ERASES_COST)) {
            paintCells(out, previous, next, blank, -1, style);
            return;
        }
    }
    if (wholeTerminal) {
        appendSgr(out, -1, blank.attr, style);
        out.put("\x1b[2J");
        static Frame cleared;  // kept: a page turn does not build a frame afresh
        cleared.cells.fill(blank);
        paintCells(out, &cleared, next, blank, blank.attr, style);
    } else {
        if (!previous) out.put("\x1b[0m\x1b[H\x1b[2J");  // nothing left over around the canvas
        paintCells(out, nullptr, next, blank, -1, style);
    }
}

std::string paintFrame(const Frame* previous, const Frame& next, ColorStyle style, bool wholeTerminal) {
    std::string out;
    paintFrameInto(out, previous, next, style, wholeTerminal);
    return out;
}

std::string smallTerminalNotice(int rows, int cols) {
    std::string text;
    {
        Out out(text);
        out.put("\x1b[?25l\x1b[0m\x1b[H\x1b[2J");
        out.put("This reader needs\r\na terminal of\r\n80x25 or more.\r\nThis one is ");
        appendNumber(out, cols);
        out.put('x');
        appendNumber(out, rows);
        out.put(".\r\nPlease enlarge it.");
    }
    return text;
}
