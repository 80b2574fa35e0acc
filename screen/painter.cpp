#include "screen/painter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "screen/cp437.h"
#include "screen/sequences.h"

PaintOptions paintOptionsFor(const TerminalCaps& caps, GlyphTable& glyphs) {
    PaintOptions options;
    options.style = caps.colors;
    options.sixteen = caps.sixteen;
    options.backColorErase = caps.backColorErase;
    options.repeat = caps.repeat;
    // A PC's ANSI terminal may take the cursor on to the next row there.
    options.rowKeptAtLastColumn = caps.glyphs != GlyphEncoding::cp437;
    buildGlyphTable(caps, glyphs);
    options.glyphs = &glyphs;
    if (caps.glyphs == GlyphEncoding::dec) {
        options.enterAcs = caps.enterAcs;
        options.exitAcs = caps.exitAcs;
    } else if (lineRuns(caps)) {
        options.lineRunIn = caps.enterAcs;
        options.lineRunOut = caps.exitAcs;
    }
    return options;
}

namespace {

// A cursor move shorter than this many cells along a row is done by painting
// the cells in between again, when they share the current colours and that
// is no longer than the move.
constexpr int MAX_REPAINT_GAP = 4;
// A blank run inside a row is erased rather than painted once this many of
// its cells would otherwise be painted: the cursor has to be moved past it
// afterwards.
constexpr int MIN_ERASED_RUN = 10;
// Erasing the canvas row by row, in cells painted instead.
constexpr int ROW_ERASES_COST = 200;
// A changed row's moves and erases, in cells painted instead.
constexpr int ROW_CHANGE_COST = 4;
// Below this many, painting the changes is taken without weighing the other way.
constexpr int MIN_AFRESH_CHANGES = 200;
// A fresh paint no longer than this reaches the terminal in one piece (one
// read of its line, one packet of a connection), so the cursor is never seen
// crossing it: it is hidden meanwhile only on a longer one, or the first.
constexpr size_t ONE_PIECE_BYTES = 1400;
constexpr char HIDE_CURSOR[] = "\x1b[?25l", SHOW_CURSOR[] = "\x1b[?25h";

// ---- the glyph ----

// The UTF-8 of every code-page-437 glyph, made once.
const GlyphTable& utf8Glyphs() {
    static const GlyphTable table = [] {
        GlyphTable t;
        TerminalCaps any;  // the painter's own default: any glyph repeated
        any.repeatsAnyGlyph = true;
        buildGlyphTable(any, t);
        return t;
    }();
    return table;
}

int digitCount(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
}

// A blank the terminal can erase to: an erase cannot blink.
bool erasable(const Cell& cell) {
    return cell.ch == ' ' && !(cell.attr & 0x80);
}

// Such a blank's foreground is never seen: it looks the same in any colours
// with its background and no blink.
inline bool looksSame(const Cell& cell, int attr) {
    return cell.attr == attr || (erasable(cell) && attr >= 0 && (cell.attr & 0xF0) == (attr & 0xF0));
}

// The terminal as the painter leaves it, byte by byte: its cursor and colours.
struct Pen {
    Out& out;
    const GlyphTable& glyphs;
    const PaintOptions& options;
    int row = -1, col = -1;    // -1: not known (the column after the last column, where terminals differ)
    int attr = -1;             // -1: not known
    bool lineDrawing = false;  // the DEC line-drawing set is on
};

// The DEC line-drawing set on or off for the glyph about to be written.
inline void setLineDrawing(Pen& p, bool on) {
    if (on == p.lineDrawing) return;
    p.out.put(on ? p.options.enterAcs.c_str() : p.options.exitAcs.c_str());
    p.lineDrawing = on;
}

// The glyph and then REP for the rest of count.
void putRepeated(Pen& p, uint8_t ch, int count) {
    setLineDrawing(p, p.glyphs.lineDrawing[ch]);
    p.out.putGlyph(p.glyphs.bytes[ch], p.glyphs.length[ch]);
    p.out.put("\x1b[");
    if (count > 2) appendNumber(p.out, count - 1);
    p.out.put('b');
    p.col += count;
}

// A run of count box lines as its DEC character and REP, in that set and out.
void putLineRun(Pen& p, char line, int count) {
    p.out.put(p.options.lineRunIn.c_str());
    p.out.put(line);
    p.out.put("\x1b[");
    if (count > 2) appendNumber(p.out, count - 1);
    p.out.put('b');
    p.out.put(p.options.lineRunOut.c_str());
    p.col += count;
}

// ---- the colour ----

void setColors(Pen& p, uint8_t attr) {
    if (attr == p.attr) return;
    appendSgr(p.out, p.attr, attr, p.options.style, p.options.sixteen);
    p.attr = attr;
}

// The colours for erasing to a blank of attr: its background, and no blink;
// the foreground an erased cell would have is never seen, so it stays.
void setEraseColors(Pen& p, uint8_t attr) {
    setColors(p, p.attr < 0 ? attr : static_cast<uint8_t>((p.attr & 0x0F) | (attr & 0x70)));
}

// ---- the cursor ----

// Bytes of a CSI with one count that may be left out when it is 1.
int countedCost(int n) {
    return n == 1 ? 3 : 3 + digitCount(n);
}

int absoluteMoveCost(int r, int c) {
    if (r == 0 && c == 0) return 3;                    // CSI H
    if (c == 0) return 3 + digitCount(r + 1);          // CSI r H
    if (r == 0) return 4 + digitCount(c + 1);          // CSI ; c H
    return 4 + digitCount(r + 1) + digitCount(c + 1);  // CSI r ; c H
}

void moveAbsolute(Pen& p, int r, int c) {
    p.out.put("\x1b[");
    if (r > 0) appendNumber(p.out, r + 1);
    if (c > 0) {
        p.out.put(';');
        appendNumber(p.out, c + 1);
    }
    p.out.put('H');
}

void putCounted(Pen& p, int n, char final) {
    p.out.put("\x1b[");
    if (n != 1) appendNumber(p.out, n);
    p.out.put(final);
}

// Bytes of painting row's cells [from, to) again in the current colours, or
// -1 where that cannot be done or is not short.
int repaintCost(const Pen& p, const Cell* row, int from, int to) {
    if (to - from > MAX_REPAINT_GAP) return -1;
    int bytes = 0;
    for (int k = from; k < to; ++k) {
        if (!looksSame(row[k], p.attr) || p.glyphs.lineDrawing[row[k].ch] != p.lineDrawing) return -1;
        bytes += p.glyphs.length[row[k].ch];
    }
    return bytes;
}

// Bytes of moving down n rows to the start of a row: CR and LFs (never from
// the last row, so never a scroll), or CNL.
int downCost(int n) {
    return n <= 2 ? 1 + n : countedCost(n);
}

void putDown(Pen& p, int n) {
    if (n > 2) return putCounted(p, n, 'E');  // CNL: the start of a row below
    p.out.put('\r');
    for (int k = 0; k < n; ++k) p.out.put('\n');
}

// Bytes of going right along row from column `from` to c: painting the cells
// in between again where that is short (again), else CUF.
int rightCost(const Pen& p, const Cell* row, int from, int c, bool& again) {
    again = false;
    if (c == from) return 0;
    const int repaint = repaintCost(p, row, from, c);
    const int forward = countedCost(c - from);
    again = repaint >= 0 && repaint <= forward;
    return again ? repaint : forward;
}

// The cursor to (r, c) by the fewest bytes: along its row, from its row's
// start (CR) or from the start of a row below (CR LF, CNL), then right (CUF,
// or a few cells painted again); else absolutely. row holds next's cells of
// row r.
void moveTo(Pen& p, const Cell* row, int r, int c) {
    if (p.row == r && p.col == c) return;
    enum class Way { absolute, along, back, below } way = Way::absolute;
    int best = absoluteMoveCost(r, c), from = 0;
    bool again = false;
    auto consider = [&](Way w, int lead, int start) {
        bool repaint = false;
        const int cost = lead + rightCost(p, row, start, c, repaint);
        if (cost < best || (cost == best && w == Way::along)) {
            best = cost;
            way = w;
            from = start;
            again = repaint;
        }
    };
    if (p.row == r && p.col >= 0 && c > p.col) consider(Way::along, 0, p.col);
    if (p.row == r && (p.col < 0 || c < p.col)) consider(Way::back, 1, 0);
    if (p.row >= 0 && r > p.row) consider(Way::below, downCost(r - p.row), 0);
    if (way == Way::absolute) {
        moveAbsolute(p, r, c);
    } else {
        if (way == Way::back) p.out.put('\r');
        if (way == Way::below) putDown(p, r - p.row);
        if (again) {
            for (int k = from; k < c; ++k) p.out.putGlyph(p.glyphs.bytes[row[k].ch], p.glyphs.length[row[k].ch]);
        } else if (c > from) {
            putCounted(p, c - from, 'C');  // CUF
        }
    }
    p.row = r;
    p.col = c;
}

// ---- the erase ----

// Bytes of erasing from column c to the row's end.
int tailEraseCost(const Pen& p, int c) {
    return p.options.wholeTerminal ? 3 : 3 + digitCount(SCREEN_COLS - c);
}

// The cursor stays; the terminal fills the cells with the current colours.
void eraseCells(Pen& p, int c, int count) {
    if (c + count == SCREEN_COLS && p.options.wholeTerminal) {
        p.out.put("\x1b[K");  // EL: to the end of the row, which is the canvas's
        return;
    }
    p.out.put("\x1b[");
    appendNumber(p.out, count);
    p.out.put('X');  // ECH: never past the row's end, whatever the terminal's width
}

// ---- the row walk ----

// Two cells compared as the one 16-bit word they are.
inline bool same(const Cell& a, const Cell& b) {
    uint16_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// The cursor at `from`, before a gap of unchanged cells up to `to`: the gap
// painted again where that is short, else left for the next move.
void skipGap(Pen& p, const Cell* cells, int from, int to) {
    const int repaint = repaintCost(p, cells, from, to);
    if (repaint < 0 || repaint > countedCost(to - from)) return;
    for (int k = from; k < to; ++k) p.out.putGlyph(p.glyphs.bytes[cells[k].ch], p.glyphs.length[cells[k].ch]);
    p.col = to;
}

// A row as 16-bit words (the byte in the low half, the attribute in the
// high), with two words past its end that stop every scan: the first is in
// other colours than the last cell, the second differs from the first, and
// the shown row has the same two, so they count as unchanged.
static_assert(std::endian::native == std::endian::little, "a cell's word is its byte, then its attribute");
constexpr int ROW_WORDS = SCREEN_COLS + 2;
constexpr uint16_t BLANK_WORD_MASK = 0x80FF, BLANK_WORD = ' ', ALL_BUT_FOREGROUND = 0xF0FF;

inline bool blankWord(uint16_t word) {
    return (word & BLANK_WORD_MASK) == BLANK_WORD;
}

// A cell shown as it is to be: the same word, or erasable blanks that differ
// only in the foreground no one sees.
inline bool unchanged(uint16_t next, uint16_t shown) {
    return next == shown || (((next ^ shown) & ALL_BUT_FOREGROUND) == 0 && blankWord(next));
}

void rowWords(const Cell* cells, uint16_t (&words)[ROW_WORDS]) {
    std::memcpy(words, cells, SCREEN_COLS * sizeof(Cell));
    words[SCREEN_COLS] = words[SCREEN_COLS - 1] ^ 0x8000;
    words[SCREEN_COLS + 1] = words[SCREEN_COLS] ^ 0x4000;
}

// The first and last columns where two rows' words differ, four words at a
// time (the first is SCREEN_COLS where none does).
static_assert(SCREEN_COLS % 4 == 0);
inline uint64_t fourWords(const uint16_t* words, int c) {
    uint64_t four;
    std::memcpy(&four, words + c, sizeof four);
    return four;
}

int firstDifference(const uint16_t* a, const uint16_t* b) {
    for (int c = 0; c < SCREEN_COLS; c += 4)
        if (const uint64_t x = fourWords(a, c) ^ fourWords(b, c)) return c + std::countr_zero(x) / 16;
    return SCREEN_COLS;
}

int lastDifference(const uint16_t* a, const uint16_t* b) {
    for (int c = SCREEN_COLS - 4; c >= 0; c -= 4)
        if (const uint64_t x = fourWords(a, c) ^ fourWords(b, c)) return c + 3 - std::countl_zero(x) / 16;
    return -1;
}

// The run of cells equal to cells[c] from c on, erased if blank or repeated
// where that is shorter than painting its changed cells. Returns the column
// painted up to (c: nothing done); runEnd is where the run ends. next and
// shown are the row's words.
template <bool Known>
int paintRun(Pen& p, int r, const Cell* cells, const uint16_t* next, const uint16_t* shown, int c,
             int& runEnd) {
    const Cell cell = cells[c];
    int end = c + 1, changed = 1;
    for (; next[end] == next[c]; ++end)
        changed += !Known || next[end] != shown[end];  // stops at the row's end
    runEnd = end;
    if (erasable(cell) && p.options.backColorErase) {
        if (end == SCREEN_COLS ? changed < tailEraseCost(p, c) : changed < MIN_ERASED_RUN) return c;
        moveTo(p, cells, r, c);
        setEraseColors(p, cell.attr);
        eraseCells(p, c, end - c);
        return end;
    }
    if (!p.options.repeat || !p.glyphs.repeatable[cell.ch]) return c;
    // Terminals differ on a repeat that reaches the last columns (some take
    // the cursor on to the next row): those cells are painted on their own.
    const int repeatEnd = std::min(end, SCREEN_COLS - 2);
    const int glyph = p.glyphs.length[cell.ch];
    const char line = p.glyphs.lineRun[cell.ch];
    const int first = line ? static_cast<int>(p.options.lineRunIn.size() + 1 + p.options.lineRunOut.size()) : glyph;
    if (repeatEnd - c < 2 || first + countedCost(repeatEnd - c - 1) >= changed * glyph) return c;
    moveTo(p, cells, r, c);
    setColors(p, cell.attr);
    if (line)
        putLineRun(p, line, repeatEnd - c);
    else
        putRepeated(p, cell.ch, repeatEnd - c);
    return repeatEnd;
}

// Whether a run worth a look may start at column c: three cells the same (a
// shorter run is never worth erasing, two spaces being shorter than EL, or
// repeating, two glyphs being no longer than one and REP), blank where the
// terminal erases in colour or a glyph it repeats (repeatable: nullptr where
// it repeats none), and not inside a run already looked at.
inline bool runStarts(const uint16_t* next, int c, const bool* repeatable, bool erase, int runsCheckedTo) {
    const uint16_t word = next[c];
    return next[c + 1] == word && next[c + 2] == word &&
           ((repeatable && repeatable[word & 0xFF]) || (erase && (word & 0x80FF) == ' ')) &&
           c >= runsCheckedTo;
}

// The glyphs from c on, the cursor there and the colours set, for as long
// as nothing else is needed: changed cells in the same colours, up to a run
// worth a look. A lone unchanged cell of one byte between them (the space
// between two words) is painted again: shorter than moving over it.
// next and shown are the row's words (shown: unused unless Known). Returns
// the column after them.
template <bool Known, bool Dec>
int paintSegment(Pen& p, const uint16_t* next, const uint16_t* shown, int c, int runsCheckedTo) {
    // Locals only in the loop: every byte stored may alias anything else.
    // The colours are the pen's, set for the first cell: a blank in another
    // foreground looks the same in them.
    const unsigned attr = static_cast<unsigned>(p.attr);
    const char(*const bytes)[4] = p.glyphs.bytes;
    const uint8_t* const length = p.glyphs.length;
    const bool* const repeatable = p.options.repeat ? p.glyphs.repeatable : nullptr;
    const bool erase = p.options.backColorErase;
    // The segment stays in one glyph set: ASCII or, on a DEC terminal, line drawing.
    const bool* const lineDrawing = p.glyphs.lineDrawing;
    if (Dec) setLineDrawing(p, lineDrawing[next[c] & 0xFF]);
    const bool set = p.lineDrawing;
    char* w = p.out.reserve(4 * SCREEN_COLS);
    int k = c;
    for (;;) {
        const unsigned ch = next[k] & 0xFF;
        std::memcpy(w, bytes[ch], 4);
        w += length[ch];
        const uint16_t word = next[++k];
        if (static_cast<unsigned>(word >> 8) != attr && !(blankWord(word) && ((word >> 8) & 0xF0) == (attr & 0xF0)))
            break;  // also at the row's end
        if (Dec && lineDrawing[word & 0xFF] != set) break;
        if (Known && word == shown[k] && (next[k + 1] == shown[k + 1] || length[word & 0xFF] != 1)) break;
        if (runStarts(next, k, repeatable, erase, runsCheckedTo)) break;
    }
    p.out.commit(w);
    p.col = k;
    if (k == SCREEN_COLS) {
        // Where the cursor is after the last column differs between terminals;
        // its row does not where the terminal keeps the cursor there.
        p.col = -1;
        if (!p.options.rowKeptAtLastColumn) p.row = -1;
    }
    return k;
}

// Paints row r of next (cells) over what the terminal shows there (shown,
// where Known; else every cell is painted). A blank run may be erased and,
// where the terminal repeats, a run of one glyph repeated.
template <bool Known>
void paintRowCells(Pen& p, int r, const Cell* cells, const Cell* shown) {
    uint16_t next[ROW_WORDS], was[ROW_WORDS];
    rowWords(cells, next);
    int c = 0, last = SCREEN_COLS - 1;
    if constexpr (Known) {
        rowWords(shown, was);
        was[SCREEN_COLS] = next[SCREEN_COLS];
        was[SCREEN_COLS + 1] = next[SCREEN_COLS + 1];
        c = firstDifference(next, was);
        if (c == SCREEN_COLS) return;
        last = lastDifference(next, was);
    }
    const bool* const repeatable = p.options.repeat ? p.glyphs.repeatable : nullptr;
    const bool erase = p.options.backColorErase;
    const bool dec = !p.options.enterAcs.empty();
    int runsCheckedTo = 0;  // runs that start before this column were not worth erasing or repeating
    while (c <= last) {
        if (Known && unchanged(next[c], was[c])) {
            int gap = c + 1;
            while (gap <= last && unchanged(next[gap], was[gap])) ++gap;
            if (p.row == r && p.col == c) skipGap(p, cells, c, gap);
            c = gap;
            continue;
        }
        if (runStarts(next, c, repeatable, erase, runsCheckedTo)) {
            const int done = paintRun<Known>(p, r, cells, next, was, c, runsCheckedTo);
            if (done > c) {
                c = done;
                continue;
            }
        }
        if (p.row != r || p.col != c) moveTo(p, cells, r, c);
        if (!looksSame(cells[c], p.attr)) setColors(p, cells[c].attr);
        c = dec ? paintSegment<Known, true>(p, next, was, c, runsCheckedTo)
                : paintSegment<Known, false>(p, next, was, c, runsCheckedTo);
    }
}

void paintRow(Pen& p, int r, const Cell* cells, const Cell* shown) {
    if (shown)
        paintRowCells<true>(p, r, cells, shown);
    else
        paintRowCells<false>(p, r, cells, nullptr);
}

// ---- the choice of way ----

const Cell* rowOf(const Frame& f, int r) {
    return &f.cells[static_cast<size_t>(r * SCREEN_COLS)];
}

bool rowsEqual(const Frame& a, const Frame& b, int r) {
    return std::memcmp(rowOf(a, r), rowOf(b, r), SCREEN_COLS * sizeof(Cell)) == 0;
}

// The counts take cells as the 16-bit words they are, without branches, so
// that the compiler counts many cells at a time.
uint16_t wordAt(const Cell* cells, int c) {
    uint16_t w;
    std::memcpy(&w, &cells[c], sizeof w);
    return w;
}

// Cells of b that differ from a and are not blank. (Counted in 16 bits, a
// row's worth fits: eight cells a step.)
int changedCells(const Cell* a, const Cell* b, Cell blank) {
    const uint16_t blankWord = wordAt(&blank, 0);
    uint16_t n = 0;
    for (int c = 0; c < SCREEN_COLS; ++c) {
        const uint16_t y = wordAt(b, c);
        n += static_cast<uint16_t>((wordAt(a, c) != y) & (y != blankWord));
    }
    return n;
}

// Cells of rows [from, to) of f that are not blank.
int cellsNot(const Frame& f, Cell blank, int from, int to) {
    const uint16_t blankWord = wordAt(&blank, 0);
    int n = 0;
    for (int r = from; r < to; ++r) {
        const Cell* row = rowOf(f, r);
        uint16_t inRow = 0;
        for (int c = 0; c < SCREEN_COLS; ++c) inRow += static_cast<uint16_t>(wordAt(row, c) != blankWord);
        n += inRow;
    }
    return n;
}

// The blank most of the frame's blank cells are (an erase cannot blink).
Cell commonestBlank(const Frame& f) {
    int count[256] = {};
    for (const Cell& cell : f.cells)
        if (cell.ch == ' ') ++count[cell.attr];
    int best = 0x07;
    for (int a = 0; a < 0x80; ++a)
        if (count[a] > count[best]) best = a;
    return Cell{' ', static_cast<uint8_t>(best)};
}

// A blank to erase the canvas to when most of it changes, chosen cheaply:
// the bottom right cell's, whose colours a cleared screen keeps there.
Cell likelyBlank(const Frame& f) {
    const Cell corner = f.at(SCREEN_ROWS - 1, SCREEN_COLS - 1);
    return erasable(corner) ? corner : Cell{};
}

void paintRows(Pen& p, const Frame& next, const Frame& shown, RowMask rows) {
    for (int r = 0; r < SCREEN_ROWS; ++r)
        if (rows & (RowMask{1} << r)) paintRow(p, r, rowOf(next, r), rowOf(shown, r));
}

void placeCursor(Pen& p, const Frame& next) {
    moveTo(p, rowOf(next, next.cursorRow), next.cursorRow, next.cursorCol);
}

// The rows painted afresh: [from, to). The rows above and below are shown
// as they are to be and are left alone.
struct Rows {
    int from = 0, to = SCREEN_ROWS;
};

// The rows a fresh paint erases where the terminal is the canvas, given the
// rows that change: all but the unchanged ones at the top or at the bottom,
// whichever hold more to paint again (ED from the cursor on, or up to it).
Rows rowsToErase(const Frame& next, Cell blank, RowMask changed) {
    if (changed == 0) return {};
    const int top = std::countr_zero(changed);
    const int bottom = SCREEN_ROWS - (32 - std::countl_zero(changed));
    if (top == 0 && bottom == 0) return {};
    const bool keepTop = cellsNot(next, blank, 0, top) >= cellsNot(next, blank, SCREEN_ROWS - bottom, SCREEN_ROWS);
    return keepTop ? Rows{top, SCREEN_ROWS} : Rows{0, SCREEN_ROWS - bottom};
}

// The canvas's rows erased in blank and painted afresh; the cursor is hidden
// meanwhile where the paint is long or the terminal not known. shown: what
// the terminal shows, nullptr where not known.
void paintAfresh(Pen& p, const Frame* shown, const Frame& next, const Cell& blank, Rows rows) {
    const size_t start = p.out.size();
    p.out.put(HIDE_CURSOR);
    Cell erased[SCREEN_COLS];
    for (Cell& cell : erased) cell = blank;
    if (p.options.wholeTerminal && p.options.backColorErase) {
        setEraseColors(p, blank.attr);
        if (rows.from > 0) {
            moveTo(p, rowOf(next, rows.from), rows.from, 0);  // to a row's start: no cell painted on the way
            p.out.put("\x1b[J");  // ED: from the cursor to the end
        } else if (rows.to < SCREEN_ROWS) {
            // ED 1 erases from the start to the cursor: the last row erased
            // ends there, or the kept row below starts there with a blank
            // that the erase leaves as it is (often a move of one CR).
            const Cell* kept = rowOf(next, rows.to);
            if (kept[0] == blank) {
                moveTo(p, kept, rows.to, 0);
            } else {
                moveAbsolute(p, rows.to - 1, SCREEN_COLS - 1);
                p.row = rows.to - 1;
                p.col = SCREEN_COLS - 1;
            }
            p.out.put("\x1b[1J");
        } else {
            p.out.put("\x1b[2J");
        }
        for (int r = rows.from; r < rows.to; ++r) paintRow(p, r, rowOf(next, r), erased);
    } else {
        // A terminal larger than the canvas keeps its own colours around it:
        // the canvas is erased row by row, within its 80 columns.
        if (!shown) p.out.put("\x1b[0m\x1b[H\x1b[2J");  // nothing left over around the canvas
        for (int r = rows.from; r < rows.to; ++r) {
            const Cell* cells = rowOf(next, r);
            if (shown && rowsEqual(*shown, next, r)) continue;
            int blanks = 0;
            for (int c = 0; c < SCREEN_COLS; ++c) blanks += cells[c] == blank;
            const bool erase = p.options.backColorErase && blanks >= tailEraseCost(p, 0);
            if (erase) {
                moveTo(p, cells, r, 0);
                setEraseColors(p, blank.attr);
                eraseCells(p, 0, SCREEN_COLS);
            }
            paintRow(p, r, cells, erase ? erased : shown ? rowOf(*shown, r) : nullptr);
        }
    }
    placeCursor(p, next);
    // The cursor was shown after the paint before.
    if (shown && p.out.size() - start <= ONE_PIECE_BYTES)
        p.out.erase(start, sizeof HIDE_CURSOR - 1);
    else
        p.out.put(SHOW_CURSOR);
}

// The paint itself: the changes, or the canvas afresh.
void paintChanges(Pen& p, const Frame* previous, const Frame& next, const PaintOptions& options,
                  RowMask rowsChanged) {
    if (!previous) {
        paintAfresh(p, nullptr, next, commonestBlank(next), Rows{});
        return;
    }
    // The cells each way paints: here the changed cells that are not the
    // blank (those that are become erases, a few bytes a row), afresh the
    // cells that are not the blank in the rows erased.
    const Cell blank = likelyBlank(next);
    RowMask rows = 0;
    int changed = 0;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        if (!(rowsChanged & (RowMask{1} << r)) || rowsEqual(*previous, next, r)) continue;
        rows |= RowMask{1} << r;
        changed += ROW_CHANGE_COST + changedCells(rowOf(*previous, r), rowOf(next, r), blank);
    }
    if (rows == 0 && previous->cursorRow == next.cursorRow && previous->cursorCol == next.cursorCol) return;
    // Erasing row by row (on a terminal larger than the canvas) costs about
    // as much as painting two hundred cells more; with fewer changed than
    // that, the diff is never much longer and the screen is not counted.
    // Without back-colour erase a fresh paint writes every cell: never shorter.
    const int afreshCost = options.wholeTerminal ? 0 : ROW_ERASES_COST;
    if (options.backColorErase && changed > MIN_AFRESH_CHANGES + afreshCost) {
        const Rows erased = options.wholeTerminal ? rowsToErase(next, blank, rows) : Rows{};
        if (changed > cellsNot(next, blank, erased.from, erased.to) + afreshCost) {
            paintAfresh(p, previous, next, blank, erased);
            return;
        }
    }
    paintRows(p, next, *previous, rows);
    placeCursor(p, next);
}

}  // namespace

void paintFrameInto(std::string& target, const Frame* previous, const Frame& next,
                    const PaintOptions& options, RowMask rowsChanged, int* colors) {
    target.clear();
    Out out(target);
    Pen p{out, options.glyphs ? *options.glyphs : utf8Glyphs(), options};
    if (previous && colors) p.attr = *colors;
    if (previous) {
        // The last paint left the cursor at previous's cursor.
        p.row = previous->cursorRow;
        p.col = previous->cursorCol;
    }
    paintChanges(p, previous, next, options, rowsChanged);
    setLineDrawing(p, false);  // what follows the paint is in the normal set
    if (colors) *colors = p.attr;
}

std::string paintFrame(const Frame* previous, const Frame& next, ColorStyle style, bool wholeTerminal) {
    std::string out;
    PaintOptions options;
    options.style = style;
    options.wholeTerminal = wholeTerminal;
    paintFrameInto(out, previous, next, options);
    return out;
}

std::string smallTerminalNotice(int rows, int cols) {
    std::string text;
    {
        Out out(text);
        out.put(HIDE_CURSOR);
        out.put("\x1b[0m\x1b[H\x1b[2J");
        out.put("This reader needs\r\na terminal of\r\n80x25 or more.\r\nThis one is ");
        appendNumber(out, cols);
        out.put('x');
        appendNumber(out, rows);
        out.put(".\r\nPlease enlarge it.");
    }
    return text;
}
