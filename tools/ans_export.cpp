#include "tools/ans_export.h"

#include <algorithm>

#include "screen/cp437.h"
#include "screen/pc_colors.h"
#include "screen/screen_model.h"
#include "tools/credits.h"
#include "tools/sauce.h"

namespace {

constexpr Cell BLANK{};  // a space in light grey on black, as ␛[2J leaves it
constexpr int LAST_PLACED_ROW = 23, LAST_PLACED_COL = 79;  // what ␛[r;cH reaches

int lastColumnUnlike(const Frame& frame, int row, const Cell& clear) {
    for (int col = SCREEN_COLS - 1; col >= 0; --col)
        if (!(frame.at(row, col) == clear)) return col;
    return -1;
}

// The shortest attribute sequence from one cell attribute to the next.
std::string attributeChange(uint8_t from, uint8_t to) {
    std::string params;
    auto add = [&](int p) { params += (params.empty() ? "" : ";") + std::to_string(p); };
    bool bright = to & 0x08, blink = to & 0x80;
    if (((from & 0x08) && !bright) || ((from & 0x80) && !blink)) {
        add(0);
        from = BLANK.attr;
    }
    if (bright && !(from & 0x08)) add(1);
    if (blink && !(from & 0x80)) add(5);
    if ((to & 0x07) != (from & 0x07)) add(30 + ANSI_OF_PC[to & 0x07]);
    if ((to & 0x70) != (from & 0x70)) add(40 + ANSI_OF_PC[(to >> 4) & 0x07]);
    return "\x1b[" + params + "m";
}

// 0-based; rows 24 and 25, and column 80, are reached by relative moves.
std::string moveTo(int row, int col) {
    int r = std::min(row, LAST_PLACED_ROW - 1), c = std::min(col, LAST_PLACED_COL - 1);
    std::string s = "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
    if (row > r) s += "\x1b[" + std::to_string(row - r) + "B";
    if (col > c) s += "\x1b[" + std::to_string(col - c) + "C";
    return s;
}

std::string cellName(int row, int col) {
    return "row " + std::to_string(row + 1) + ", column " + std::to_string(col + 1);
}

}  // namespace

bool frameToAns(const Frame& frame, uint8_t streamAttr, AnsArt& art, std::string& error) {
    // What the screen was cleared to: the last cell, which no Screen draws on
    // without scrolling.
    const Cell clear = frame.at(SCREEN_ROWS - 1, SCREEN_COLS - 1);
    if (clear.ch != ' ') {
        error =
            cellName(SCREEN_ROWS - 1, SCREEN_COLS - 1) + " is drawn, which no .ans can do without scrolling";
        return false;
    }
    art.rows = 0;
    for (int row = SCREEN_ROWS - 1; row >= 0 && art.rows == 0; --row)
        if (lastColumnUnlike(frame, row, clear) >= 0) art.rows = row + 1;
    art.bytes = "\x1b[2J";
    uint8_t attr = BLANK.attr;
    if (clear.attr != attr) {
        art.bytes += attributeChange(attr, clear.attr) + "\x1b[2J";
        attr = clear.attr;
    }
    // Viewers that don't fill the screen when it is cleared draw unwritten cells
    // black: on any other clear colour every row is written in full, but for
    // the last cell of the screen, which no Screen writes without scrolling.
    const bool clearIsBlack = (clear.attr & 0x70) == 0;
    int cursorRow = 0, cursorCol = 0;
    for (int row = 0; row < art.rows; ++row) {
        int last = clearIsBlack ? lastColumnUnlike(frame, row, clear) : SCREEN_COLS - 1;
        if (row == SCREEN_ROWS - 1) last = std::min(last, SCREEN_COLS - 2);
        if (last < 0) continue;
        if (cursorRow != row || cursorCol != 0) art.bytes += moveTo(row, 0);
        for (int col = 0; col <= last; ++col) {
            const Cell& cell = frame.at(row, col);
            // The end-of-file byte would end the art for every reader of the file.
            if (cell.ch == static_cast<uint8_t>(SAUCE_EOF) || cell.ch == 0x1B || cell.ch == '\n' ||
                cell.ch == '\r' || cell.ch == 0) {
                error = cellName(row, col) + " holds a byte a .ans file can't carry as a glyph";
                return false;
            }
            if (cell.attr != attr) art.bytes += attributeChange(attr, cell.attr);
            attr = cell.attr;
            art.bytes.push_back(static_cast<char>(cell.ch));
        }
        // The console wraps at once after column 80.
        cursorRow = last == SCREEN_COLS - 1 ? row + 1 : row;
        cursorCol = last == SCREEN_COLS - 1 ? 0 : last + 1;
    }
    // The cursor and the colours stay as the Screen left them: the prompt and
    // whatever comes next are written there.
    if (cursorRow != frame.cursorRow || cursorCol != frame.cursorCol)
        art.bytes += moveTo(frame.cursorRow, frame.cursorCol);
    if (attr != streamAttr) art.bytes += attributeChange(attr, streamAttr);
    return true;
}

Frame screenFrame(const SourcePage& page) {
    ScreenModel model;
    model.feed(page.bytes.data(), page.bytes.size());
    model.feed("\n", 1);
    return model.frame();
}

bool exportScreen(const SourcePage& page, std::string& file, std::string& error) {
    ScreenModel model;
    model.feed(page.bytes.data(), page.bytes.size());
    AnsArt art;
    if (!frameToAns(model.frame(), model.streamAttr(), art, error)) return false;
    Credits credits = readCredits(page);
    Sauce sauce;
    sauce.title = utf8ToCp437(credits.title, '?');
    sauce.author = utf8ToCp437(credits.author, '?');
    sauce.group = utf8ToCp437(credits.group, '?');
    sauce.date = utf8ToCp437(credits.date, '?');
    sauce.fileSize = static_cast<uint32_t>(art.bytes.size());
    sauce.width = SCREEN_COLS;
    sauce.lines = static_cast<uint32_t>(art.rows);
    sauce.flags = SAUCE_SPACING_8PX;
    file = art.bytes + SAUCE_EOF + sauceRecord(sauce);
    return true;
}
