// web_theme: the browser page's terminal theme, made from the PC palette, and
// the code page's upper half, so the page has no copy of its own
// (screen/pc_colors.h and screen/cp437.h are the homes).
//
//   web_theme OUT.js
//     An ES module: export const PC_THEME, an xterm.js theme object,
//     PC_PALETTE, the sixteen colours in the PC's order as 0xRRGGBB, and
//     CP437_HIGH, the characters of the bytes 0x80-0xFF in order (the page
//     sends a typed character as its byte).
#include <cstdio>

#include "screen/cp437.h"
#include "screen/pc_colors.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_theme OUT.js\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    // xterm.js names the eight colours in the ANSI order, then their bright forms.
    static const char* const NAMES[8] = {"black", "red",     "green", "yellow",
                                         "blue",  "magenta", "cyan",  "white"};
    std::fprintf(
        out, "// Made by tools/web_theme from screen/pc_colors.h and screen/cp437.h; not edited by hand.\n");
    std::fprintf(out, "export const PC_PALETTE = [");
    for (int i = 0; i < 16; ++i) std::fprintf(out, "%s0x%06X", i ? ", " : "", PC_PALETTE[i]);
    std::fprintf(out, "];\n\nexport const PC_THEME = {\n");
    std::fprintf(out, "  foreground: '#%06X',\n  background: '#%06X',\n", PC_PALETTE[PC_LIGHT_GREY],
                 PC_PALETTE[PC_BLACK]);
    std::fprintf(out, "  cursor: '#%06X',\n  cursorAccent: '#%06X',\n", PC_PALETTE[PC_LIGHT_GREY],
                 PC_PALETTE[PC_BLACK]);
    for (int bright = 0; bright < 2; ++bright) {
        for (int ansi = 0; ansi < 8; ++ansi) {
            char name[32];
            std::snprintf(name, sizeof name, bright ? "bright%c%s" : "%c%s",
                          bright ? NAMES[ansi][0] - 'a' + 'A' : NAMES[ansi][0], NAMES[ansi] + 1);
            std::fprintf(out, "  %s: '#%06X',\n", name, PC_PALETTE[ANSI_OF_PC[ansi] + 8 * bright]);
        }
    }
    std::fprintf(out, "};\n\nexport const CP437_HIGH = '");
    for (int byte = 0x80; byte < 0x100; ++byte)
        std::fprintf(out, "\\u%04X", static_cast<unsigned>(cp437ToUnicode(static_cast<uint8_t>(byte))));
    std::fprintf(out, "';\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
