// The compiled issue held to its catalogue: every section's letters, kinds and
// page counts, the special pages, the pages that scroll on purpose, the sizes,
// and PageOne's buttons cell by cell.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "screen/screen_model.h"
#include "issue/catalogue.h"

namespace {

// The wanted shape of one menu entry, compared field by field with the SectionItem at the same
// index.
struct ItemRow {
    char letter;
    ItemKind kind;
    int pages;  // article pages; 0 for screens and sub-menus
};

// The wanted shape of one section. The label must match exactly, but menuBytes is only a size to
// stay near, within a tenth either way. The items stand in the order of the section's own array,
// because both are walked with one index.
struct SectionRow {
    const Section* section;
    const char* label;
    int menuBytes;
    std::vector<ItemRow> items;
};

// The table the tests loop over. It is built on the first call and lives until the program ends,
// so the returned reference stays valid for each caller.
const std::vector<SectionRow>& catalogue() {
    using K = ItemKind;
    // The letters are written out because they don't follow from the index: the ads go from H
    // straight to J. A row added, dropped or moved here must match the section's item array. The
    // article rows add up to the 25 whose text is totalled further down.
    static const std::vector<SectionRow> rows = {
        {&sectionEditors, "Editor's Corner", 815, {{'A', K::article, 3}, {'B', K::article, 13}}},
        {&sectionViews,
         "Views and News",
         824,
         {{'A', K::article, 7}, {'B', K::article, 3}, {'C', K::article, 14}}},
        {&sectionFillers,
         "Fillers",
         1301,
         {{'A', K::subMenu, 0},
          {'B', K::article, 2},
          {'C', K::article, 2},
          {'D', K::article, 1},
          {'E', K::article, 15}}},
        {&sectionGallery,
         "ANSI Gallery",
         984,
         {{'A', K::screen, 0},
          {'B', K::screen, 0},
          {'C', K::screen, 0},
          {'D', K::screen, 0},
          {'E', K::screen, 0}}},
        {&sectionReviews,
         "Software Reviews",
         772,
         {{'A', K::article, 4},
          {'B', K::article, 8},
          {'C', K::article, 1},
          {'D', K::article, 1},
          {'E', K::article, 1},
          {'F', K::article, 1}}},
        {&sectionAds,
         "BBS Kettlebay Ads",
         1497,
         {{'A', K::screen, 0},
          {'B', K::screen, 0},
          {'C', K::screen, 0},
          {'D', K::screen, 0},
          {'E', K::screen, 0},
          {'F', K::screen, 0},
          {'G', K::screen, 0},
          {'H', K::screen, 0},
          {'J', K::screen, 0},
          {'K', K::screen, 0}}},
        {&sectionHumor,
         "Humor and Fun",
         944,
         {{'A', K::article, 12}, {'B', K::article, 2}, {'C', K::article, 5}}},
        {&sectionRoundabout,
         "Roundabout!",
         905,
         {{'A', K::article, 24}, {'B', K::article, 10}, {'C', K::article, 10}, {'D', K::article, 1}}},
        {&sectionWriters,
         "Writer's Block",
         903,
         {{'A', K::article, 8}, {'B', K::article, 12}, {'C', K::article, 5}}},
    };
    return rows;
}

// Finds an item by its letter, since an index would go wrong where letters are skipped. A missing
// letter marks the test failed but doesn't stop it: a function that returns a value can't use the
// ASSERT macros, so the first item is handed back to give the caller something to refer to.
const SectionItem& item(const Section& s, char letter) {
    for (int i = 0; i < s.itemCount; ++i)
        if (s.items[i].letter == letter) return s.items[i];
    ADD_FAILURE() << s.name << " has no item " << letter;
    return s.items[0];
}

// Sums the raw bytes of the pages, escape sequences and line feeds included, without the
// terminating zeros.
size_t articleBytes(const Article& a) {
    size_t n = 0;
    for (int i = 0; i < a.pageCount; ++i) n += std::strlen(a.pages[i]);
    return n;
}

// Rows the screen scrolled when the page, putScreen's newline and the prompt were written.
long scrollsUnderPrompt(Screen page) {
    // A new model for each page, so scrolling caused by one page can't be counted against the
    // next.
    ScreenModel m;
    m.feed(page, std::strlen(page));
    // The newline goes between page and prompt: a page that leaves the cursor on the bottom row
    // scrolls here, before the prompt is written.
    m.feed("\n", 1);
    m.feed(navPromptText, std::strlen(navPromptText));
    return m.scrollCount();
}

// Passes when actual is within ten per cent of wanted, both ends included. Multiplying instead of
// dividing keeps integer rounding out of it: for 815 wanted, 734 to 896 bytes pass. A miss is
// reported without ending the test, so one run shows each size that is off.
void expectNear(size_t actual, size_t wanted, const std::string& what) {
    EXPECT_GE(actual * 10, wanted * 9) << what << ": " << actual << " bytes, about " << wanted << " wanted";
    EXPECT_LE(actual * 10, wanted * 11) << what << ": " << actual << " bytes, about " << wanted << " wanted";
}

// Walks the table and the compiled sections side by side. The index is shared, so items out of
// order show up as wrong letters or kinds.
TEST(Catalogue, SectionsHoldTheirItemsAndPages) {
    for (const SectionRow& row : catalogue()) {
        const Section& s = *row.section;
        EXPECT_STREQ(s.name, row.label);
        // Fatal on a mismatch, because the loop below indexes s.items by the table's count and
        // could otherwise run past the section's array.
        ASSERT_EQ(s.itemCount, static_cast<int>(row.items.size())) << row.label;
        expectNear(std::strlen(s.menu), row.menuBytes, std::string(row.label) + " menu");
        for (size_t i = 0; i < row.items.size(); ++i) {
            const SectionItem& it = s.items[i];
            const ItemRow& want = row.items[i];
            std::string what = std::string(row.label) + " " + want.letter;
            EXPECT_EQ(it.letter, want.letter) << what;
            EXPECT_EQ(it.kind, want.kind) << what;
            if (want.kind == ItemKind::article) {
                // Fatal because the pointer is followed in the next lines; the screen pointer
                // further down is only tested for null, so a plain expectation is enough there.
                ASSERT_NE(it.article, nullptr) << what;
                EXPECT_EQ(it.article->pageCount, want.pages) << what;
                // Comparing four bytes lets a page consist of the clear-screen sequence alone, as
                // the blank last page of Writer's Block B does.
                for (int p = 0; p < it.article->pageCount; ++p)
                    EXPECT_EQ(std::strncmp(it.article->pages[p], "\x1b[2J", 4), 0)
                        << what << " page " << p + 1;
            } else if (want.kind == ItemKind::screen) {
                EXPECT_NE(it.screen, nullptr) << what;
            } else {
                // The one sub-menu in the table is Fillers A, and it must lead to the same gallery
                // object that has its own row, not to a copy.
                EXPECT_EQ(it.subMenu, &sectionGallery) << what;
            }
        }
    }
}

TEST(Catalogue, SpecialPages) {
    // Writer's Block B ends with a blank page.
    const Article& story = *item(sectionWriters, 'B').article;
    // Index 11 is the last of the story's 12 pages. The whole string is compared, so the page is
    // just these four bytes.
    EXPECT_STREQ(story.pages[11], "\x1b[2J");
    // The three review placeholders are identical, 70 bytes each.
    Screen c = item(sectionReviews, 'C').article->pages[0];
    EXPECT_EQ(std::strlen(c), 70u);
    EXPECT_STREQ(item(sectionReviews, 'D').article->pages[0], c);
    EXPECT_STREQ(item(sectionReviews, 'E').article->pages[0], c);
    // Roundabout D: a 76-byte placeholder; C ends with a 25-byte page.
    EXPECT_EQ(std::strlen(item(sectionRoundabout, 'D').article->pages[0]), 76u);
    EXPECT_EQ(std::strlen(item(sectionRoundabout, 'C').article->pages[9]), 25u);
    // Software Reviews F is one picture with no line feed at its end.
    Screen f = item(sectionReviews, 'F').article->pages[0];
    EXPECT_NE(f[std::strlen(f) - 1], '\n');
    expectNear(std::strlen(f), 1306, "Software Reviews F");
    expectNear(std::strlen(item(sectionReviews, 'B').article->pages[7]), 86, "Software Reviews B last page");
    // Title pages.
    expectNear(std::strlen(item(sectionHumor, 'A').article->pages[0]), 101, "Humor and Fun A title page");
    expectNear(std::strlen(item(sectionHumor, 'C').article->pages[0]), 265, "Humor and Fun C title page");
}

// Feeds each article page and notice page to the model and demands an exact scroll count: one row
// for the named pages, none for the others.
TEST(Catalogue, OnlyTheNamedPagesScrollUnderThePrompt) {
    for (const SectionRow& row : catalogue())
        for (int i = 0; i < row.section->itemCount; ++i) {
            const SectionItem& it = row.section->items[i];
            if (it.kind != ItemKind::article) continue;
            for (int p = 0; p < it.article->pageCount; ++p) {
                // p counts from 0 while the failure message counts from 1, so these are pages 4
                // and 5 of Views and News A.
                bool named = row.section == &sectionViews && it.letter == 'A' && (p == 3 || p == 4);
                EXPECT_EQ(scrollsUnderPrompt(it.article->pages[p]), named ? 1 : 0)
                    << row.label << " " << it.letter << " page " << p + 1;
            }
        }
    // In both notice runs the page at index 3, the fourth, is the one that scrolls.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(scrollsUnderPrompt(kettlebayNewsPages[p]), p == 3 ? 1 : 0) << p;
    for (int p = 0; p < 5; ++p) EXPECT_EQ(scrollsUnderPrompt(announcementPages[p]), p == 3 ? 1 : 0) << p;
}

TEST(Catalogue, SizesStayCloseToTheIssue) {
    size_t pageText = 0;
    for (const SectionRow& row : catalogue())
        for (int i = 0; i < row.section->itemCount; ++i)
            if (row.section->items[i].kind == ItemKind::article)
                pageText += articleBytes(*row.section->items[i].article);
    // Only article pages are in this sum, not menus or screens. The tolerance is about 17,000
    // bytes each way, so an article as small as Editor's Corner A could vanish inside it; the
    // separate checks below would notice that.
    expectNear(pageText, 171299, "the page text of all 25 articles");
    expectNear(articleBytes(*item(sectionEditors, 'A').article), 2766, "Editor's Corner A");
    expectNear(articleBytes(*item(sectionEditors, 'B').article), 13036, "Editor's Corner B");
    expectNear(articleBytes(*item(sectionFillers, 'E').article), 28358, "Fillers E");
    // In item order, A to E. The letters have no gap here, so the message can compute them from
    // the index.
    const int gallery[] = {3121, 4196, 8460, 2298, 3758};
    for (int i = 0; i < 5; ++i)
        expectNear(std::strlen(sectionGallery.items[i].screen), gallery[i],
                   std::string("gallery ") + char('A' + i));
    // In item order as well, but the message takes the letter from the item, because the ads skip
    // I.
    const int ads[] = {2021, 419, 1216, 1459, 4089, 3017, 1911, 1388, 1001, 8800};
    for (int i = 0; i < 10; ++i)
        expectNear(std::strlen(sectionAds.items[i].screen), ads[i],
                   std::string("ad ") + sectionAds.items[i].letter);
    const int news[] = {968, 1669, 2870, 915};
    for (int i = 0; i < 4; ++i)
        expectNear(std::strlen(kettlebayNewsPages[i]), news[i], "news page " + std::to_string(i + 1));
    const int announce[] = {2131, 3567, 1372, 725, 1067};
    for (int i = 0; i < 5; ++i)
        expectNear(std::strlen(announcementPages[i]), announce[i], "announcement " + std::to_string(i + 1));
    expectNear(std::strlen(closingQuoteScreen), 567, "closing quote");
    expectNear(std::strlen(closingBoardScreen), 1763, "closing board");
    expectNear(std::strlen(farewellScreen), 961, "farewell");
    expectNear(std::strlen(introArtScreen), 5294, "intro art");
    expectNear(std::strlen(mastheadScreen), 1654, "masthead");
    expectNear(std::strlen(pageOneScreen), 2106, "PageOne");
}

// Text lines are at most 74 columns but for the three the catalogue names, which
// are longer than the screen and wrap at column 80 between two words.
TEST(Catalogue, LongLinesWrapBetweenWords) {
    int wrapping = 0;
    for (const SectionRow& row : catalogue())
        for (int i = 0; i < row.section->itemCount; ++i) {
            const SectionItem& it = row.section->items[i];
            if (it.kind != ItemKind::article) continue;
            for (int p = 0; p < it.article->pageCount; ++p) {
                // The picture isn't running text, so the column limits don't apply to it.
                if (row.section == &sectionReviews && it.letter == 'F') continue;  // a full-screen picture
                std::string page = it.article->pages[p];
                std::string line;
                // Runs one step past the last byte, so that a last line without a line feed also
                // reaches the length checks below.
                for (size_t at = 0; at <= page.size(); ++at) {
                    // Leaves escape sequences out of the line length. For \x1b[1;32m the inner
                    // loop stops on the m, the first letter, and the outer loop's increment steps
                    // over it; the text on both sides is joined into one line.
                    if (at < page.size() && page[at] == '\x1b') {
                        while (at < page.size() && !std::isalpha(static_cast<unsigned char>(page[at]))) ++at;
                        continue;
                    }
                    if (at < page.size() && page[at] != '\n') {
                        line += page[at];
                        continue;
                    }
                    std::string what =
                        std::string(row.label) + " " + it.letter + " page " + std::to_string(p + 1);
                    // Index 79 is column 80 and index 80 is the first character of the next row,
                    // so a space at either place means no word is cut. Lines of 75 to 80
                    // characters don't wrap, but they fail the limit in the other branch.
                    if (line.size() > 80) {
                        ++wrapping;
                        EXPECT_TRUE(line[79] == ' ' || line[80] == ' ') << what << " wraps inside a word:\n"
                                                                        << line;
                    } else {
                        EXPECT_LE(line.size(), 74u) << what << ":\n" << line;
                    }
                    line.clear();
                }
            }
        }
    // Counted over all the pages looked at, so a fourth long line fails even if it wraps neatly.
    EXPECT_EQ(wrapping, 3);
}

TEST(Catalogue, NoticeRunsHoldTheirFixedCounts) {
    // Taken from the array types themselves. The loops in the tests above use the literal counts 4
    // and 5 and depend on them.
    EXPECT_EQ(std::size(kettlebayNewsPages), 4u);
    EXPECT_EQ(std::size(announcementPages), 5u);
}

TEST(Catalogue, HelpTextsAreSeventeenRowsOf49) {
    for (const char* text : {welcomeHelpText, readerHelpText}) {
        // 17 rows of 49 make 833 characters with no line feeds between them. It is checked first,
        // since the offsets below reach up to row 16.
        ASSERT_EQ(std::strlen(text), 833u);
        EXPECT_EQ(std::string(text, 49), std::string(49, ' '));
        EXPECT_EQ(std::string(text + 16 * 49, 49), std::string(49, ' '));
        // Rows 0 and 16 are wholly blank; the 15 between them must have a blank first and last
        // column, which leaves a margin around the frame.
        for (int row = 1; row < 16; ++row) {
            EXPECT_EQ(text[row * 49], ' ');
            EXPECT_EQ(text[row * 49 + 48], ' ');
        }
    }
    // Code page 437: ╔ 0xC9, ═ 0xCD, ╗ 0xBB.
    EXPECT_EQ(std::string(welcomeHelpText + 49, 49), " \xC9" + std::string(7, '\xCD') +
                                                         " Welcome To Quillwire Magazine " +
                                                         std::string(7, '\xCD') + "\xBB ");
}

// The intro art as the issue has it: every cell written once, in a scattered
// order, with the moves, colours and line ends counted as the picture was drawn.
TEST(IntroArt, CellsMovesColoursAndLineEnds) {
    const std::string s = introArtScreen;
    const std::string head = "\x1b[2J\x1b[0;40m\x1b[2J", tail = "\x1b[0m";
    // Both ends must match before going on, since the loop below starts after the head and stops
    // before the tail. Their colour sequences are therefore not in the count.
    ASSERT_EQ(s.substr(0, head.size()), head);
    ASSERT_EQ(s.substr(s.size() - tail.size()), tail);
    int cells = 0, absolute = 0, relative = 0, unmoved = 0, colours = 0, pairs = 0;
    // True when a cursor move has been seen since the last cell; each cell uses it up.
    bool moved = false;
    std::vector<size_t> lineEnds;
    for (size_t i = head.size(); i < s.size() - tail.size();) {
        if (s[i] == '\n') {
            // A line end may not disturb the drawing position: either the cursor is saved just
            // before it and restored just after, or the next sequence is an absolute move. Looking
            // back three bytes is in range because i starts at 15, the length of the head.
            bool inPair = s.compare(i - 3, 3, "\x1b[s") == 0 && s.compare(i + 1, 3, "\x1b[u") == 0;
            size_t end = s.find_first_of("ABCDHmsu", i + 1);
            bool beforeAbsolute =
                s.compare(i + 1, 2, "\x1b[") == 0 && end != std::string::npos && s[end] == 'H';
            EXPECT_TRUE(inPair || beforeAbsolute) << "line end at byte " << i;
            pairs += inPair;
            lineEnds.push_back(i++);
        } else if (s[i] == '\x1b') {
            size_t end = s.find_first_of("ABCDHmsu", i + 2);
            // Without this stop, npos + 1 would wrap to 0 and the scan would start over from the
            // beginning.
            ASSERT_NE(end, std::string::npos);
            char final = s[end];
            // The save and restore sequences, s and u, fall through all three tests: they are
            // stepped over but count neither as a move nor as a colour.
            if (final == 'H') ++absolute, moved = true;
            if (final >= 'A' && final <= 'D') ++relative, moved = true;
            if (final == 'm') ++colours;
            i = end + 1;
        } else {
            ++cells;
            unmoved += !moved;
            moved = false;
            ++i;
        }
    }
    // The counts fit together: 443 absolute and 34 relative moves make 477, and with the one
    // unmoved cell that is 478. So each of the other cells has exactly one move before it.
    EXPECT_EQ(cells, 478);
    EXPECT_EQ(absolute, 443);
    EXPECT_EQ(relative, 34);
    EXPECT_EQ(unmoved, 1);
    EXPECT_EQ(colours, 212);
    EXPECT_EQ(pairs, 9);
    ASSERT_FALSE(lineEnds.empty());
    // Unsigned wraparound makes the first difference at + 1, so a first line end at byte 250 gives
    // 251. The differences are thus line lengths with the line feed included.
    size_t last = static_cast<size_t>(-1);  // the text's start counts as a line end
    for (size_t at : lineEnds) {
        EXPECT_GE(at - last, 247u) << "line end at byte " << at;
        EXPECT_LE(at - last, 256u) << "line end at byte " << at;
        last = at;
    }

    // The order is scattered: fed a cell at a time, only one cell lands next to
    // the one before it, and two cells in a row lie about 25 rows-plus-columns apart.
    ScreenModel m;
    // Index of the first byte the model hasn't been given yet.
    size_t fed = 0;
    int prevRow = -1, prevCol = -1, neighbours = 0, steps = 0;
    long distance = 0;
    bool inSequence = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\x1b') inSequence = true;
        if (inSequence) {
            // A sequence ends at its first byte from '@' upwards. The '[' that opens it lies in
            // that range too and has to be excepted; digits and semicolons lie below it.
            if (s[i] >= '@' && s[i] != '[') inSequence = false;
            continue;
        }
        if (s[i] == '\n') continue;
        // Feeds everything up to this cell but not the cell itself, so the cursor now stands where
        // the cell is about to be written. The cell goes in with the next call, or with the final
        // feed after the loop.
        m.feed(s.data() + fed, i - fed);
        fed = i;
        int row = m.frame().cursorRow, col = m.frame().cursorCol;
        if (prevRow >= 0) {
            // Rows plus columns between two cells written one after the other; 1 means they touch
            // side by side or one above the other.
            int d = std::abs(row - prevRow) + std::abs(col - prevCol);
            neighbours += d == 1;
            distance += d;
            ++steps;
        }
        prevRow = row;
        prevCol = col;
    }
    m.feed(s.data() + fed, s.size() - fed);
    EXPECT_EQ(neighbours, 1);
    ASSERT_GT(steps, 0);
    EXPECT_NEAR(static_cast<double>(distance) / steps, 25.0, 3.0);
    // A scroll would have shifted the rows already drawn and made the positions checked below
    // meaningless.
    EXPECT_EQ(m.scrollCount(), 0);
    int blocks = 0, yellow = 0, red = 0, shadows = 0;
    // Takes rows and columns counted from 1, as the ranges below are given; the frame counts from
    // 0.
    auto at = [&](int row, int col) { return m.frame().at(row - 1, col - 1); };
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            const Cell c = at(row, col);
            if (c.ch == ' ') continue;
            std::string where = "row " + std::to_string(row) + " column " + std::to_string(col);
            // The name on rows 2 to 11, columns 12 to 68; Magazine on rows 12 to 21, columns 17 to 64.
            bool inName = row >= 2 && row <= 11 && col >= 12 && col <= 68;
            bool inMagazine = row >= 12 && row <= 21 && col >= 17 && col <= 64;
            EXPECT_TRUE(inName || inMagazine) << where;
            // 0xDD is the half block in code page 437. The attribute holds the background in its
            // high half and the foreground in its low half, so 0x0E is yellow on black and 0x04
            // red on black.
            if (c.ch == 0xDD) {
                ++blocks;
                yellow += c.attr == 0x0E;
                red += c.attr == 0x04;
            } else {
                ASSERT_EQ(c.ch, '_') << where;
                ++shadows;
                EXPECT_TRUE(c.attr == 0x01 || c.attr == 0x09) << where;
                // A shadow lies under a letter, a little to the right, never on one.
                bool under = false;
                // Looks in the row above at the same column and up to two to the left: a shadow at
                // row 5, column 20 needs a block in row 4 at column 18, 19 or 20. The bounds in
                // the loop condition keep the lookup on the screen.
                for (int k = 0; k <= 2 && row > 1 && col - k >= 1; ++k)
                    under = under || at(row - 1, col - k).ch == 0xDD;
                EXPECT_TRUE(under) << where;
                if (row < 25) {
                    EXPECT_NE(at(row + 1, col).ch, 0xDD) << where;
                }
            }
        }
    // 355 blocks and 123 shadows make 478, the number of cells written, so no cell was drawn over
    // another and none was a space.
    EXPECT_EQ(blocks, 355);
    EXPECT_EQ(yellow, 341);
    EXPECT_EQ(red, 14);
    EXPECT_EQ(shadows, 123);
}

// PageOne's buttons, cell by cell, as the console shows them.
TEST(PageOne, ButtonsCellByCell) {
    ScreenModel m;
    m.feed(pageOneScreen, std::strlen(pageOneScreen));
    // The last 11 bytes, 7 for the move and 4 for the reset, leave the cursor at the start of row
    // 23 with default colours.
    EXPECT_EQ(std::string(pageOneScreen).substr(std::strlen(pageOneScreen) - 11), "\x1b[23;1H\x1b[0m");
    struct Button {
        int row, col;
        const char* label;
        // Not always the first letter: index 10 in Kettlebay News is the N.
        int letterAt;  // index of the selecting letter in the label
    };
    const Button buttons[] = {
        {10, 11, "Writer's Block", 0},    {10, 48, "Announcements", 0},  {12, 11, "Fillers", 0},
        {12, 48, "BBS Kettlebay Ads", 0}, {14, 11, "Roundabout!", 0},    {14, 48, "Software Reviews", 0},
        {16, 11, "Kettlebay News", 10},   {16, 48, "Views and News", 0}, {18, 11, "Humor and Fun", 0},
        {18, 48, "Editor's Corner", 0},
    };
    for (const Button& b : buttons) {
        auto cell = [&](int i) { return m.frame().at(b.row - 1, b.col - 1 + i); };
        std::string where = std::string(b.label) + " cell ";
        // A button is 23 cells wide: two shaded, one blank, 18 for the label, two shaded. The mask
        // drops the top attribute bit, so only the background colour is compared, and 3 is cyan.
        for (int i = 0; i < 23; ++i) EXPECT_EQ((cell(i).attr >> 4) & 7, 3) << where << i << " not on cyan";
        for (int i : {0, 1, 21, 22}) EXPECT_EQ(cell(i).ch, 0xB1) << where << i;
        EXPECT_EQ(cell(2).ch, ' ') << where << 2;
        // Pads the label to the field's 18 cells. A label must not be longer than that, or the
        // unsigned subtraction wraps; the longest here has 17 characters.
        std::string field = std::string(b.label) + std::string(18 - std::strlen(b.label), ' ');
        for (int i = 0; i < 18; ++i) {
            EXPECT_EQ(cell(3 + i).ch, static_cast<uint8_t>(field[i])) << where << 3 + i;
            // A blank shows no foreground, so only its character and the background tested above
            // matter.
            if (field[i] == ' ') continue;
            // Yellow on cyan for the selecting letter, dark grey on cyan for the rest.
            EXPECT_EQ(cell(3 + i).attr, i == b.letterAt ? 0x3E : 0x38) << where << 3 + i;
        }
    }
    // Quit has its own layout and colours, so it is listed cell by cell. It sits on row 18, index
    // 17 in the frame, between the two buttons of that row, and its last two cells have a black
    // background instead of brown.
    const struct {
        int col;
        uint8_t ch, attr;
    } quit[] = {{36, 0xB2, 0x6C}, {37, 0xB1, 0x6C}, {38, ' ', 0x6C}, {39, 'Q', 0x6F},  {40, 'u', 0x6E},
                {41, 'i', 0x6E},  {42, 't', 0x6E},  {43, ' ', 0x6E}, {44, 0xB1, 0x0C}, {45, 0xB2, 0x0C}};
    for (auto& q : quit) {
        EXPECT_EQ(m.frame().at(17, q.col - 1).ch, q.ch) << "Quit column " << q.col;
        EXPECT_EQ(m.frame().at(17, q.col - 1).attr, q.attr) << "Quit column " << q.col;
    }
}

}  // namespace
