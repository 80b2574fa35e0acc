/*
 * Turns a text frame into an RGB image in memory, looking up each cell's glyph and colours, then
 * streams that image to disk through libpng. Drawing comes first, so the file is opened only once
 * the pixels are complete.
 */
#include "tools/png_render.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "screen/pc_colors.h"
#include "tools/vga_font.h"

std::string renderPng(const Frame& frame, const std::string& path) {
    const auto& font = vgaFont().glyphs;
    const int width = SCREEN_COLS * VGA_CELL_W, height = SCREEN_ROWS * VGA_CELL_H;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < SCREEN_ROWS; ++row)
        for (int col = 0; col < SCREEN_COLS; ++col) {
            const Cell& cell = frame.at(row, col);
            // The low four bits choose the text colour and the next three the background, so 0x1E
            // gives colour 14 on colour 1. The top bit is dropped.
            uint32_t fg = PC_PALETTE[cell.attr & 0x0F], bg = PC_PALETTE[(cell.attr >> 4) & 0x07];
            const VgaGlyph& g = font[cell.ch];
            for (int y = 0; y < VGA_CELL_H; ++y)
                for (int x = 0; x < VGA_CELL_W; ++x) {
                    uint32_t rgb = (g[y] & (0x80 >> x)) ? fg : bg;
                    // With 640 pixels a row, row 1, col 2, y 3, x 4 gives (19 * 640 + 20) * 3 =
                    // 36540.
                    size_t at = (static_cast<size_t>(row * VGA_CELL_H + y) * width + col * VGA_CELL_W + x) * 3;
                    pixels[at] = rgb >> 16;
                    pixels[at + 1] = (rgb >> 8) & 0xFF;
                    pixels[at + 2] = rgb & 0xFF;
                }
        }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return path + ": can't be written";
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so this must precede the writing calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return path + ": writing the PNG failed";
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &pixels[static_cast<size_t>(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only now.
    if (std::fclose(out) != 0) return path + ": writing the PNG failed";
    return "";
}
