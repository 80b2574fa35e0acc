/*
 * Turns PC colour attributes into escape sequences. The SGR parameters of each colour in each
 * style are worked out at compile time into CODES, so appendSgr only picks entries and joins those
 * that changed. appendStreamSgr instead spells out the whole attribute on each call, and
 * pcPaletteSequence builds the text that redefines a terminal's sixteen colours. PC and ANSI
 * number the colours differently, so the lookup tables convert wherever a number goes out.
 */
#include "screen/sequences.h"

#include "screen/pc_colors.h"

namespace {

// One colour's SGR parameters as text ("34", "38;5;130", "48;2;170;85;0").
struct ColorCode {
    // Filled to the last byte by the longest code, such as "48;2;170;170;170", so there is no
    // terminating zero and length must go with it.
    char text[16];
    uint8_t length;
};

constexpr void appendDigits(ColorCode& code, int n) {
    char digits[4] = {};
    int k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (k > 0) code.text[code.length++] = digits[--k];
}

constexpr void appendText(ColorCode& code, const char* text) {
    while (*text) code.text[code.length++] = *text++;
}

constexpr ColorCode codeFor(int color, bool background, ColorStyle style) {
    ColorCode code{};
    // An exact match lets direct24 use the shorter indexed form without changing the colour shown.
    const bool exactIn256 = rgbOf256(PC_NEAREST_256[color]) == PC_PALETTE[color];
    if (style == ColorStyle::indexed256 || (style == ColorStyle::direct24 && exactIn256)) {
        appendText(code, background ? "48;5;" : "38;5;");
        appendDigits(code, PC_NEAREST_256[color]);
    } else if (style == ColorStyle::direct24) {
        const uint32_t rgb = PC_PALETTE[color];
        appendText(code, background ? "48;2;" : "38;2;");
        appendDigits(code, static_cast<int>(rgb >> 16));
        appendText(code, ";");
        appendDigits(code, static_cast<int>((rgb >> 8) & 0xFF));
        appendText(code, ";");
        appendDigits(code, static_cast<int>(rgb & 0xFF));
    } else {
        const int ansi = ANSI_OF_PC[color & 7];
        // Foreground 12 is 8 + 4, so it becomes 90 + ANSI_OF_PC[4]; backgrounds have no bright
        // form here.
        appendDigits(code, background ? 40 + ansi : ((color & 8) ? 90 : 30) + ansi);
    }
    return code;
}

// Every colour's codes in one style: the shortest that shows it as exactly
// as the style can (black and white are in the 256-colour cube as they are).
struct StyleCodes {
    ColorCode fg[16], bg[8];
};

constexpr StyleCodes codesOf(ColorStyle style) {
    StyleCodes codes{};
    for (int c = 0; c < 16; ++c) codes.fg[c] = codeFor(c, false, style);
    for (int c = 0; c < 8; ++c) codes.bg[c] = codeFor(c, true, style);
    return codes;
}

constexpr StyleCodes CODES[] = {codesOf(ColorStyle::basic16), codesOf(ColorStyle::indexed256),
                                codesOf(ColorStyle::direct24)};
// CODES is indexed by the enum's value, so its entries must stay in the enumerators' order.
static_assert(static_cast<int>(ColorStyle::basic16) == 0 && static_cast<int>(ColorStyle::direct24) == 2);

inline void put(Out& out, const ColorCode& code) {
    out.put(code.text, code.length);
}

void appendHex(std::string& out, unsigned value, int digits) {
    constexpr char HEX[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += HEX[(value >> shift) & 0xF];
}

}  // namespace

// Needs a real change between from and to: with none, the result is ESC [ m, which terminals take
// as a reset.
void appendSgr(Out& out, int from, uint8_t to, ColorStyle style, SixteenColors sixteen) {
    const StyleCodes& codes = CODES[static_cast<int>(style)];
    const StyleCodes& own = CODES[0];
    const int fg = to & 0x0F, bg = (to >> 4) & 0x07;
    const bool blink = (to & 0x80) != 0;
    out.put("\x1b[");
    bool first = true;
    auto sep = [&] {
        if (!first) out.put(';');
        first = false;
    };
    // With the old state unknown, the reset clears it and both colours follow: to = 0x07 in
    // basic16 gives ESC [0;37;40m.
    if (from < 0) {
        out.put('0');
        first = false;
    }
    if (from < 0 || (from & 0x0F) != fg) {
        sep();
        put(out, (sixteen >> fg) & 1 ? own.fg[fg] : codes.fg[fg]);
    }
    if (from < 0 || ((from >> 4) & 0x07) != bg) {
        sep();
        put(out, (sixteen >> bg) & 1 ? own.bg[bg] : codes.bg[bg]);
    }
    // After the reset blink is already off, so only turning it on needs a code.
    if (from < 0 ? blink : ((from & 0x80) != 0) != blink) {
        sep();
        out.put(blink ? "5" : "25");
    }
    out.put('m');
}

// The leading 0 drops any earlier bold or blink, so these are only ever switched on: 0x1E gives
// ESC [0;1;33;44m.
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

std::string pcPaletteSequence(PaletteForm form) {
    std::string out;
    if (form == PaletteForm::none) return out;
    for (int ansi = 0; ansi < 16; ++ansi) {
        // Only the low three bits are renumbered; the bright bit is 8 in both orders.
        const uint32_t rgb = PC_PALETTE[PC_OF_ANSI[ansi & 7] | (ansi & 8)];
        const unsigned channels[3] = {rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF};
        if (form == PaletteForm::linuxConsole) {
            // This form has a fixed seven hex digits and takes no terminator, unlike the OSC 4
            // forms below.
            out += "\x1b]P";
            appendHex(out, static_cast<unsigned>(ansi), 1);
            for (unsigned c : channels) appendHex(out, c, 2);
            continue;
        }
        out += "\x1b]4;" + std::to_string(ansi) + ";rgb:";
        for (int i = 0; i < 3; ++i) {
            if (i > 0) out += '/';
            if (form == PaletteForm::osc4Wide)
                appendHex(out, channels[i] * 0x101, 4);  // 0xAA as 0xAAAA: the same colour
            else
                appendHex(out, channels[i], 2);
        }
        out += "\x1b\\";
    }
    return out;
}
