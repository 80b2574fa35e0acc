/*
 * Keeps an 80x25 grid of coloured cells up to date from two kinds of input. Stream bytes go
 * through a small escape-sequence parser whose state outlasts a call, so a sequence may be split
 * between two feeds; window operations instead write directly inside a rectangle, with a colour
 * byte of their own. Both share one grid and one cursor, so each moves the cursor the other
 * continues from. Positions are 1-based in arguments and sequences, 0-based inside.
 */
#include "console/screen_model.h"

#include <algorithm>
#include <cstring>

namespace {

// ANSI colour order (black red green brown blue magenta cyan grey) to the PC's.
constexpr int ANSI_TO_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int MAX_PARAM_VALUE = 9999;

// Every byte but ESC, LF and CR is drawn as its glyph.
bool isGlyph(uint8_t byte) {
    // So BEL, BS, TAB and zero in the stream draw a cell and move the cursor, unlike in windowPut.
    return byte != 0x1B && byte != '\n' && byte != '\r';
}

// Both corners are 1-based and inclusive: 1,1,80,25 is the whole screen, and equal corners give a
// single cell.
bool windowFits(int left, int top, int right, int bottom) {
    return left >= 1 && left <= right && right <= SCREEN_COLS && top >= 1 && top <= bottom &&
           bottom <= SCREEN_ROWS;
}

}  // namespace

ScreenModel::ScreenModel() {
    eraseScreen();
}

// Bits 0-2 hold the foreground, 3 bright, 4-6 the background, 7 blink. Bright is kept apart from
// fg_, so a later colour change does not lose it: ESC[1;31m on black gives 4 | 8 = 0x0C.
uint8_t ScreenModel::streamAttr() const {
    int fore = fg_ | (bright_ ? 8 : 0);
    return static_cast<uint8_t>(fore | (bg_ << 4) | (blink_ ? 0x80 : 0));
}

// ---- the screen stream ----

void ScreenModel::feed(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        auto byte = static_cast<uint8_t>(bytes[i]);
        if (state_ == ParseState::text && isGlyph(byte)) {
            // The common case, a run of glyphs in one colour: drawn without
            // going through the parser byte by byte.
            const uint8_t attr = streamAttr();
            // No byte in the run can change the colours, so one attribute serves for all of it,
            // the blank rows of a scroll included.
            for (;;) {
                frame_.at(frame_.cursorRow, frame_.cursorCol) = Cell{byte, attr};
                if (++frame_.cursorCol == SCREEN_COLS) lineFeed();  // column 80 wraps at once
                if (i + 1 >= count || !isGlyph(static_cast<uint8_t>(bytes[i + 1]))) break;
                byte = static_cast<uint8_t>(bytes[++i]);
            }
            continue;
        }
        switch (state_) {
            case ParseState::text:
                if (byte == 0x1B) {
                    state_ = ParseState::escape;
                } else if (byte == '\n') {
                    lineFeed();
                } else if (byte == '\r') {
                    frame_.cursorCol = 0;
                } else {
                    putGlyph(byte);
                }
                break;
            case ParseState::escape:
                if (byte == '[') {
                    state_ = ParseState::csi;
                    paramCount_ = 0;
                    std::memset(params_, 0, sizeof params_);
                    std::memset(paramGiven_, 0, sizeof paramGiven_);
                    csiPrivate_ = false;
                    csiLength_ = 0;
                } else {
                    state_ = ParseState::text;  // ESC x outside the subset: both bytes dropped
                }
                break;
            case ParseState::csi:
                if (byte >= '0' && byte <= '9') {
                    if (paramCount_ == 0) paramCount_ = 1;
                    if (paramCount_ <= MAX_PARAMS) {
                        int& p = params_[paramCount_ - 1];
                        // Capping at every digit keeps the product small however many digits
                        // arrive: 9999 followed by a 9 makes 99999 and is cut to 9999 again.
                        p = std::min(p * 10 + (byte - '0'), MAX_PARAM_VALUE);
                        paramGiven_[paramCount_ - 1] = true;
                    }
                } else if (byte == ';') {
                    // A leading semicolon closes an empty first parameter: ESC[;5H ends with a
                    // count of 2, the row left out and the column 5.
                    if (paramCount_ == 0) paramCount_ = 1;
                    ++paramCount_;
                } else if (byte >= 0x40 && byte <= 0x7E) {
                    state_ = ParseState::text;
                    // A private sequence is still read up to its final byte, so none of it is
                    // drawn as text.
                    if (!csiPrivate_) runCsi(byte);
                } else if (byte >= 0x20 && byte <= 0x3F) {
                    csiPrivate_ = true;  // private markers and intermediates: not ours
                } else {
                    // A control byte breaks off the sequence and is shown as usual.
                    state_ = ParseState::text;
                    // The state must be text before this call, or the nested feed would come back
                    // to this branch without end. An ESC here thus starts a new sequence.
                    feed(bytes + i, 1);
                }
                break;
        }
    }
}

// A parameter that is left out or zero takes the fallback, so ESC[0A moves up one row just as
// ESC[A does.
int ScreenModel::param(int index, int fallback) const {
    if (index >= paramCount_ || index >= MAX_PARAMS || !paramGiven_[index] || params_[index] == 0)
        return fallback;
    return params_[index];
}

void ScreenModel::runCsi(uint8_t final) {
    int& row = frame_.cursorRow;
    int& col = frame_.cursorCol;
    switch (final) {
        case 'H':  // CUP
            // param gives at least 1 here, so the result is never negative; row 99 is cut to 25
            // and stored as 24.
            row = std::min(param(0, 1), SCREEN_ROWS) - 1;
            col = std::min(param(1, 1), SCREEN_COLS) - 1;
            break;
        case 'A':  // CUU
            row = std::max(row - param(0, 1), 0);
            break;
        case 'B':  // CUD
            row = std::min(row + param(0, 1), SCREEN_ROWS - 1);
            break;
        case 'C':  // CUF
            col = std::min(col + param(0, 1), SCREEN_COLS - 1);
            break;
        case 'D':  // CUB
            col = std::max(col - param(0, 1), 0);
            break;
        case 'J':  // ED: only the whole-screen form
            if (paramCount_ == 1 && paramGiven_[0] && params_[0] == 2) eraseScreen();
            break;
        case 's':  // save cursor
            savedRow_ = row;
            savedCol_ = col;
            break;
        case 'u':  // restore cursor
            row = savedRow_;
            col = savedCol_;
            break;
        case 'm':  // SGR
            applySgr();
            break;
        default:
            break;
    }
}

void ScreenModel::applySgr() {
    // ESC[m has no parameters but counts as one left out, which reads as 0 and resets the colours.
    int count = std::max(paramCount_, 1);
    for (int i = 0; i < count && i < MAX_PARAMS; ++i) {
        int p = paramGiven_[i] ? params_[i] : 0;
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
            fg_ = ANSI_TO_PC[p - 30];
        } else if (p >= 40 && p <= 47) {
            bg_ = ANSI_TO_PC[p - 40];
        }
    }
}

void ScreenModel::putGlyph(uint8_t byte) {
    frame_.at(frame_.cursorRow, frame_.cursorCol) = Cell{byte, streamAttr()};
    // A glyph in column 80 wraps at once.
    if (++frame_.cursorCol == SCREEN_COLS) lineFeed();
}

// Starts a new line at column 0 as well as moving down, for a wrap and for a bare LF alike.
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
    ++scrolls_;
}

void ScreenModel::eraseScreen() {
    // The blanks take the current stream colours, so a background set before the clear fills the
    // screen.
    frame_.cells.fill(Cell{' ', streamAttr()});
    frame_.cursorRow = 0;
    frame_.cursorCol = 0;
}

// ---- text windows ----

bool ScreenModel::setWindow(int left, int top, int right, int bottom) {
    // A rectangle that does not fit leaves the old window and the cursor as they were.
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
    // Keeps the background bits and replaces foreground and blink: 0x17 with colour 0x8E becomes
    // 0x9E.
    windowAttr_ = static_cast<uint8_t>((windowAttr_ & 0x70) | (color & 0x8F));
}

void ScreenModel::setTextBackground(int color) {
    // Only the low three bits of the colour count, so 9 gives the same background as 1 and blink
    // is untouched.
    windowAttr_ = static_cast<uint8_t>((windowAttr_ & 0x8F) | ((color * 16) & 0x70));
}

void ScreenModel::clearWindow() {
    for (int r = winTop_; r <= winBottom_; ++r)
        for (int c = winLeft_; c <= winRight_; ++c) frame_.at(r, c) = Cell{' ', windowAttr_};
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
            // The column stays, unlike in the stream's lineFeed; a new line in a window takes CR
            // and LF.
            ++row;
            break;
        case '\b':
            // Steps back without erasing, and stops at the window's left edge.
            if (col > winLeft_) --col;
            return;
        case '\a':
            ++bells_;
            return;
        default:
            frame_.at(row, col) = Cell{byte, windowAttr_};
            if (++col > winRight_) {
                col = winLeft_;
                ++row;
            }
            break;
    }
    if (row > winBottom_) {
        // Only the window's columns scroll. Going from the top down, each row is read before it is
        // overwritten.
        for (int r = winTop_; r < winBottom_; ++r)
            for (int c = winLeft_; c <= winRight_; ++c) frame_.at(r, c) = frame_.at(r + 1, c);
        for (int c = winLeft_; c <= winRight_; ++c) frame_.at(winBottom_, c) = Cell{' ', windowAttr_};
        // The row stood one below the window, which for a window reaching row 25 is off the grid.
        row = winBottom_;
    }
}

// The buffer needs two bytes a cell, glyph then attribute, row by row: 4000 for the whole screen.
// Nothing is written to it when the rectangle does not fit.
bool ScreenModel::saveRect(int left, int top, int right, int bottom, unsigned char* buffer) const {
    if (!windowFits(left, top, right, bottom)) return false;
    for (int r = top - 1; r < bottom; ++r)
        for (int c = left - 1; c < right; ++c) {
            *buffer++ = frame_.at(r, c).ch;
            *buffer++ = frame_.at(r, c).attr;
        }
    return true;
}

// Reads the layout saveRect writes, so the rectangle must have the saved one's width and height,
// though it may lie elsewhere. The cursor does not move.
bool ScreenModel::restoreRect(int left, int top, int right, int bottom, const unsigned char* buffer) {
    if (!windowFits(left, top, right, bottom)) return false;
    for (int r = top - 1; r < bottom; ++r)
        for (int c = left - 1; c < right; ++c) {
            frame_.at(r, c).ch = *buffer++;
            frame_.at(r, c).attr = *buffer++;
        }
    return true;
}
