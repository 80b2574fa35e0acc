#include "screen/sequences.h"

#include "screen/pc_colors.h"

namespace {

void appendColor(Out& out, int color, bool background, ColorStyle style) {
    if (style == ColorStyle::direct24) {
        const uint32_t rgb = PC_PALETTE[color];
        out.put(background ? "48;2;" : "38;2;");
        appendNumber(out, static_cast<int>(rgb >> 16));
        out.put(';');
        appendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
        out.put(';');
        appendNumber(out, static_cast<int>(rgb & 0xFF));
        return;
    }
    if (style == ColorStyle::indexed256) {
        out.put(background ? "48;5;" : "38;5;");
        appendNumber(out, PC_NEAREST_256[color]);
        return;
    }
    int code = ANSI_OF_PC[color & 7];
    if (background)
        code += 40;
    else
        code += (color & 8) ? 90 : 30;
    appendNumber(out, code);
}

}  // namespace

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

void appendStreamSgr(Out& out, uint8_t attr) {
    out.put("\x1b[0");
    if (attr & 0x08) out.put(";1");
    if (attr & 0x80) out.put(";5");
    out.put(";3");
    out.put(static_cast<char>('0' + ANSI_OF_PC[attr & 0x07]));
    out.put(";4");
    out.put(static_cast<char>('0' + ANSI_OF_PC[(attr >> 4) & 0x07]));
    out.put('m');
}
