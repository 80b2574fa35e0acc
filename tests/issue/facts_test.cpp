// Every page of the compiled issue held to the fact sheet, issue/FACTS.md: each
// phone number belongs to a known line and shows that line's speed, the board
// list and the profiles agree with the Boards table, and no page uses a word the
// magazine does not (British spellings, real trademarks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screen/screen_model.h"
#include "issue/catalogue.h"

// Renders the issue's pages through the screen model into plain rows of text, parses the tables of
// the fact sheet, and checks one against the other. facts() and issue() each do their work once,
// on the first call, and keep the result in a function static that the tests only read, so the
// tests can run in any order. Parse failures are reported under whichever test calls facts()
// first. numbersOn() and speedsOn() turn a row's text into the same form as the table's cells,
// which lets the tests compare by plain equality. Most checks work on one row at a time, so a
// number and its speed are tied together only when they share a row.
extern const int KETTLEBAY_NEWS_PAGES;
// Bounds the loop in issue() over announcementPages; a count short of the array would leave its
// last pages unchecked.
extern const int ANNOUNCEMENT_PAGES;

namespace {

// A row from the "Other numbers" table leaves town and sysop empty. Unless its speed is "voice",
// the board list test looks for it as well.
struct Line {
    std::string board, town, number, speed, sysop;  // speed "voice" for a voice line
};

// The expressions are matched without regard to case. The page names must be spelled exactly as
// Page::where is built, because the two are compared as strings.
struct Subject {
    std::string name;
    std::vector<std::string> words;  // regular expressions
    std::set<std::string> pages;     // "Editor's Corner B page 3"
};

struct Facts {
    // The key must have the exact form numbersOn() builds, with one space after the area code, or
    // a known number will be reported as missing.
    std::map<std::string, Line> lines;  // by "(317) 555-0142"
    std::vector<std::string> banned;    // words and phrases, lower case
    int boardRows = 0, boards = 0;      // Boards rows; boards, not counting "line 2" rows
    std::string boardList;              // the magazine's "Board list" fact as written
    std::string network;                // the magazine's "Network" fact as written
    std::vector<Subject> subjects;      // Running subjects
};

// Strips spaces only, not tabs or carriage returns. A string of nothing but spaces has no first
// character to find and gives an empty string.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A table row's cells; "\\|" is a bar inside a cell.
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::string cell;
    // Starts at 1 to step over the opening bar, which facts() has checked is there.
    for (size_t i = 1; i < row.size(); ++i) {
        // Only a backslash directly before a bar is dropped. Others stay, so \d in a regular
        // expression cell survives while a\|b becomes a|b.
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += row[++i];
        } else if (row[i] == '|') {
            // Empty cells are kept, so that the later cells of the row hold their column numbers.
            cells.push_back(trim(cell));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    // Picks up the last cell of a row written without a closing bar. After a closing bar the cell
    // is empty and nothing is added.
    if (!trim(cell).empty()) cells.push_back(trim(cell));
    return cells;
}

// "Editor's Corner B pages 2, 4; Humor and Fun A page 7" as one name a page.
std::set<std::string> pagesOf(const std::string& cell) {
    std::set<std::string> pages;
    // The name is matched lazily, so it ends before " page" or " pages" and the digits, commas and
    // spaces after it fall into the second group.
    static const std::regex entry(R"(\s*(.*?) pages? ([\d, ]+)\s*)");
    std::stringstream in(cell);
    for (std::string part; std::getline(in, part, ';');) {
        std::smatch m;
        // An entry that does not fit is reported and adds no page: its captures are empty, so the
        // loop below has nothing to split.
        EXPECT_TRUE(std::regex_match(part, m, entry)) << "a page list entry: " << part;
        std::stringstream numbers(m[2].str());
        for (std::string n; std::getline(numbers, n, ',');) pages.insert(m[1].str() + " page " + trim(n));
    }
    return pages;
}

// Takes the text between each pair of backticks unchanged; a backtick without a partner ends the
// scan.
std::vector<std::string> backticked(const std::string& cell) {
    std::vector<std::string> out;
    for (size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
        size_t b = cell.find('`', a + 1);
        if (b == std::string::npos) break;
        out.push_back(cell.substr(a + 1, b - a - 1));
        // Moves to the closing backtick so the next search begins after it. Otherwise the comma
        // between two quoted expressions would be taken for an expression itself.
        a = b;
    }
    return out;
}

// The tables of FACTS.md, by their section headings.
const Facts& facts() {
    // The lambda returns a value, so it can use EXPECT but not ASSERT, which needs a void
    // function. Parsing therefore carries on after a failure and may report several.
    static const Facts f = [] {
        Facts f;
        std::ifstream in(QW_SOURCE_DIR "/issue/FACTS.md");
        EXPECT_TRUE(in) << "issue/FACTS.md not found";
        std::string line, section;
        bool header = false;
        while (std::getline(in, line)) {
            // The space is part of the match, so a "### " heading does not start a new section.
            if (line.rfind("## ", 0) == 0) {
                section = line.substr(3);
                header = true;
                continue;
            }
            if (line.rfind("|", 0) != 0) continue;
            // The first row after a heading is dropped whatever it holds. The rule is known by its
            // first four characters, so one written "| --- |" would be read as data.
            if (header || line.rfind("|---", 0) == 0) {  // the header row and its rule
                header = false;
                continue;
            }
            std::vector<std::string> c = cellsOf(line);
            // The number of cells is part of each test. A row with a cell too many or too few
            // matches no branch and is passed over, which the minimum sizes below catch only if it
            // happens to many rows.
            if (section == "Boards" && c.size() == 6) {
                EXPECT_EQ(f.lines.count(c[3]), 0u) << c[3] << " is in the Boards table twice";
                // For a repeated number the later row replaces the earlier one, while boardRows
                // still counts both. The third cell is not kept.
                f.lines[c[3]] = {c[0], c[1], c[3], c[4], c[5]};
                ++f.boardRows;
                if (c[0].find(", line ") == std::string::npos) ++f.boards;
            } else if (section == "The magazine" && c.size() == 2 && c[0] == "Board list") {
                f.boardList = c[1];
            } else if (section == "The magazine" && c.size() == 2 && c[0] == "Network") {
                f.network = c[1];
            } else if (section == "Other numbers" && c.size() == 3) {
                // These numbers share the map with the boards, so one listed in both tables is
                // caught here too.
                EXPECT_EQ(f.lines.count(c[1]), 0u) << c[1] << " is in the fact sheet twice";
                f.lines[c[1]] = {c[0], "", c[1], c[2], ""};
            } else if (section == "Running subjects" && c.size() == 3) {
                f.subjects.push_back({c[0], backticked(c[1]), pagesOf(c[2])});
            } else if (section == "Words the issue does not use" && c.size() == 2) {
                std::string w = c[0];
                // The rows are lowered in the same way before the search. The unsigned char
                // parameter matters because tolower is undefined for negative values.
                std::transform(w.begin(), w.end(), w.begin(),
                               [](unsigned char ch) { return std::tolower(ch); });
                f.banned.push_back(w);
            }
        }
        // These floors catch a renamed heading or a changed column count, which would otherwise
        // leave the tests passing with nothing to check.
        EXPECT_GT(f.lines.size(), 50u) << "the Boards table did not parse";
        EXPECT_GT(f.banned.size(), 10u) << "the word list did not parse";
        EXPECT_GE(f.subjects.size(), 6u) << "the running subjects did not parse";
        return f;
    }();
    return f;
}

// One page as the reader sees it: 25 rows of 80 cells.
struct Page {
    // More than a label for messages: tests pick their pages by it, by prefix as with "Fillers E
    // page" or whole as with "Kettlebay News 3".
    std::string where;
    std::vector<std::string> rows;
};

// Feeds the page, escape sequences included, to a fresh model and reads back the finished frame,
// so the checks see text where it lands on the screen. The page must end in a zero byte, since
// strlen gives its length.
Page render(const std::string& where, const char* screen) {
    ScreenModel m;
    m.feed(screen, std::strlen(screen));
    Page p{where, {}};
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        std::string row;
        // One byte per cell keeps a character's index in the row equal to its screen column, which
        // the board list test relies on.
        for (int c = 0; c < SCREEN_COLS; ++c) row += static_cast<char>(m.frame().at(r, c).ch);
        p.rows.push_back(row);
    }
    return p;
}

// Adds the menu, then each article page numbered from 1, or a single screen with no number. Items
// of another kind add nothing.
void addSection(std::vector<Page>& pages, const Section& s) {
    pages.push_back(render(std::string(s.name) + " menu", s.menu));
    for (int i = 0; i < s.itemCount; ++i) {
        const SectionItem& it = s.items[i];
        // With section "Fillers" and letter E, the first article page becomes "Fillers E page 1",
        // the form used in the fact sheet's page lists.
        std::string what = std::string(s.name) + " " + it.letter;
        if (it.kind == ItemKind::article)
            for (int p = 0; p < it.article->pageCount; ++p)
                pages.push_back(render(what + " page " + std::to_string(p + 1), it.article->pages[p]));
        else if (it.kind == ItemKind::screen)
            pages.push_back(render(what, it.screen));
    }
}

// The vector is never changed once built, so tests may keep pointers to its pages.
const std::vector<Page>& issue() {
    static const std::vector<Page> pages = [] {
        std::vector<Page> v;
        for (const Section* s :
             {&sectionEditors, &sectionViews, &sectionFillers, &sectionGallery, &sectionReviews, &sectionAds,
              &sectionHumor, &sectionRoundabout, &sectionWriters})
            addSection(v, *s);
        for (int i = 0; i < KETTLEBAY_NEWS_PAGES; ++i)
            v.push_back(render("Kettlebay News " + std::to_string(i + 1), kettlebayNewsPages[i]));
        for (int i = 0; i < ANNOUNCEMENT_PAGES; ++i)
            v.push_back(render("Announcements " + std::to_string(i + 1), announcementPages[i]));
        v.push_back(render("intro art", introArtScreen));
        v.push_back(render("masthead", mastheadScreen));
        v.push_back(render("PageOne", pageOneScreen));
        v.push_back(render("closing quote", closingQuoteScreen));
        v.push_back(render("closing board", closingBoardScreen));
        v.push_back(render("farewell", farewellScreen));
        // The pop-up texts are not Screens: their rows are 49 characters each.
        for (const char* text : {welcomeHelpText, readerHelpText}) {
            Page p{"help pop-up", {}};
            // Each row is taken as 49 bytes whatever is left, so the text's length must be a
            // multiple of 49.
            for (size_t i = 0; i < std::strlen(text); i += 49) p.rows.emplace_back(text + i, 49);
            v.push_back(p);
        }
        return v;
    }();
    return pages;
}

// Modem speeds as the pages write them, in bits per second: 14,400, 14400, 14.4.
std::vector<int> speedsOn(const std::string& row) {
    // The character before a figure is matched too, since this regex grammar has no lookbehind; it
    // rules out $2400 and the tail of 124000. The lookahead refuses a figure that runs on into
    // more digits and consumes nothing, so in 2400/9600 the slash is still there to open the
    // second match.
    static const std::regex speed(
        R"((^|[^\d.,$])(2400|9600|1[46],?[48]00|19,?200|28,?800|14\.4|16\.8|28\.8)(?![\d,]*\d))");
    std::vector<int> out;
    for (std::sregex_iterator it(row.begin(), row.end(), speed), end; it != end; ++it) {
        // The second group leaves out the character matched before the figure.
        std::string s = (*it)[2];
        s.erase(std::remove(s.begin(), s.end(), ','), s.end());
        // 14.4 becomes 14400.5, then 14400. Without the added half, a product a hair under 16800
        // would be cut to 16799 and then to 16700.
        if (s.find('.') != std::string::npos)
            s = std::to_string(static_cast<int>(std::stod(s) * 1000 + 0.5) / 100 * 100);
        out.push_back(std::stoi(s));
    }
    return out;
}

// The phone numbers on a row; one written without its area code takes the area
// code written before it on the same row.
std::vector<std::string> numbersOn(const std::string& row) {
    static const std::regex number(R"((\((\d{3})\) ?)?555-(\d{4}))");
    std::vector<std::string> out;
    // Starts empty for each row. A number with no area code before it comes out as "() 555-0124",
    // which matches no key and so is reported as unknown.
    std::string area;
    for (std::sregex_iterator it(row.begin(), row.end(), number), end; it != end; ++it) {
        if ((*it)[2].matched) area = (*it)[2];
        // Rebuilds the number with one space, so "(317)555-0142" on a page still finds its key.
        out.push_back("(" + area + ") 555-" + std::string((*it)[3]));
    }
    return out;
}

// A row may show a range of speeds or several lines, so only the top figures are compared: "2400
// to 9600" fits a line whose speed is 9600.
TEST(Facts, EveryNumberIsAKnownLineAtItsOwnSpeed) {
    const Facts& f = facts();
    for (const Page& p : issue())
        for (const std::string& row : p.rows) {
            std::vector<std::string> numbers = numbersOn(row);
            if (numbers.empty()) continue;
            // Stays 0 when the row has only voice lines or unknown numbers, and then no speed is
            // checked.
            int wanted = 0;
            for (const std::string& n : numbers) {
                auto it = f.lines.find(n);
                if (it == f.lines.end()) {
                    ADD_FAILURE() << p.where << ": " << n << " is not in issue/FACTS.md\n  " << trim(row);
                    continue;
                }
                // The speed cell must be plain digits: "14,400" would be read as 14.
                if (it->second.speed != "voice") wanted = std::max(wanted, std::stoi(it->second.speed));
            }
            std::vector<int> shown = speedsOn(row);
            if (shown.empty() || wanted == 0) continue;
            EXPECT_EQ(*std::max_element(shown.begin(), shown.end()), wanted)
                << p.where << ": the speed shown with " << numbers[0] << "\n  " << trim(row);
        }
}

TEST(Facts, TheBoardListShowsEveryLineOfTheTable) {
    std::vector<std::string> rows;
    for (const Page& p : issue())
        if (p.where.rfind("Fillers E page", 0) == 0) rows.insert(rows.end(), p.rows.begin(), p.rows.end());
    // Stops the test if no page name begins with the prefix, as after a section is renamed or an
    // item takes another letter.
    ASSERT_FALSE(rows.empty());
    for (const auto& [number, line] : facts().lines) {
        if (line.speed == "voice") continue;
        // The number must start at index 36 exactly. Rendered rows are 80 long, so compare() does
        // not throw for a start beyond the end.
        auto row = std::find_if(rows.begin(), rows.end(), [&](const std::string& r) {
            return r.compare(36, number.size(), number) == 0;
        });
        // Must be an ASSERT, because the lines below dereference the row.
        ASSERT_NE(row, rows.end()) << line.board << " " << number << " is not on the board list";
        EXPECT_EQ(row->rfind(line.board, 0), 0u)
            << number << " is listed under another name\n  " << trim(*row);
        // The spaces on both sides keep 2400 from being found inside a longer figure such as
        // 12400.
        EXPECT_NE(row->find(" " + line.speed + " "), std::string::npos) << line.board << "\n  " << trim(*row);
        EXPECT_NE(row->find(line.sysop), std::string::npos) << line.board << "\n  " << trim(*row);
        // A town too long for its column keeps every word, shortened (Red River
        // Xing, Penobscot Fls.): a name cut after a word can land on a real town.
        const std::string town = trim(row->substr(21, 15));
        // Counts spaces plus one: "Red River Xing" is three words, and cut to "Red River" it would
        // be two and fail. Only the number of words is compared, not their spelling.
        auto wordsIn = [](const std::string& s) { return std::count(s.begin(), s.end(), ' ') + 1; };
        EXPECT_TRUE(town == line.town || wordsIn(town) == wordsIn(line.town))
            << line.board << ": " << line.town << " shown as " << town;
    }
}

TEST(Facts, TheProfilesGiveTheirBoardsNumbersAndSpeeds) {
    const Facts& f = facts();
    // Two or more spaces mark the end of the sysop's name, so single spaces inside it are allowed.
    // The number must already be in the key's form, since it is looked up as it stands.
    static const std::regex fields(R"(Sysop: +(.*?) {2,}Number: +(\(\d{3}\) 555-\d{4}))");
    int profiles = 0;
    for (const Page& p : issue()) {
        if (p.where.rfind("Views and News C page", 0) != 0) continue;
        // Stops one row early because the speed is read from the row below.
        for (size_t r = 0; r + 1 < p.rows.size(); ++r) {
            std::smatch m;
            if (!std::regex_search(p.rows[r], m, fields)) continue;
            ++profiles;
            auto it = f.lines.find(m[2]);
            ASSERT_NE(it, f.lines.end()) << p.where << ": " << m[2];
            std::vector<int> speed = speedsOn(p.rows[r + 1]);
            // Exactly one speed is required; a range such as 2400 to 9600 fails.
            ASSERT_EQ(speed.size(), 1u) << p.where << ": no speed under the number";
            EXPECT_EQ(std::to_string(speed[0]), it->second.speed) << p.where << " " << it->second.board;
        }
    }
    // Guards against a layout change that stops the expression from matching and so skips the
    // checks. It has to change whenever a profile is added or removed.
    EXPECT_EQ(profiles, 13);
}

// Rows are searched one by one, so a phrase broken across two rows is not found.
TEST(Facts, NoPageUsesAWordTheMagazineDoesNot) {
    for (const Page& p : issue())
        for (const std::string& row : p.rows) {
            std::string low = row;
            std::transform(low.begin(), low.end(), low.begin(),
                           [](unsigned char ch) { return std::tolower(ch); });
            for (const std::string& w : facts().banned)
                for (size_t at = low.find(w); at != std::string::npos; at = low.find(w, at + 1)) {
                    // Only letters join a word, so digits, punctuation and the row's edges all end
                    // one. A banned "colour" would be reported in "colour," but not in "colours".
                    bool startsWord = at == 0 || !std::isalpha(static_cast<unsigned char>(low[at - 1]));
                    size_t end = at + w.size();
                    bool endsWord = end == low.size() || !std::isalpha(static_cast<unsigned char>(low[end]));
                    if (startsWord && endsWord)
                        ADD_FAILURE() << p.where << ": \"" << w << "\"\n  " << trim(row);
                }
        }
}

// A running subject stays on the pages the fact sheet allows it, and each of
// those pages still has it (a stale row would allow a page nothing).
TEST(Facts, RunningSubjectsStayOnTheirPages) {
    for (const Subject& subject : facts().subjects) {
        // A row with no backticked expression would have nothing to search for.
        ASSERT_FALSE(subject.words.empty()) << subject.name;
        std::vector<std::regex> words;
        // Compiled once per subject, ahead of the page loop. A malformed expression in the fact
        // sheet throws here.
        for (const std::string& w : subject.words) words.emplace_back(w, std::regex::icase);
        // Collects the pages that have the subject, for the reverse check after the loop.
        std::set<std::string> found;
        for (const Page& p : issue()) {
            std::string text;  // the rows as one line, blanks run together
            // The added space keeps the last word of one row apart from the first of the next.
            // Padding shrinks to one space, so a phrase broken across rows still matches.
            for (const std::string& row : p.rows)
                for (char c : row + " ")
                    if (c != ' ' || (!text.empty() && text.back() != ' ')) text += c;
            for (size_t k = 0; k < words.size(); ++k) {
                std::smatch m;
                if (!std::regex_search(text, m, words[k])) continue;
                found.insert(p.where);
                EXPECT_TRUE(subject.pages.count(p.where))
                    << subject.name << " spreads to " << p.where << ": \"" << m.str() << "\"";
            }
        }
        for (const std::string& page : subject.pages)
            EXPECT_TRUE(found.count(page))
                << subject.name << " is allowed " << page << ", which no longer has it";
    }
}

// The list's size as the fact sheet states it is the Boards table's, and a page
// that counts the list's boards gives the same number.
TEST(Facts, TheBoardListIsAsLongAsTheTable) {
    const Facts& f = facts();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(f.boardList, m, std::regex(R"((\d+) boards on (\d+) lines)")))
        << f.boardList;
    // The captures point into f.boardList, which lives in the static facts and so outlasts them.
    EXPECT_EQ(std::stoi(m[1]), f.boards);
    EXPECT_EQ(std::stoi(m[2]), f.boardRows);
    // The whole phrase must stand on one row to be counted, as in "60 boards on our board list".
    static const std::regex counted(R"((\d+) boards on (this month's|our|the) (board |distribution )?list)");
    int counts = 0;
    for (const Page& p : issue())
        for (const std::string& row : p.rows)
            for (std::sregex_iterator it(row.begin(), row.end(), counted), end; it != end; ++it, ++counts)
                EXPECT_EQ(std::stoi((*it)[1]), f.boards) << p.where << "\n  " << trim(row);
    // Without this, rewording the phrase on the pages would leave the loop with nothing to compare
    // and the test passing.
    EXPECT_GT(counts, 0) << "no page counts the list's boards";
}

// The network's list of shared areas (Kettlebay News, page 3) names as many
// areas as its heading and the fact sheet count.
TEST(Facts, TheAreaListNamesEveryArea) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(facts().network, m, std::regex(R"((\d+) shared message areas)")))
        << facts().network;
    // Converted to a number now, because m is used again for the heading below.
    const int count = std::stoi(m[1]);
    const Page* list = nullptr;
    for (const Page& p : issue())
        if (p.where == "Kettlebay News 3") list = &p;
    ASSERT_NE(list, nullptr);
    // An area name is KB_ and capitals up to a word boundary, so one with a digit or a second
    // underscore would not be counted.
    static const std::regex area(R"(\b(KB_[A-Z]+|QUILLWIRE)\b)"), heading(R"((\d+) areas, echoed)");
    std::set<std::string> names;
    // Stays 0 if the heading is not found, which then fails against the count.
    int headed = 0;
    for (const std::string& row : list->rows) {
        for (std::sregex_iterator it(row.begin(), row.end(), area), end; it != end; ++it)
            EXPECT_TRUE(names.insert(it->str()).second) << it->str() << " is listed twice";
        if (std::regex_search(row, m, heading)) headed = std::stoi(m[1]);
    }
    EXPECT_EQ(static_cast<int>(names.size()), count);
    EXPECT_EQ(headed, count) << "the list's heading";
}

// The checks themselves, on rows made up for the purpose.
TEST(Facts, SpeedsAndNumbersAreReadAsThePagesWriteThem) {
    EXPECT_EQ(speedsOn("(812) 555-0117 · 2400 to 9600 bps"), (std::vector<int>{2400, 9600}));
    EXPECT_EQ(speedsOn("V.34 callers, 28,800 bps; old line 14.4"), (std::vector<int>{28800, 14400}));
    EXPECT_EQ(speedsOn("Harbor Light (219) 555-0123 14400 Hank"), (std::vector<int>{14400}));
    // The dollar sign, the digit before 2400 and a year that is no known speed are each turned
    // away.
    EXPECT_TRUE(speedsOn("$2400, 124000 files, 1994").empty());
    // The second number has no area code and takes 219 from the first.
    EXPECT_EQ(numbersOn("(219) 555-0123 and 555-0124"),
              (std::vector<std::string>{"(219) 555-0123", "(219) 555-0124"}));
    EXPECT_EQ(numbersOn("call (317)555-0142 now"), (std::vector<std::string>{"(317) 555-0142"}));
}

}  // namespace
