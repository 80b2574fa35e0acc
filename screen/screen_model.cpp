#include "screen/screen_model.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "screen/key_codes.h"
#include "screen/pc_colors.h"

namespace {

// Every byte but ESC, LF and CR is drawn as its glyph: one look-up a byte.
struct GlyphBytes {
    bool glyph[256];
    constexpr GlyphBytes() : glyph() {
        for (int b = 0; b < 256; ++b) glyph[b] = b != KEY_ESC && b != '\n' && b != '\r';
    }
};
constexpr GlyphBytes GLYPH_BYTES;

bool isGlyph(uint8_t byte) {
    return GLYPH_BYTES.glyph[byte];
}

// Eight bytes at a time, as one 64-bit word: the common case of a line of
// text is drawn with a few steps for eight cells instead of a few for each.
static_assert(std::endian::native == std::endian::little, "a cell is its byte, then its attribute");
constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;

uint64_t loadEight(const uint8_t* bytes) {
    uint64_t eight;
    std::memcpy(&eight, bytes, sizeof eight);
    return eight;
}

// Whether one of the eight bytes is this one (the high bit of its byte set).
constexpr uint64_t bytesEqual(uint64_t eight, uint8_t byte) {
    const uint64_t x = eight ^ (EVERY_BYTE * byte);
    return (x - EVERY_BYTE) & ~x & (EVERY_BYTE << 7);
}

// Whether one of the eight bytes is ESC, LF or CR (not a glyph).
constexpr bool hasControl(uint64_t eight) {
    return (bytesEqual(eight, KEY_ESC) | bytesEqual(eight, '\n') | bytesEqual(eight, '\r')) != 0;
}

// Four bytes spread to the low halves of four 16-bit words.
constexpr uint64_t spreadFour(uint64_t four) {
    four = (four | (four << 16)) & 0x0000FFFF0000FFFFu;
    return (four | (four << 8)) & 0x00FF00FF00FF00FFu;
}

void drawEight(Cell* cells, uint64_t eight, uint8_t attr) {
    const uint64_t colours = (EVERY_BYTE & 0x00FF00FF00FF00FFu) * attr << 8;
    const uint64_t low = spreadFour(eight & 0xFFFFFFFFu) | colours, high = spreadFour(eight >> 32) | colours;
    std::memcpy(static_cast<void*>(cells), &low, sizeof low);
    std::memcpy(static_cast<void*>(cells + 4), &high, sizeof high);
}

bool windowFits(int left, int top, int right, int bottom) {
    return left >= 1 && left <= right && right <= SCREEN_COLS && top >= 1 && top <= bottom &&
           bottom <= SCREEN_ROWS;
}

}  // namespace

ScreenModel::ScreenModel() {
    eraseScreen();
}

uint8_t ScreenModel::streamAttr() const {
    int fore = fg_ | (bright_ ? 8 : 0);
    return static_cast<uint8_t>(fore | (bg_ << 4) | (blink_ ? 0x80 : 0));
}

// ---- the screen stream ----

void ScreenModel::feed(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        auto byte = static_cast<uint8_t>(bytes[i]);
        if (!csi_.inSequence() && isGlyph(byte)) {
            // The common case, a run of glyphs in one colour: drawn a row's
            // part at a time without going through the parser byte by byte.
            const uint8_t attr = streamAttr();
            for (;;) {
                Cell* cell = &frame_.at(frame_.cursorRow, frame_.cursorCol);
                const size_t room = std::min(static_cast<size_t>(SCREEN_COLS - frame_.cursorCol), count - i);
                const auto* glyphs = reinterpret_cast<const uint8_t*>(bytes + i);
                // Eight at a time while none is a control byte, unless the run
                // is a lone glyph (pictures set colours between cells); then
                // byte by byte, the byte in a local: a cell stored may alias
                // anything read.
                size_t n = 0;
                if (room >= 8 && isGlyph(glyphs[1]))
                    for (uint64_t eight; n + 8 <= room && !hasControl(eight = loadEight(glyphs + n)); n += 8)
                        drawEight(cell + n, eight, attr);
                for (uint8_t glyph; n < room && isGlyph(glyph = glyphs[n]); ++n) cell[n] = Cell{glyph, attr};
                ++rowWrites_[static_cast<size_t>(frame_.cursorRow)];
                i += n;
                frame_.cursorCol += static_cast<int>(n);
                if (frame_.cursorCol == SCREEN_COLS) lineFeed();  // column 80 wraps at once
                if (i >= count || !isGlyph(static_cast<uint8_t>(bytes[i]))) break;
            }
            --i;  // the last glyph taken
            continue;
        }
        CsiTokenizer::Step step = csi_.push(byte);
        // A control byte breaks off a sequence and is then taken as usual.
        if (step == CsiTokenizer::Step::brokenOff) step = csi_.push(byte);
        switch (step) {
            case CsiTokenizer::Step::text:
                control(byte);
                break;
            case CsiTokenizer::Step::sequence:
                // Private markers and intermediates: not ours, consumed and ignored.
                if (!csi_.sequence().foreign) runCsi(csi_.sequence());
                break;
            case CsiTokenizer::Step::more:
            case CsiTokenizer::Step::dropped:  // ESC x outside the subset: both bytes dropped
            case CsiTokenizer::Step::brokenOff:
                break;
        }
    }
}

void ScreenModel::control(uint8_t byte) {
    if (byte == '\n') {
        lineFeed();
    } else if (byte == '\r') {
        frame_.cursorCol = 0;
    } else {
        putGlyph(byte);
    }
}

void ScreenModel::runCsi(const CsiSequence& seq) {
    int& row = frame_.cursorRow;
    int& col = frame_.cursorCol;
    switch (csiOp(seq.final)) {
        case CsiOp::cursorPosition:
            row = std::min(seq.param(0, 1), SCREEN_ROWS) - 1;
            col = std::min(seq.param(1, 1), SCREEN_COLS) - 1;
            break;
        case CsiOp::cursorUp:
            row = std::max(row - seq.param(0, 1), 0);
            break;
        case CsiOp::cursorDown:
            row = std::min(row + seq.param(0, 1), SCREEN_ROWS - 1);
            break;
        case CsiOp::cursorForward:
            col = std::min(col + seq.param(0, 1), SCREEN_COLS - 1);
            break;
        case CsiOp::cursorBack:
            col = std::max(col - seq.param(0, 1), 0);
            break;
        case CsiOp::eraseDisplay:  // only the whole-screen form
            if (seq.count == 1 && seq.given[0] && seq.values[0] == 2) eraseScreen();
            break;
        case CsiOp::saveCursor:
            savedRow_ = row;
            savedCol_ = col;
            break;
        case CsiOp::restoreCursor:
            row = savedRow_;
            col = savedCol_;
            break;
        case CsiOp::setAttributes:
            applySgr(seq);
            break;
        case CsiOp::unknown:
            break;
    }
}

void ScreenModel::applySgr(const CsiSequence& seq) {
    int count = std::max(seq.count, 1);
    for (int i = 0; i < count && i < CSI_MAX_PARAMS; ++i) {
        int p = seq.given[i] ? seq.values[i] : 0;
        if (p == 0) {
            fg_ = 7;
            bg_ = 0;
            bright_ = false;
            blink_ = false;
        } else if (p == 1) {
            bright_ = true;
        } else if (p == 5) {
            blink_ = true;
        } else if (p >= 30 && p <= 37) {
            fg_ = PC_OF_ANSI[p - 30];
        } else if (p >= 40 && p <= 47) {
            bg_ = PC_OF_ANSI[p - 40];
        }
    }
}

void ScreenModel::putGlyph(uint8_t byte) {
    frame_.at(frame_.cursorRow, frame_.cursorCol) = Cell{byte, streamAttr()};
    markRows(frame_.cursorRow, frame_.cursorRow);
    // A glyph in column 80 wraps at once.
    if (++frame_.cursorCol == SCREEN_COLS) lineFeed();
}

void ScreenModel::lineFeed() {
    frame_.cursorCol = 0;
    if (frame_.cursorRow == SCREEN_ROWS - 1) {
        scrollUp();
    } else {
        ++frame_.cursorRow;
    }
}

void ScreenModel::scrollUp() {
    std::copy(frame_.cells.begin() + SCREEN_COLS, frame_.cells.end(), frame_.cells.begin());
    std::fill(frame_.cells.end() - SCREEN_COLS, frame_.cells.end(), Cell{' ', streamAttr()});
    markRows(0, SCREEN_ROWS - 1);
    ++scrolls_;
}

void ScreenModel::eraseScreen() {
    // One row filled, then copied: fewer steps than filling cell by cell.
    std::fill_n(frame_.cells.begin(), SCREEN_COLS, Cell{' ', streamAttr()});
    for (int r = 1; r < SCREEN_ROWS; ++r)
        std::memcpy(&frame_.at(r, 0), &frame_.at(0, 0), SCREEN_COLS * sizeof(Cell));
    markRows(0, SCREEN_ROWS - 1);
    frame_.cursorRow = 0;
    frame_.cursorCol = 0;
}

// ---- text windows ----

bool ScreenModel::setWindow(int left, int top, int right, int bottom) {
    if (!windowFits(left, top, right, bottom)) return false;
    winLeft_ = left - 1;
    winTop_ = top - 1;
    winRight_ = right - 1;
    winBottom_ = bottom - 1;
    frame_.cursorRow = winTop_;
    frame_.cursorCol = winLeft_;
    return true;
}

void ScreenModel::setTextColor(int color) {
    windowAttr_ = static_cast<uint8_t>((windowAttr_ & 0x70) | (color & 0x8F));
}

void ScreenModel::setTextBackground(int color) {
    windowAttr_ = static_cast<uint8_t>((windowAttr_ & 0x8F) | ((color * 16) & 0x70));
}

void ScreenModel::clearWindow() {
    for (int r = winTop_; r <= winBottom_; ++r)
        for (int c = winLeft_; c <= winRight_; ++c) frame_.at(r, c) = Cell{' ', windowAttr_};
    markRows(winTop_, winBottom_);
    frame_.cursorRow = winTop_;
    frame_.cursorCol = winLeft_;
}

void ScreenModel::windowPut(uint8_t byte) {
    int& row = frame_.cursorRow;
    int& col = frame_.cursorCol;
    // The stream may have left the shared cursor outside the window.
    row = std::clamp(row, winTop_, winBottom_);
    col = std::clamp(col, winLeft_, winRight_);
    switch (byte) {
        case '\r':
            col = winLeft_;
            return;
        case '\n':
            ++row;
            break;
        case '\b':
            if (col > winLeft_) --col;
            return;
        case '\a':
            ++bells_;
            return;
        default:
            frame_.at(row, col) = Cell{byte, windowAttr_};
            markRows(row, row);
            if (++col > winRight_) {
                col = winLeft_;
                ++row;
            }
            break;
    }
    if (row > winBottom_) {
        for (int r = winTop_; r < winBottom_; ++r)
            for (int c = winLeft_; c <= winRight_; ++c) frame_.at(r, c) = frame_.at(r + 1, c);
        for (int c = winLeft_; c <= winRight_; ++c) frame_.at(winBottom_, c) = Cell{' ', windowAttr_};
        markRows(winTop_, winBottom_);
        row = winBottom_;
    }
}

void ScreenModel::windowWrite(const char* text) {
    constexpr unsigned CONTROLS = (1u << '\r') | (1u << '\n') | (1u << '\b') | (1u << '\a');
    auto control = [](uint8_t byte) { return byte < 32 && ((1u << byte) & CONTROLS); };
    int& row = frame_.cursorRow;
    int& col = frame_.cursorCol;
    while (*text) {
        const auto byte = static_cast<uint8_t>(*text);
        if (control(byte) || row < winTop_ || row > winBottom_ || col < winLeft_ || col >= winRight_) {
            windowPut(byte);
            ++text;
            continue;
        }
        // The common case, glyphs inside the window short of its right edge,
        // drawn here as a run; everything else as windowPut does it.
        Cell* const cells = &frame_.at(row, col);
        const int room = winRight_ - col;
        int n = 0;
        for (uint8_t b = byte; n < room && b && !control(b); b = static_cast<uint8_t>(text[++n]))
            cells[n] = Cell{b, windowAttr_};
        rowWrites_[static_cast<size_t>(row)] += static_cast<uint32_t>(n);
        col += n;
        text += n;
    }
}

// The buffer holds each cell as its byte, then its attribute: as a row of
// cells lies in memory, so a row goes in one copy.
static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1);

bool ScreenModel::saveRect(int left, int top, int right, int bottom, unsigned char* buffer) const {
    if (!windowFits(left, top, right, bottom)) return false;
    const size_t rowBytes = static_cast<size_t>(right - left + 1) * sizeof(Cell);
    for (int r = top - 1; r < bottom; ++r, buffer += rowBytes) std::memcpy(buffer, &frame_.at(r, left - 1), rowBytes);
    return true;
}

bool ScreenModel::restoreRect(int left, int top, int right, int bottom, const unsigned char* buffer) {
    if (!windowFits(left, top, right, bottom)) return false;
    const size_t rowBytes = static_cast<size_t>(right - left + 1) * sizeof(Cell);
    for (int r = top - 1; r < bottom; ++r, buffer += rowBytes) std::memcpy(&frame_.at(r, left - 1), buffer, rowBytes);
    markRows(top - 1, bottom - 1);
    return true;
}
