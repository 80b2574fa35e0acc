#include "console/painter.h"

#include <cstring>

#include "console/cp437.h"
#include "console/sequences.h"

namespace {

// A cursor move shorter than this many cells along a row is done by painting
// the cells in between again, when they share the current colours.
constexpr int MAX_REPAINT_GAP = 4;

// The UTF-8 of every code-page-437 glyph, made once.
const GlyphTable& utf8Glyphs() {
    static const GlyphTable table = [] {
        GlyphTable t;
        buildGlyphTable(TerminalCaps{}, t);
        return t;
    }();
    return table;
}

// Glyphs out in the terminal's encoding, switching the DEC line-drawing set
// on and off as the glyphs need it.
class GlyphWriter {
public:
    GlyphWriter(Out& out, const PaintStyle& style)
        : out_(out), style_(style), table_(style.glyphs ? *style.glyphs : utf8Glyphs()) {}
    ~GlyphWriter() { setLineDrawing(false); }
    GlyphWriter(const GlyphWriter&) = delete;
    GlyphWriter& operator=(const GlyphWriter&) = delete;

    void put(uint8_t ch) {
        setLineDrawing(table_.lineDrawing[ch]);
        out_.putGlyph(table_.bytes[ch], table_.length[ch]);
    }
    // Before a sequence that erases: erased cells are blanks of the normal set.
    void normalSet() { setLineDrawing(false); }

private:
    void setLineDrawing(bool on) {
        if (on == lineDrawing_) return;
        out_.put(on ? style_.enterAcs.c_str() : style_.exitAcs.c_str());
        lineDrawing_ = on;
    }
    Out& out_;
    const PaintStyle& style_;
    const GlyphTable& table_;
    bool lineDrawing_ = false;
};

}  // namespace

PaintStyle paintStyleFor(const TerminalCaps& caps, GlyphTable& glyphs) {
    PaintStyle style(caps.colors);
    style.backColorErase = caps.backColorErase;
    buildGlyphTable(caps, glyphs);
    style.glyphs = &glyphs;
    if (caps.glyphs == GlyphEncoding::dec) {
        style.enterAcs = caps.enterAcs;
        style.exitAcs = caps.exitAcs;
    }
    return style;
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

// Appends the bytes that take a terminal showing `shown` to showing next;
// attr is the terminal's colours (-1: not known). shown == nullptr: the
// terminal shows `blank` everywhere if canvasBlank, else nothing known, and
// each row is first erased in `blank`'s colours, or painted whole where that
// does not pay.
void paintCells(Out& out, const Frame* shown, bool canvasBlank, const Frame& next, const Cell& blank,
                int attr, const PaintStyle& style) {
    GlyphWriter glyphs(out, style);
    // Without back-colour erase an erased cell shows the terminal's own
    // background: blanks are written as spaces instead.
    const bool canErase = style.backColorErase;
    // Where the terminal's cursor stands (-1: not known, e.g. after the last
    // column, where terminals differ).
    int row = -1, col = -1;
    auto moveTo = [&](int r, int c) {
        if (r == row && c == col) return;
        bool repaint = r == row && col >= 0 && c > col && c - col <= MAX_REPAINT_GAP;
        for (int k = col; repaint && k < c; ++k) repaint = next.at(r, k).attr == attr;
        if (repaint) {
            for (int k = col; k < c; ++k) glyphs.put(next.at(r, k).ch);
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
        appendSgr(out, attr, a, style.colors);
        attr = a;
    };
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        // Without a known screen: the row erased, then what is not blank.
        bool erased = canvasBlank;
        if (!shown && !canvasBlank && canErase) {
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
            if (canErase && c >= checkedTo && cell.ch == ' ' && !(cell.attr & 0x80)) {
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
            glyphs.put(cell.ch);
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

void paintFrameInto(std::string& target, const Frame* previous, const Frame& next, const PaintStyle& style,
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
        // Without back-colour erase a fresh paint writes every cell: the
        // changes are never more.
        if (!style.backColorErase ||
            counted.changed <= counted.notBlank + (wholeTerminal ? 0 : ROW_ERASES_COST)) {
            paintCells(out, previous, false, next, blank, -1, style);
            return;
        }
    }
    if (wholeTerminal && style.backColorErase) {
        appendSgr(out, -1, blank.attr, style.colors);
        out.put("\x1b[2J");
        paintCells(out, nullptr, true, next, blank, blank.attr, style);
    } else {
        if (!previous) out.put("\x1b[0m\x1b[H\x1b[2J");  // nothing left over around the canvas
        paintCells(out, nullptr, false, next, blank, -1, style);
    }
}

std::string paintFrame(const Frame* previous, const Frame& next, const PaintStyle& style,
                       bool wholeTerminal) {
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
