// The issue compiler refuses every Screen that breaks a layout rule, naming file,
// page and line, and passes the good ones.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_files.h"
#include "tools/content_source.h"

namespace {

// The navigator's prompt as the main unit holds it.
const char* navPrompt() {
    // Read once, on the first call. The string is static, so the pointer returned stays valid for
    // the rest of the run. Problems met here are dropped; the test of the prompt's first bytes
    // further down would show a failed read.
    static const std::string prompt = [] {
        Problems problems;
        return readNavPrompt(std::string(QW_SOURCE_DIR) + "/issue/main", problems);
    }();
    return prompt.c_str();
}

// The line n times, each with its line end; with n at 0 the result is empty.
std::string rows(int n, const std::string& line) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line + "\n";
    return s;
}

struct BadCase {
    const char* name;
    std::string source;  // the page file
    // When false, checkScreen gets a null prompt and the page is judged on its own, without the
    // prompt written after it.
    bool withPrompt;
    std::string expect;  // part of the message
    int line;            // file line the message names
};

class BadScreens : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadScreens, RefusedWithPlace) {
    const BadCase& c = GetParam();
    ScratchDir f;
    std::string path = f.write("p.qw", c.source);
    Problems problems;
    auto pages = readPageFile(path, problems);
    // Each page is checked even when reading has already found a problem. The test looks at the
    // first message, so a fault found while reading comes before those of the layout checks.
    for (auto& p : pages) checkScreen(p, c.withPrompt ? navPrompt() : nullptr, problems);
    ASSERT_FALSE(problems.empty()) << c.name;
    const std::string& m = problems.messages.front();
    EXPECT_NE(m.find(c.expect), std::string::npos) << c.name << ": " << m;
    EXPECT_NE(m.find("p.qw:" + std::to_string(c.line) + ": page "), std::string::npos) << c.name << ": " << m;
}

INSTANTIATE_TEST_SUITE_P(
    Issuec, BadScreens,
    ::testing::Values(BadCase{"no code-page-437 byte", "␌\n␛[2Jfine\n€uro\n", false, "no code-page-437 byte",
                              3},
                      BadCase{"bullet is BEL", "␌\n␛[2J• item\n", false, "BEL", 2},
                      BadCase{"tab", "␌\n␛[2J\tindent\n", false, "TAB", 2},
                      BadCase{"missing clear", "␌\nHello\n", false, "does not begin with ␛[2J", 2},
                      BadCase{"sequence outside the list", "␌\n␛[2J\n␛[1;33;44mok␛[K\n", false,
                              "not one of the console's sequences", 3},
                      BadCase{"attribute outside the list", "␌\n␛[2J␛[4mx\n", false, "attribute", 2},
                      BadCase{"row 24 position", "␌\n␛[2J␛[24;1Hx␄\n", false, "rows 1 to 23", 2},
                      BadCase{"text page of 23 lines", "␌\n␛[2J" + rows(23, "line"), true, "23 lines", 2},
                      BadCase{"text page scrolling under the prompt",
                              "␌\n␛[2J" + rows(21, "line") + std::string(91, 'w') + "\n", true,
                              "when the prompt is written", 2},
                      BadCase{"picture ending on row 25", "␌\n␛[2J␛[23;1H\n\nx␄\n", false, "below row 24", 4},
                      BadCase{"escape without a bracket", "␌\n␛[2J\n␛(B\n", false, "not followed by [", 3},
                      BadCase{"number past any row", "␌\n␛[2J␛[99999999999;1Hx␄\n", false, "rows 1 to 23", 2},
                      BadCase{"private parameter", "␌\n␛[2J␛[?25hx␄\n", false, "␛[?25h has a parameter", 2},
                      BadCase{"sequence broken off", "␌\n␛[2J␛[1\nx\n", false, "broken off", 2},
                      BadCase{"picture scrolling while drawn", "␌\n␛[2J␛[23;1H␛[2B␛[79Cz␄\n", false,
                              "scrolls the screen here", 2}));

// Four good pages in one file: a full text page, a page that scrolls, an empty screen and a framed
// picture. Text before the first ␌ is a heading and makes no page.
TEST(Issuec, GoodScreensPassAndReportTheirShape) {
    ScratchDir f;
    // Page 2 has a blank row, 20 body rows and 91 x's that wrap into two, 23 rows in all.
    // BadScreens refuses a page as tall; this one says "scrolls" on its ␌ line and opens with a
    // blank row.
    std::string path = f.write("good.qw",
                               "heading comment\n"
                               "␌ page 1\n␛[2J␛[1;33mTitle␛[0;37m\n" +
                                   rows(21, "body") + "␌ page 2 scrolls\n\n" + rows(20, "body") +
                                   std::string(91, 'x') + "\n" +
                                   "␌ page 3\n␛[2J␄\n"
                                   "␌ page 4\n␛[2J␛[0;37;44m␛[2J␛[3;10H╔═╗␛[B␛[3D╚═╝␛[23;1H␛[0m␄\n");
    Problems problems;
    auto pages = readPageFile(path, problems);
    // The lines below index up to page 4, so a wrong count has to stop the test here.
    ASSERT_EQ(pages.size(), 4u);
    pages[1].bytes.insert(0, "\x1b[2J");  // the scrolling page, with its blank first row
    for (auto& p : pages) checkScreen(p, navPrompt(), problems);
    EXPECT_TRUE(problems.empty()) << problems.messages.front();
    // The ␄ ends the page before the line end of the file, so only the clear is left.
    EXPECT_EQ(pages[2].bytes, "\x1b[2J");
    // Seven bytes for the move and four for the colour reset make 11. No line end follows them,
    // again because of the ␄.
    EXPECT_EQ(pages[3].bytes.substr(pages[3].bytes.size() - 11), "\x1b[23;1H\x1b[0m");
    EXPECT_EQ(pages[0].bytes.substr(0, 4), "\x1b[2J");
    PageFacts full = checkScreen(pages[0], navPrompt(), problems);
    // The title and 21 body lines make 22, the tallest page here that takes the prompt without
    // scrolling.
    EXPECT_EQ(full.lines, 22);
    EXPECT_EQ(full.scrollsWithPrompt, 0);
    PageFacts wrapped = checkScreen(pages[1], navPrompt(), problems);
    EXPECT_EQ(wrapped.scrollsWithPrompt, 1);
    EXPECT_TRUE(checkScreen(pages[3], navPrompt(), problems).picture);
}

// The source is two pages of the same shape, one of glyphs and one of colour letters, which the
// compiler joins into a single Screen.
TEST(Issuec, IntroPictureIsDrawnCellByCellWithoutScrolling) {
    ScratchDir f;
    std::string glyphs, colours;
    for (int r = 0; r < 25; ++r) {
        // Rows 2 to 21 of the screen carry art: 11 spaces, then 40 half blocks, the first 20 in
        // colour e and the rest in colour 4. The other five rows are empty lines, which keep both
        // pages at 25 rows.
        bool art = r >= 1 && r <= 20;
        glyphs += (art ? std::string(11, ' ') + std::string(40, '\xdd') : std::string()) + "\n";
        colours +=
            (art ? std::string(11, ' ') + std::string(20, 'e') + std::string(20, '4') : std::string()) + "\n";
    }
    // Written in the source format: ▌ for the half block.
    std::string src = "␌ glyphs\n";
    for (char c : glyphs) src += c == '\xdd' ? std::string("▌") : std::string(1, c);
    src += "␌ colours\n" + colours;
    f.write("unit.txt", "intro introArtScreen art.qw\n");
    f.write("art.qw", src);
    Problems problems;
    Unit unit = readUnit(f.path(), problems);
    checkUnit(unit, navPrompt(), problems);
    ASSERT_TRUE(problems.empty()) << problems.messages.front();
    const std::string& s = unit.declarations.at(0).pages.at(0).bytes;
    // Four bytes of clear, seven of colour and four of clear make the 15 bytes compared.
    EXPECT_EQ(s.substr(0, 15), "\x1b[2J\x1b[0;40m\x1b[2J");
    EXPECT_EQ(s.substr(s.size() - 4), "\x1b[0m");
    // 20 rows of 40 half blocks: none may be lost or drawn twice.
    EXPECT_EQ(std::count(s.begin(), s.end(), '\xdd'), 800);
    // Line ends come only before an absolute move or inside a save/restore pair.
    for (size_t i = s.find('\n'); i != std::string::npos; i = s.find('\n', i + 1)) {
        // True when an escape sequence follows at once and its final letter is H: an H found
        // before any of A, B, C, D or m means the sequence is a position, not a relative move or a
        // colour.
        bool beforeMove =
            s.compare(i + 1, 2, "\x1b[") == 0 && s.find('H', i) < s.find_first_of("ABCDm", i + 2);
        // The line end stands between ␛[s and ␛[u, so the cursor returns to where it was. The test
        // on i comes first because i - 3 would wrap round near the start of the string.
        bool inPair = i >= 3 && s.compare(i - 3, 3, "\x1b[s") == 0 && s.compare(i + 1, 3, "\x1b[u") == 0;
        EXPECT_TRUE(beforeMove || inPair) << "line end at " << i;
    }
}

TEST(Issuec, ReadsThePromptFromTheMainUnitBeside) {
    // The main unit is the sibling folder named main. A slash at the end makes no difference, a
    // bare name gives a bare "main", and the main unit is its own neighbour.
    for (auto [unit, main] : {std::pair{"issue/news", "issue/main"}, std::pair{"issue/news/", "issue/main"},
                              std::pair{"news", "main"}, std::pair{"/x/main", "/x/main"}})
        EXPECT_EQ(mainUnitBeside(unit), main) << unit;
    Problems problems;
    // The prompt opens with a line end and three spaces, so it starts on a fresh row. This also
    // shows that navPrompt() found its text.
    EXPECT_EQ(std::string(navPrompt()).substr(0, 4), "\n   ");
    ScratchDir f;
    f.write("unit.txt", "text otherText t.qw\n");
    f.write("t.qw", "␌\nsome text\n");
    // A unit that declares other texts but no prompt gives an empty string and a problem, so a
    // caller must look at the problems to learn why.
    EXPECT_EQ(readNavPrompt(f.path(), problems), "");
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.messages.front().find("declares no navPromptText"), std::string::npos);
}

}  // namespace

// The ragged-line warning: a line inside a paragraph that stops short of the
// paragraph's measure by more than the next line's first word.
struct FillCase {
    const char* name;
    std::string body;  // the page's lines after ␛[2J
    int warnLine;      // file line warned about (the page's first line is 2), 0 for none
};

class Filling : public ::testing::TestWithParam<FillCase> {};

// A ragged line is a warning and never a problem: the page must pass, with one warning at the line
// named or none at all.
TEST_P(Filling, WarnsAtTheShortLineOnly) {
    const FillCase& c = GetParam();
    ScratchDir f;
    std::string path = f.write("p.qw", "␌\n␛[2J\n" + c.body);
    Problems problems;
    auto pages = readPageFile(path, problems);
    for (auto& p : pages) checkScreen(p, navPrompt(), problems);
    ASSERT_TRUE(problems.empty()) << c.name << ": " << problems.messages.front();
    if (c.warnLine == 0) {
        EXPECT_TRUE(problems.warnings.empty()) << c.name << ": " << problems.warnings.front();
        return;
    }
    ASSERT_EQ(problems.warnings.size(), 1u) << c.name;
    EXPECT_NE(problems.warnings[0].find("p.qw:" + std::to_string(c.warnLine) + ": page 1: a ragged line"),
              std::string::npos)
        << c.name << ": " << problems.warnings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Issuec, Filling,
    ::testing::Values(
        FillCase{"filled prose", "   one two three four five six\n   seven eight nine ten\n", 0},
        FillCase{"a short line", "   one two three four five six\n   seven\n   eight nine ten\n", 4},
        FillCase{"the next word too long to fit", "   one two three four\n   fivesixseveneight\n", 0},
        FillCase{"paragraphs apart", "   one two three four five six\n\n   seven\n   eight\n", 0},
        FillCase{"a list", "   * one two three four five\n   * six\n   * seven eight\n", 0},
        FillCase{"a list item's hanging line",
                 "   * one two three four five\n     six\n     seven eight nine\n", 4},
        FillCase{"a label", "   GRANDMA: what is it, this modem?\n   PIP: a telephone.\n   GRANDMA: oh.\n",
                 0},
        FillCase{"first lines indented",
                 "   one two three four five\nsix seven.\n   Eight nine ten eleven.\n", 0},
        FillCase{"an indented first line, short", "   one\ntwo three four five six seven\n", 3},
        FillCase{"columns", "   Monday:    snow, a foot of it\n              by noon\n", 0},
        FillCase{"a heading in its own color", "␛[1;33m   Title\n␛[0;37m   body text goes on here\n", 0},
        FillCase{"a rule under a heading", "   Title\n   ─────\n   body text goes on here\n", 0}));

TEST(Issuec, AnUnfilledPageIsNotHeldToAMeasure) {
    ScratchDir f;
    // The second line stops at column 16 and "and" would fit after it, so by the rule above it
    // would be ragged. The word "unfilled" on the ␌ line turns the warning off.
    std::string path = f.write("p.qw",
                               "␌ page 1 unfilled\n␛[2J\n   The snow came down\n   on Larch Hill\n   "
                               "and the modem sang the whole night long\n");
    Problems problems;
    auto pages = readPageFile(path, problems);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].unfilled);
    checkScreen(pages[0], navPrompt(), problems);
    EXPECT_TRUE(problems.empty() && problems.warnings.empty());
}
