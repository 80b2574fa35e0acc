// The console's screen model: one 80x25 screen of cells, one cursor, the ANSI
// stream's colours and, separately, the text-window layer's window and attribute.
// Everything the reader writes is applied here first; terminals are painted from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/csi_tokenizer.h"
#include "screen/frame.h"

// How often each row has been written to: a row whose count is as it was
// when a terminal was painted still shows what it showed then.
using RowWrites = std::array<uint32_t, SCREEN_ROWS>;

class ScreenModel {
public:
    ScreenModel();

    // Screen stream: bytes as the program writes them (LF is a line feed and
    // carriage return; the subset of ANSI sequences the content uses).
    void feed(const char* bytes, size_t count);

    // Text windows, 1-based coordinates.
    bool setWindow(int left, int top, int right, int bottom);
    void setTextColor(int color);
    void setTextBackground(int color);
    void clearWindow();
    void windowPut(uint8_t byte);        // one byte as windowWrite draws it
    void windowWrite(const char* text);  // windowPut of each byte
    bool saveRect(int left, int top, int right, int bottom, unsigned char* buffer) const;
    bool restoreRect(int left, int top, int right, int bottom, const unsigned char* buffer);

    const Frame& frame() const { return frame_; }
    const RowWrites& rowWrites() const { return rowWrites_; }
    uint8_t streamAttr() const;  // the stream's colours as a cell attribute
    uint8_t windowAttr() const { return windowAttr_; }
    long scrollCount() const { return scrolls_; }  // rows scrolled off by the stream so far
    int bellCount() const { return bells_; }

private:
    void control(uint8_t byte);
    void putGlyph(uint8_t byte);
    void lineFeed();
    void scrollUp();
    void eraseScreen();
    void runCsi(const CsiSequence& seq);
    void applySgr(const CsiSequence& seq);
    void markRows(int top, int bottom) {
        for (int r = top; r <= bottom; ++r) ++rowWrites_[static_cast<size_t>(r)];
    }

    Frame frame_;
    RowWrites rowWrites_{};
    // Stream colours: PC foreground 0-7, bright, blink, background 0-7.
    int fg_ = 7, bg_ = 0;
    bool bright_ = false, blink_ = false;
    int savedRow_ = 0, savedCol_ = 0;

    CsiTokenizer csi_;

    int winLeft_ = 0, winTop_ = 0, winRight_ = SCREEN_COLS - 1, winBottom_ = SCREEN_ROWS - 1;
    uint8_t windowAttr_ = 0x07;

    long scrolls_ = 0;
    int bells_ = 0;
};
