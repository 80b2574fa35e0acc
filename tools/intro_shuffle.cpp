#include "tools/intro_shuffle.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "screen/pc_colors.h"

namespace {

constexpr size_t LINE_MIN = 247, LINE_MAX = 256;

struct PictureCell {
    int row, col;  // 1-based
    char glyph;
    int color;  // PC colour number
};

std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A small generator of our own so the order is the same on every machine.
struct Shuffler {
    uint64_t state = 0x5157'1994'1224'01BEULL;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 16);
    }
};

bool neighbours(const PictureCell& a, const PictureCell& b) {
    return std::abs(a.row - b.row) + std::abs(a.col - b.col) == 1;
}

// Shuffles the cells so that no two successive cells touch, then lets exactly one
// cell follow its left neighbour directly.
void scatter(std::vector<PictureCell>& cells) {
    Shuffler rng;
    for (size_t i = cells.size(); i > 1; --i) std::swap(cells[i - 1], cells[rng.next() % i]);
    for (size_t i = 0; i + 1 < cells.size(); ++i) {
        if (!neighbours(cells[i], cells[i + 1])) continue;
        for (size_t j = i + 2; j < cells.size(); ++j)
            if (!neighbours(cells[i], cells[j]) &&
                (j + 1 >= cells.size() || !neighbours(cells[i + 1], cells[j + 1]))) {
                std::swap(cells[i + 1], cells[j]);
                break;
            }
    }
    for (size_t i = 0; i + 2 < cells.size(); ++i) {
        for (size_t j = i + 2; j < cells.size(); ++j) {
            if (cells[j].row == cells[i].row && cells[j].col == cells[i].col + 1) {
                PictureCell moved = cells[j];
                cells.erase(cells.begin() + static_cast<long>(j));
                cells.insert(cells.begin() + static_cast<long>(i) + 1, moved);
                return;
            }
        }
    }
}

// The shortest colour change on black: the bright bit is switched only when it
// changes (a reset clears it), the foreground always named.
std::string colorSequence(int previous, int color) {
    const bool wasBright = previous >= 8, bright = color >= 8;
    std::string s = "\x1b[";
    if (bright != wasBright) s += bright ? "1;" : "0;";
    return s + "3" + std::to_string(ANSI_OF_PC[color & 7]) + "m";
}

// The shortest way from the cursor to a cell: none, one relative move, or absolute.
std::string moveTo(int curRow, int curCol, const PictureCell& cell, bool& absolute) {
    absolute = false;
    auto rel = [](int n, char dir) { return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + dir; };
    if (cell.row == curRow && cell.col == curCol) return "";
    if (cell.row == curRow)
        return cell.col > curCol ? rel(cell.col - curCol, 'C') : rel(curCol - cell.col, 'D');
    if (cell.col == curCol)
        return cell.row > curRow ? rel(cell.row - curRow, 'B') : rel(curRow - cell.row, 'A');
    absolute = true;
    return "\x1b[" + std::to_string(cell.row) + ";" + std::to_string(cell.col) + "H";
}

}  // namespace

SourcePage scatterPictureFile(const std::string& path, Problems& problems) {
    SourcePage result;
    result.file = path;
    result.number = 1;
    result.firstLine = 1;
    std::vector<SourcePage> blocks = readPageFile(path, problems);
    if (blocks.size() != 2) {
        problems.add(path, "a picture source is a glyph block and a colour block");
        return result;
    }
    auto glyphs = splitLines(blocks[0].bytes);
    auto colors = splitLines(blocks[1].bytes);
    if (glyphs.size() > 25 || colors.size() > 25) problems.add(path, "a picture is at most 25 rows");
    std::vector<PictureCell> cells;
    for (size_t r = 0; r < glyphs.size() && r < 25; ++r) {
        if (glyphs[r].size() > 80)
            problems.add(path + ":" + std::to_string(blocks[0].firstLine + r), "over 80 columns");
        for (size_t c = 0; c < glyphs[r].size() && c < 80; ++c) {
            if (glyphs[r][c] == ' ') continue;
            char digit = r < colors.size() && c < colors[r].size() ? colors[r][c] : ' ';
            int color = digit >= '0' && digit <= '9'   ? digit - '0'
                        : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                                                       : -1;
            if (color < 0) {
                problems.add(path + ":" + std::to_string(blocks[1].firstLine + r),
                             "column " + std::to_string(c + 1) + " has a glyph but no colour digit");
                continue;
            }
            if (r == 24 && c == 79) problems.add(path, "the bottom-right cell would scroll");
            cells.push_back({static_cast<int>(r) + 1, static_cast<int>(c) + 1, glyphs[r][c], color});
        }
    }
    if (cells.empty()) return result;
    scatter(cells);

    std::string out = "\x1b[2J\x1b[0;40m\x1b[2J";
    // Line ends go only where they displace nothing: before an absolute move,
    // or inside a save/restore pair; one comes every LINE_MIN to LINE_MAX bytes.
    size_t sinceLf = out.size();
    auto put = [&](const std::string& piece, bool absolute) {
        if (piece.empty()) return;
        if (absolute && sinceLf + 1 >= LINE_MIN) {
            out += "\n";
            sinceLf = 0;
        } else if (sinceLf + piece.size() + 4 > LINE_MAX) {
            // No room left after this piece for "\e[s" and the line end.
            out += "\x1b[s\n\x1b[u";
            sinceLf = 3;
        }
        out += piece;
        sinceLf += piece.size();
    };
    int curRow = 1, curCol = 1, curColor = -1;
    for (const PictureCell& cell : cells) {
        bool absolute = false;
        const std::string move = moveTo(curRow, curCol, cell, absolute);
        put(move, absolute);
        if (cell.color != curColor) put(colorSequence(curColor, cell.color), false);
        put(std::string(1, cell.glyph), false);
        curColor = cell.color;
        curRow = cell.col == 80 ? cell.row + 1 : cell.row;
        curCol = cell.col == 80 ? 1 : cell.col + 1;
    }
    out += "\x1b[0m";
    result.bytes = out;
    return result;
}
