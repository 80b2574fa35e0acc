// The terminal sequences the painter and stream output are written in: a
// buffered byte writer, numbers, cursor moves and SGR colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The most a terminal can show of the PC's colours.
enum class ColorStyle {
    basic16,     // SGR 30-37, 90-97, 40-47: the terminal's own sixteen colours
    indexed256,  // SGR 38;5 and 48;5 with the palette entries nearest the PC's
    direct24,    // SGR 38;2 and 48;2 with the PC's palette
};

// PC colours (bit n: colour n) that go out as the terminal's own sixteen
// (SGR 30-37, 90-97, 40-47) whatever the style: those it shows as the PC
// does, or was told to.
using SixteenColors = uint16_t;
inline constexpr SixteenColors ALL_SIXTEEN = 0xFFFF;

// Bytes gathered in a fixed buffer and handed to the string in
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

    // Room for count bytes written straight into the buffer, then handed
    // back by commit with the end of what was written: for a run of glyphs.
    char* reserve(size_t count) {
        if (used_ + count > sizeof buffer_) flush();
        return buffer_ + used_;
    }
    void commit(const char* end) { used_ = static_cast<size_t>(end - buffer_); }

    // Bytes written so far, and count of them taken back from pos on.
    size_t size() const { return target_.size() + used_; }
    void erase(size_t pos, size_t count) {
        flush();
        target_.erase(pos, count);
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

inline void appendNumber(Out& out, int n) {
    char digits[12];
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0) out.put(digits[--k]);
}

inline void appendMove(Out& out, int row, int col) {
    out.put("\x1b[");
    appendNumber(out, row + 1);
    out.put(';');
    appendNumber(out, col + 1);
    out.put('H');
}

// The SGR taking a terminal from the colours of `from` (-1: unknown) to `to`:
// only what changes, each colour by the shortest code that shows it as
// exactly as the style can (sixteen: those sent as the terminal's own).
void appendSgr(Out& out, int from, uint8_t to, ColorStyle style, SixteenColors sixteen = 0);

// How the terminal is told to show the PC's palette as its own sixteen
// colours (terminfo's initc, in the forms known here), and the sequence
// that does it: every entry set, in the ANSI order.
enum class PaletteForm {
    none,
    osc4,          // OSC 4 ; n ; rgb:RR/GG/BB ST (xterm, VTE and their kin)
    osc4Wide,      // the same with four hex digits a channel (rxvt)
    linuxConsole,  // OSC P n RRGGBB (the Linux console)
};
std::string pcPaletteSequence(PaletteForm form);

// An SGR of the screen stream's own subset (bold for bright, 30-37 and 40-47)
// that gives exactly this attribute, whatever the colours were.
void appendStreamSgr(Out& out, uint8_t attr);
