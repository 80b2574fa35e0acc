// Every picture of the issue goes out as a .ans and is drawn by ansilove, a
// renderer nobody here wrote; its picture is compared cell by cell with the
// reader's own screen model and with the preview's PNG. A .ans drawn by hand
// goes in through the compiler and comes out the same.
//
// What is compared: each cell's glyph pixels, each pixel in the cell's
// foreground or background colour. The two renderers draw some glyphs from
// different fonts (the preview takes Debian's console fonts and draws the
// blocks and shades itself), so each picture is held to its own renderer's
// font, learnt from a sheet of every glyph: right glyph, right colours, right
// cell. Where the fonts agree the two pictures are then equal pixel for pixel.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "screen/screen_model.h"
#include "tests/support/scratch_files.h"
#include "tests/support/screen_frame.h"
#include "tools/ans_export.h"
#include "tools/ans_import.h"
#include "tools/art_pack.h"
#include "tools/content_source.h"
#include "tools/png_render.h"

namespace fs = std::filesystem;

namespace {

constexpr int CELL_W = 8, CELL_H = 16;

// The VGA palette, in the PC's colour order, as both renderers draw it.
constexpr uint32_t VGA[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
    }
};

Image readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Image img;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return img;
    png.format = PNG_FORMAT_RGB;
    img.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) return img;
    img.width = static_cast<int>(png.width);
    img.height = static_cast<int>(png.height);
    return img;
}

using Glyph = std::array<uint8_t, CELL_H>;  // a pixel row a byte, high bit left
using Font = std::array<Glyph, 256>;

Glyph glyphAt(const Image& img, int row, int col, uint32_t background) {
    Glyph g{};
    for (int y = 0; y < CELL_H; ++y)
        for (int x = 0; x < CELL_W; ++x)
            if (img.at(col * CELL_W + x, row * CELL_H + y) != background) g[y] |= 0x80 >> x;
    return g;
}

// ansilove's picture of a .ans: 8-pixel cells, as the SAUCE record asks.
Image ansilove(const ScratchDir& s, const std::string& name, const std::string& file) {
    std::string in = s.write(name, file), out = s.file(name + ".png");
    std::string command = std::string(QW_ANSILOVE) + " -q -o '" + out + "' '" + in + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readPng(out);
}

// Every byte a Screen can show, one a cell in bright white on black.
std::vector<int> sheetBytes() {
    std::vector<int> bytes;
    for (int b = 1; b < 256; ++b)
        if (b != 0x07 && b != 0x08 && b != 0x09 && b != '\n' && b != '\r' && b != 0x1A && b != 0x1B)
            bytes.push_back(b);
    return bytes;
}

const Font& ansiloveFont() {
    static Font font = [] {
        ScratchDir s;
        std::string sheet = "\x1b[2J\x1b[1;37m";
        for (int b : sheetBytes()) sheet.push_back(static_cast<char>(b));
        Image img = ansilove(s, "sheet.ans", sheet);
        Font f{};
        int i = 0;
        for (int b : sheetBytes()) {
            f[b] = glyphAt(img, i / SCREEN_COLS, i % SCREEN_COLS, 0);
            ++i;
        }
        f[' '] = Glyph{};
        return f;
    }();
    return font;
}

const Font& previewFont() {
    static Font font = [] {
        ScratchDir s;
        Frame sheet;
        for (int b = 0; b < 256; ++b) sheet.cells[b] = Cell{static_cast<uint8_t>(b), 0x0F};
        std::string path = s.file("sheet.png");
        EXPECT_EQ(renderPng(sheet, path), "");
        Image img = readPng(path);
        Font f{};
        for (int b = 0; b < 256; ++b) f[b] = glyphAt(img, b / SCREEN_COLS, b % SCREEN_COLS, 0);
        return f;
    }();
    return font;
}

// Holds every cell of the image's rows to the frame: its glyph in the font,
// in the cell's colours. Names the first few cells that differ.
void expectCells(const std::string& what, const Image& img, const Frame& frame, int rows, const Font& font,
                 bool lastCellUnwritten) {
    ASSERT_EQ(img.width, SCREEN_COLS * CELL_W) << what;
    ASSERT_EQ(img.height, rows * CELL_H) << what;
    int faults = 0;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < SCREEN_COLS; ++col) {
            Cell cell = frame.at(row, col);
            // No Screen writes the screen's last cell; viewers that ignore the
            // clear's colour show it black.
            if (lastCellUnwritten && row == SCREEN_ROWS - 1 && col == SCREEN_COLS - 1) cell = Cell{};
            uint32_t fg = VGA[cell.attr & 0x0F], bg = VGA[(cell.attr >> 4) & 0x07];
            bool same = true;
            for (int y = 0; y < CELL_H && same; ++y)
                for (int x = 0; x < CELL_W && same; ++x)
                    same = img.at(col * CELL_W + x, row * CELL_H + y) ==
                           ((font[cell.ch][y] & (0x80 >> x)) ? fg : bg);
            if (!same && ++faults <= 5)
                ADD_FAILURE() << what << ": row " << row + 1 << ", column " << col + 1 << ": glyph 0x"
                              << std::hex << int(cell.ch) << " in attribute 0x" << int(cell.attr)
                              << " is drawn otherwise";
        }
}

std::vector<Unit> issueUnits() {
    std::vector<std::string> dirs;
    for (const auto& entry : fs::directory_iterator(std::string(QW_SOURCE_DIR) + "/issue"))
        if (fs::exists(entry.path() / "unit.txt")) dirs.push_back(entry.path().string());
    std::sort(dirs.begin(), dirs.end());
    std::vector<Unit> units;
    Problems problems;
    for (const std::string& dir : dirs) units.push_back(readUnit(dir, problems));
    EXPECT_TRUE(problems.empty()) << problems.messages.front();
    return units;
}

TEST(Ansilove, DrawsEveryExportedPictureAsTheReaderAndThePreviewDo) {
    ScratchDir s;
    std::vector<Unit> units = issueUnits();
    std::vector<PackEntry> pictures = packEntries(units);
    ASSERT_GE(pictures.size(), 30u);
    for (const PackEntry& p : pictures) {
        std::string file, error;
        ASSERT_TRUE(exportScreen(*p.page, file, error)) << p.source << ": " << error;
        Frame shown = screenFrame(*p.page);
        int rows = static_cast<int>(readSauce(file)->lines);
        // Below the rows drawn, the screen is as it was cleared.
        for (int row = rows; row < SCREEN_ROWS; ++row)
            for (int col = 0; col < SCREEN_COLS; ++col)
                ASSERT_TRUE(shown.at(row, col) == shown.at(SCREEN_ROWS - 1, SCREEN_COLS - 1)) << p.source;

        expectCells(p.source + " (ansilove)", ansilove(s, p.name, file), shown, rows, ansiloveFont(), true);
        std::string preview = s.file(p.name + ".preview.png");
        ASSERT_EQ(renderPng(shown, preview), "");
        expectCells(p.source + " (preview)", readPng(preview), shown, SCREEN_ROWS, previewFont(), false);
    }
}

// Holding a cell to its glyph in a font means something only where the font
// tells glyphs apart: each font draws every glyph but the blanks differently.
TEST(Ansilove, EachFontTellsTheGlyphsApart) {
    for (const Font* font : {&ansiloveFont(), &previewFont()}) {
        std::map<Glyph, int> seen;
        for (int b : sheetBytes()) {
            if (b == ' ' || b == 0xFF) continue;
            auto [it, fresh] = seen.emplace((*font)[b], b);
            EXPECT_TRUE(fresh) << std::hex << "glyphs 0x" << it->second << " and 0x" << b
                               << " look alike in the " << (font == &previewFont() ? "preview" : "ansilove")
                               << " font";
        }
    }
    int alike = 0;
    for (int b : sheetBytes()) alike += ansiloveFont()[b] == previewFont()[b];
    std::printf("the two fonts draw %d of %zu glyphs alike\n", alike, sheetBytes().size());
}

// Any Screen of the issue, text page or picture, goes out and comes back in as
// the same screen, the same cursor and the same colours.
TEST(Ansilove, EveryScreenOfTheIssueComesBackFromItsAnsUnchanged) {
    ScratchDir s;
    int screens = 0;
    for (const Unit& unit : issueUnits())
        for (const Declaration& d : unit.declarations) {
            if (d.kind == DeclKind::popup || d.kind == DeclKind::text) continue;
            for (const SourcePage& page : d.pages) {
                std::string file, error;
                ASSERT_TRUE(exportScreen(page, file, error))
                    << page.file << " " << page.number << ": " << error;
                Problems problems;
                SourcePage back = readArtFile(s.write("back.ans", file), problems);
                checkScreen(back, nullptr, problems);
                EXPECT_TRUE(problems.empty())
                    << page.file << " " << page.number << ": " << problems.messages.front();
                ScreenModel was = modelOf(page.bytes), is = modelOf(back.bytes);
                EXPECT_TRUE(was.frame() == is.frame()) << page.file << " page " << page.number;
                EXPECT_EQ(was.streamAttr(), is.streamAttr()) << page.file << " page " << page.number;
                ++screens;
            }
        }
    EXPECT_GE(screens, 200);
}

std::string fixture() {
    return readFile(std::string(QW_SOURCE_DIR) + "/tests/art/holly.ans");
}

TEST(Ansilove, AnArtistsFileGoesInThroughTheCompilerAndComesOutTheSame) {
    ScratchDir s;
    const std::string original = fixture();
    fs::create_directory(s.file("unit"));
    s.write("unit/unit.txt", "screen hollyScreen holly.ans\n");
    s.write("unit/holly.ans", original);
    Problems problems;
    Unit unit = readUnit(s.file("unit"), problems);
    checkUnit(unit, "", problems);
    ASSERT_TRUE(problems.empty()) << problems.messages.front();
    ASSERT_EQ(problems.warnings.size(), 1u);
    EXPECT_NE(problems.warnings[0].find("iCE colours"), std::string::npos);
    const SourcePage& page = unit.declarations.at(0).pages.at(0);
    EXPECT_EQ(page.bytes, original.substr(0, original.find('\x1a')));

    // Its page-file form holds the same bytes.
    auto pages = readPageFile(s.write("holly.qw", artToSource(page)), problems);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].bytes, page.bytes);

    // Out again, with its own credits, it draws as the artist's file does.
    std::string file, error;
    ASSERT_TRUE(exportScreen(page, file, error)) << error;
    auto sauce = readSauce(file);
    ASSERT_TRUE(sauce);
    EXPECT_EQ(sauce->title, "Holly and Ivy");
    EXPECT_EQ(sauce->author, "Tansy");
    EXPECT_EQ(sauce->date, "19941215");
    Image drawn = ansilove(s, "drawn.ans", original), exported = ansilove(s, "exported.ans", file);
    ASSERT_GT(drawn.height, 0);
    EXPECT_EQ(drawn.width, exported.width);
    EXPECT_EQ(drawn.height, exported.height);
    EXPECT_TRUE(drawn.rgb == exported.rgb);
    expectCells("holly.ans", drawn, screenFrame(page), drawn.height / CELL_H, ansiloveFont(), true);
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_TRUE(p && pclose(p) == 0) << command;
    return out;
}

// The command lines reach the same work: qwpreview --ans, issuec --from-ans and --pack.
TEST(Ansilove, TheToolsWriteTheSameFiles) {
    ScratchDir s;
    const std::string cabin = std::string(QW_SOURCE_DIR) + "/issue/gallery/cabin.qw";
    run(std::string(QW_QWPREVIEW) + " --ans '" + s.file("cabin.ans") + "' '" + cabin + "'");
    Problems problems;
    std::string file, error;
    ASSERT_TRUE(exportScreen(readPageFile(cabin, problems).at(0), file, error)) << error;
    EXPECT_EQ(s.read("cabin.ans"), file);
    EXPECT_EQ(readSauce(file)->author, "Frostbyte");

    std::string holly = std::string(QW_SOURCE_DIR) + "/tests/art/holly.ans";
    EXPECT_EQ(run(std::string(QW_ISSUEC) + " --from-ans '" + holly + "' 2>/dev/null"),
              artToSource(readArtFile(holly, problems)));

    run(std::string(QW_ISSUEC) + " --pack '" + s.file("pack") + "' '" + QW_SOURCE_DIR +
        "/issue/gallery' >/dev/null");
    EXPECT_EQ(s.read("pack/gallery-cabin.ans"), file);
    EXPECT_TRUE(fileExists(s.file("pack/FILE_ID.DIZ")));
    EXPECT_TRUE(fileExists(s.file("pack/INDEX.TXT")));
}

}  // namespace
