// web_glyphs: the VGA glyphs the previews draw, for the browser page's font
// (tools/web_font.py makes it of them), so both draw the same pixels.
//
//   web_glyphs OUT.txt
//     A line for each of the 256 bytes: the code point the painter sends for
//     it, in hex, then its sixteen pixel rows, top first, in hex (the high
//     bit is the left pixel). Fails when a console font lacks a glyph.
#include <cstdio>

#include "screen/cp437.h"
#include "tools/vga_font.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: web_glyphs OUT.txt\n");
        return 2;
    }
    const VgaFont& font = vgaFont();
    if (font.missing > 0) {
        std::fprintf(stderr,
                     "web_glyphs: %d glyphs are missing from the console fonts (install console-setup-linux)\n",
                     font.missing);
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    for (int byte = 0; byte < 256; ++byte) {
        std::fprintf(out, "%04X", static_cast<unsigned>(cp437ToUnicode(static_cast<uint8_t>(byte))));
        for (uint8_t row : font.glyphs[byte]) std::fprintf(out, " %02X", row);
        std::fprintf(out, "\n");
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
