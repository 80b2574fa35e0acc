#include "tests/support/vt_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "screen/cp437.h"
#include "screen/frame.h"
#include "screen/pc_colors.h"

namespace {

VtColor colorOf(const VTermColor& c, bool background) {
    VtColor out;
    // The default mark is asked for first, because libvterm sets it beside the colour's own kind:
    // a default colour would otherwise pass as an indexed or RGB one.
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return out;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
        out.kind = VtColor::indexed;
        out.index = c.indexed.idx;
    } else {
        out.kind = VtColor::rgb;
        out.value = (unsigned(c.rgb.red) << 16) | (unsigned(c.rgb.green) << 8) | c.rgb.blue;
    }
    return out;
}

}  // namespace

struct VtCallbacks {
    static int settermprop(VTermProp prop, VTermValue* val, void* user) {
        auto* self = static_cast<VtScreen*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean != 0;
        return 1;
    }
    static int pushline(int, const VTermScreenCell*, void* user) {
        ++static_cast<VtScreen*>(user)->scrolled_;
        return 1;
    }
    static int bell(void* user) {
        ++static_cast<VtScreen*>(user)->bells_;
        return 1;
    }
    static const VTermScreenCallbacks table;
};

// The entries are matched by position to the fields of libvterm's struct, so settermprop, bell and
// pushline must keep their places; a null entry means that event is not reported.
const VTermScreenCallbacks VtCallbacks::table = {
    nullptr, nullptr, nullptr, &VtCallbacks::settermprop, &VtCallbacks::bell, nullptr, &VtCallbacks::pushline,
    nullptr,
};

// libvterm keeps the this pointer for its callbacks, so the object has to stay where it was built.
// The callbacks are set before the reset, so that what the reset reports already arrives here.
VtScreen::VtScreen(int rows, int cols) : vt_(vterm_new(rows, cols)), rows_(rows), cols_(cols) {
    vterm_set_utf8(vt_, 1);
    VTermScreen* screen = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen, &VtCallbacks::table, this);
    vterm_screen_enable_altscreen(screen, 1);  // as xterm: ?1049 keeps the screen under it
    vterm_screen_reset(screen, 1);
}

VtScreen::~VtScreen() {
    vterm_free(vt_);
}

// The palette as OSC 4 (n;rgb:RR/GG/BB, two or four hex digits a channel)
// and OSC 104 set it; libvterm keeps no palette of its own for them.
void VtScreen::notePalette(std::string_view bytes) {
    std::string text = osc_ + std::string(bytes);
    osc_.clear();
    for (size_t at = text.find("\x1b]"); at != std::string::npos; at = text.find("\x1b]", at + 1)) {
        size_t end = text.find_first_of("\a\x1b", at + 2);
        if (end == std::string::npos) {
            osc_ = text.substr(at);  // ends in the next write
            return;
        }
        const std::string body = text.substr(at + 2, end - at - 2);
        if (body.rfind("104", 0) == 0) {
            for (long& entry : palette_) entry = -1;
        } else if (body.rfind("4;", 0) == 0) {
            size_t p = 2;
            while (p < body.size()) {
                const int n = std::atoi(body.c_str() + p);
                const size_t colour = body.find(";rgb:", p);
                if (colour == std::string::npos) break;
                unsigned channel[3] = {};
                size_t q = colour + 5;
                for (unsigned& c : channel) {
                    const size_t stop = std::min(body.find_first_of("/;", q), body.size());
                    const std::string hex = body.substr(q, stop - q);
                    c = static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16));
                    if (hex.size() == 4) c >>= 8;
                    q = stop + 1;
                }
                if (n >= 0 && n < 16) palette_[n] = static_cast<long>(channel[0] << 16 | channel[1] << 8 | channel[2]);
                p = q;
            }
        }
        at = end;
    }
}

void VtScreen::write(std::string_view bytes) {
    notePalette(bytes);
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(vterm_obtain_screen(vt_));
}

void VtScreen::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
}

VtCell VtScreen::cell(int row, int col) const {
    VTermScreenCell c{};
    VtCell out;
    // A position outside the screen gives the default cell, a plain space in standard colours.
    // That can happen when a frame is compared with an emulator smaller than 80x25.
    if (!vterm_screen_get_cell(vterm_obtain_screen(vt_), VTermPos{row, col}, &c)) return out;
    out.ch = c.chars[0] ? c.chars[0] : U' ';
    out.fg = colorOf(c.fg, false);
    out.bg = colorOf(c.bg, true);
    out.blink = c.attrs.blink;
    out.bold = c.attrs.bold;
    out.reverse = c.attrs.reverse;
    out.underline = c.attrs.underline != 0;
    return out;
}

std::string VtScreen::rowText(int row) const {
    std::string s;
    for (int c = 0; c < cols_; ++c) s += utf8Of(cell(row, c).ch);
    // Trimming the encoded bytes is sound, since no byte of a multi-byte UTF-8 character equals a
    // space. A row of blanks gives an empty string.
    const size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

int VtScreen::cursorRow() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row;
}

int VtScreen::cursorCol() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col;
}

// Picks one to four bytes by the size of the code point and puts six bits in each byte after the
// first. U+2588 takes the three-byte branch: E2, then 96, then 88.
std::string utf8Of(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

namespace {

// The PC colour numbers as the terminal's sixteen colours: blue is ANSI 4, red 1, ...
int ansiIndexOf(int pc) {
    // The low three bits go through the table and bit 3 adds 8 for the bright half. PC colour 9,
    // bright blue, has low bits 1, which map to 4, so the result is 12.
    return ANSI_OF_PC[pc & 7] + ((pc & 8) ? 8 : 0);
}

// Whether the terminal shows the PC colour pc as the style asks: the PC's
// own wherever a palette entry was set to it or a 256-colour or 24-bit code
// gives it exactly, else the sixteen colours' entry (basic16) or the
// 256-colour palette's nearest (indexed256).
bool showsColor(const VtScreen& vt, const VtColor& got, int pc, ColorStyle colors) {
    if (got.kind == VtColor::indexed && got.index < 16 && vt.paletteEntry(got.index) >= 0)
        return vt.paletteEntry(got.index) == static_cast<long>(PC_PALETTE[pc]);
    if (got.kind == VtColor::indexed && got.index >= 16 && rgbOf256(got.index) == PC_PALETTE[pc]) return true;
    if (got.kind == VtColor::rgb && colors == ColorStyle::direct24) return got.value == PC_PALETTE[pc];
    if (colors == ColorStyle::indexed256) return got.kind == VtColor::indexed && got.index == PC_NEAREST_256[pc];
    return colors == ColorStyle::basic16 && got.kind == VtColor::indexed && got.index == ansiIndexOf(pc);
}

// The result must have the same kind as well as the same number as what colorOf reads, because
// VtColor's comparison covers all its fields. The unused field therefore stays 0 here as it does
// there.
VtColor expectedColor(int pc, ColorStyle colors) {
    VtColor c;
    if (colors == ColorStyle::indexed256) {
        c.kind = VtColor::indexed;
        c.index = PC_NEAREST_256[pc];
    } else if (colors == ColorStyle::direct24) {
        c.kind = VtColor::rgb;
        c.value = PC_PALETTE[pc];
    } else {
        c.kind = VtColor::indexed;
        c.index = ansiIndexOf(pc);
    }
    return c;
}

std::string describe(const VtColor& c) {
    char s[32];
    if (c.kind == VtColor::standard) return "default";
    if (c.kind == VtColor::indexed)
        std::snprintf(s, sizeof s, "%d", c.index);
    else
        std::snprintf(s, sizeof s, "#%06X", c.value);
    return s;
}

}  // namespace

std::string frameMismatches(const VtScreen& vt, const Frame& f, bool direct24, int maxReports) {
    return frameMismatches(vt, f, direct24 ? ColorStyle::direct24 : ColorStyle::basic16, cp437ToUnicode,
                           maxReports);
}

std::string frameMismatches(const VtScreen& vt, const Frame& f, ColorStyle colors, GlyphView glyphOf,
                            int maxReports) {
    std::string out;
    int reported = 0;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        for (int c = 0; c < SCREEN_COLS; ++c) {
            const Cell& want = f.at(r, c);
            const VtCell got = vt.cell(r, c);
            const VtColor fg = expectedColor(want.attr & 0x0F, colors);
            const VtColor bg = expectedColor((want.attr >> 4) & 0x07, colors);
            const char32_t glyph = glyphOf(want.ch);
            // A blank's foreground is not seen (an erase leaves the terminal's own there).
            const bool blank = glyph == U' ' || glyph == U'\u00A0' || glyph == 0;
            if (got.ch == glyph && (blank || showsColor(vt, got.fg, want.attr & 0x0F, colors)) &&
                showsColor(vt, got.bg, (want.attr >> 4) & 0x07, colors) && got.blink == ((want.attr & 0x80) != 0) &&
                !got.bold && !got.reverse && !got.underline)
                continue;
            if (reported++ >= maxReports) continue;
            char line[200];
            std::snprintf(line, sizeof line,
                          "row %d col %d: want byte %02X attr %02X (%s on %s), shows '%s' %s on %s%s%s\n",
                          r + 1, c + 1, want.ch, want.attr, describe(fg).c_str(), describe(bg).c_str(),
                          utf8Of(got.ch).c_str(), describe(got.fg).c_str(), describe(got.bg).c_str(),
                          got.blink ? " blink" : "", got.bold ? " bold" : "");
            out += line;
        }
    }
    if (reported > maxReports) out += std::to_string(reported - maxReports) + " more cells differ\n";
    if (vt.cursorRow() != f.cursorRow || vt.cursorCol() != f.cursorCol)
        out += "cursor at " + std::to_string(vt.cursorRow() + 1) + "," + std::to_string(vt.cursorCol() + 1) +
               ", want " + std::to_string(f.cursorRow + 1) + "," + std::to_string(f.cursorCol + 1) + "\n";
    if (!vt.cursorVisible()) out += "cursor hidden\n";
    return out;
}
