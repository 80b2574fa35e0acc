/*
 * Reads a unit's manifest into declarations that carry their pages, and checks those declarations
 * and pages against the rules of the console. readUnit handles one line at a time; a line it can't
 * use is reported and left out, and reading goes on. checkUnit then walks the declarations in
 * manifest order and hands most pages to checkScreen, which first scans the bytes and, only if
 * they raise nothing, plays them through a ScreenModel to find scrolling and the cursor's last
 * row. Findings gather in the caller's Problems, so one run can report many of them.
 */
#include "tools/content_source.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "screen/cp437.h"
#include "screen/csi_tokenizer.h"
#include "screen/key_codes.h"
#include "screen/screen_model.h"
#include "tools/ans_import.h"
#include "tools/page_file.h"
#include "tools/intro_shuffle.h"

namespace {

// Counts the line feeds before the offset, so a line feed belongs to the line it ends. With
// firstLine 12 and two line feeds before the offset the answer is 14.
int lineOfOffset(const SourcePage& page, size_t offset) {
    return page.firstLine + static_cast<int>(std::count(
                                page.bytes.begin(), page.bytes.begin() + static_cast<long>(offset), '\n'));
}

// An empty string is refused as well, since readUnit passes what this accepts to std::stoul, which
// throws when it finds no digit.
bool isDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "H A B C D J s u m": the finals the console knows, for the message.
std::string knownFinals() {
    std::string s;
    // Reads the tokenizer's own table, so the message follows when a final is added there.
    for (const CsiFinal& row : CSI_FINALS) {
        if (!s.empty()) s += ' ';
        s += static_cast<char>(row.final);
    }
    return s;
}

// Checks one escape sequence against the content's subset; params is its
// parameter text as written.
const char* badSequence(const CsiSequence& seq, const std::string& params) {
    if (seq.foreign) return "has a parameter that is not a number";
    // A sequence written without parameters still stands for one default number, so the checks
    // below look at one at least.
    const int numbers = std::max(seq.count, 1);
    auto num = [&](int k) { return seq.given[k] ? seq.values[k] : 1; };  // as written, omitted is 1
    switch (csiOp(seq.final)) {
        case CsiOp::eraseDisplay:
            // Compares the text as written, so a bare ␛[J and ␛[02J are refused too.
            return params == "2" ? nullptr : "clears other than the whole screen (only ␛[2J)";
        case CsiOp::cursorPosition:
            if (numbers > 2) return "positions with more than two numbers";
            // An omitted number counts as 1 and passes, but a written 0 stays 0 and is refused.
            if (num(0) < 1 || num(0) > 23) return "positions the cursor outside rows 1 to 23";
            if (numbers == 2 && (num(1) < 1 || num(1) > 79))
                return "positions the cursor outside columns 1 to 79";
            return nullptr;
        case CsiOp::cursorUp:
        case CsiOp::cursorDown:
        case CsiOp::cursorForward:
        case CsiOp::cursorBack:
            if (numbers != 1 || num(0) < 1) return "moves by something other than one count";
            return nullptr;
        case CsiOp::saveCursor:
        case CsiOp::restoreCursor:
            return params.empty() ? nullptr : "saves or restores with parameters";
        case CsiOp::setAttributes:
            // An omitted attribute means 0, a reset, unlike the counts and positions above, so num
            // isn't used here. The second bound keeps k within the parameters that are stored.
            for (int k = 0; k < numbers && k < CSI_MAX_PARAMS; ++k) {
                int v = seq.given[k] ? seq.values[k] : 0;
                bool ok = v == 0 || v == 1 || v == 5 || (v >= 30 && v <= 37) || (v >= 40 && v <= 47);
                if (!ok) return "sets an attribute outside 0, 1, 5, 30-37, 40-47";
            }
            return nullptr;
        case CsiOp::unknown:
            break;
    }
    // Static because the caller gets a bare pointer into it; the other answers are string
    // literals, which last as long.
    static const std::string unknown = "is not one of the console's sequences (" + knownFinals() + ")";
    return unknown.c_str();
}

// One line of a text page as the reader sees it, for the ragged-line check.
struct ShownLine {
    std::string text;           // the visible characters, trailing blanks dropped
    size_t indent = 0;          // leading blanks
    bool colourBefore = false;  // an escape sequence before its first character
    bool colourAfter = false;   // an escape sequence after its last character
};

// Splits a raw line into what is seen and where its colours change. A sequence between two words
// sets colourAfter for a moment and the next visible character clears it, so in the end only
// changes at the line's edges are marked.
ShownLine shownLine(const std::string& raw) {
    ShownLine l;
    bool seen = false;  // a visible character other than a blank so far
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\x1b') {
            // Starts past the ESC and the [ and stops at the final letter; the loop's own ++i then
            // steps over that letter.
            size_t end = i + 2;
            while (end < raw.size() && !std::isalpha(static_cast<unsigned char>(raw[end]))) ++end;
            if (seen)
                l.colourAfter = true;
            else
                l.colourBefore = true;
            i = end;
            continue;
        }
        if (raw[i] != ' ') {
            seen = true;
            l.colourAfter = false;  // only a sequence after the last character counts
        }
        l.text += raw[i];
    }
    while (!l.text.empty() && l.text.back() == ' ') l.text.pop_back();
    l.indent = l.text.find_first_not_of(' ');
    // A blank line has no first character, and npos would spoil the arithmetic and comparisons
    // made with indent later.
    if (l.indent == std::string::npos) l.indent = 0;
    return l;
}

bool hasLetter(const std::string& s) {
    // The cast matters because bytes above 0x7F may be negative as char, which isalpha doesn't
    // accept.
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// Columns set by hand (a table, a term and its meaning) show a run of blanks
// inside the line.
bool setInColumns(const ShownLine& l) {
    // The search begins at the indent, so leading blanks don't count as a column gap; trailing
    // ones are already gone.
    return l.text.find("  ", l.indent) != std::string::npos;
}

// A line that opens an item of a list: a bullet or other sign, a number, or a
// label ending in a colon ("FOUND:", "GRANDMA:").
bool opensItem(const ShownLine& l) {
    // Needs a line that isn't blank, which holds for the lines of a paragraph since each has a
    // letter. When the line is a single word, find gives npos and substr stops at the end of the
    // text.
    const std::string word = l.text.substr(l.indent, l.text.find(' ', l.indent) - l.indent);
    const auto first = static_cast<unsigned char>(word[0]);
    // Quotation marks are let through because ordinary prose can begin with them.
    if (!std::isalnum(first) && first != '"' && first != '\'') return true;
    return std::isdigit(first) || word.back() == ':';
}

// A line inside a paragraph that stops short: the next line's first word would
// have fitted within the paragraph's measure, its longest line. A paragraph is a
// run of lines with words, set in one colour, not in columns.
void checkFilled(const SourcePage& page, Problems& problems) {
    std::vector<ShownLine> lines;
    std::stringstream in(page.bytes);
    for (std::string raw; std::getline(in, raw);) lines.push_back(shownLine(raw));
    // Looks at line i + 1, so the caller must first make sure there is one. A line without
    // letters, such as a blank one or a rule, parts two paragraphs, and so does a colour change
    // between them.
    auto joined = [&](size_t i) {
        const ShownLine &a = lines[i], &b = lines[i + 1];
        return hasLetter(a.text) && hasLetter(b.text) && !a.colourAfter && !b.colourBefore &&
               !setInColumns(a) && !setInColumns(b);
    };
    for (size_t start = 0; start < lines.size();) {
        size_t end = start;  // the paragraph is lines start..end
        while (end + 1 < lines.size() && joined(end)) ++end;
        // measure becomes the longest line's length, indent included, and body the smallest
        // indent. Both need the whole paragraph, so they are found before any line is judged.
        size_t measure = 0, body = lines[start].indent;
        for (size_t i = start; i <= end; ++i) {
            measure = std::max(measure, lines[i].text.size());
            body = std::min(body, lines[i].indent);
        }
        // Whether the next line goes on with a line's words or starts afresh:
        // an item of a list goes on in its hanging indent, a paragraph whose
        // first line is indented goes on at the body's indent.
        size_t hang = std::string::npos;
        // hang is the indent at which the current list item goes on, npos outside an item. The
        // last line of a paragraph is never judged, since it has no next line whose word could
        // move up.
        for (size_t i = start; i < end; ++i) {
            const ShownLine &a = lines[i], &b = lines[i + 1];
            bool goesOn;
            if (opensItem(b)) {
                goesOn = false;
            } else if (b.indent > a.indent) {
                // For an item that opens at column 0 with its next line at indent 2, hang becomes
                // 2, and further lines at indent 2 count as the same item. A deeper line after
                // plain text starts something new.
                goesOn = opensItem(a);
                if (goesOn) hang = b.indent;
            } else if (b.indent < a.indent) {
                // This is the paragraph with an indented first line: its second line drops back to
                // the body's indent. Inside a list item the same step back means that the item is
                // over.
                goesOn = b.indent == body && hang == std::string::npos && !opensItem(a);
            } else {
                goesOn = b.indent == body || b.indent == hang;
            }
            // A new item or a step back out of one ends the old hanging indent; kept, it would
            // join later lines that merely share that column.
            if (opensItem(b) || (b.indent < a.indent && !goesOn)) hang = std::string::npos;
            if (!goesOn) continue;
            const size_t word = b.text.find(' ', b.indent) - b.indent;
            // The 1 is the blank before the moved word, and min covers a line of one word, where
            // find gave npos. A line of 40 characters and a next word of 6 make 47: ragged if the
            // measure is 50, filled if it is 46.
            const size_t fits = a.text.size() + 1 + std::min(word, b.text.size() - b.indent);
            if (fits <= measure)
                problems.warn(where(page.file, page.firstLine + static_cast<int>(i), page.number),
                              "a ragged line: \"" + b.text.substr(b.indent, word) +
                                  "\" fits at its end (mark the ␌ line `unfilled` if meant)");
        }
        start = end + 1;
    }
}

}  // namespace

Unit readUnit(const std::string& dir, Problems& problems) {
    Unit unit;
    unit.dir = dir;
    // Without this a trailing slash would leave the unit's name empty: content/ads/ must give ads.
    std::string trimmed = dir;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    unit.name = trimmed.substr(trimmed.find_last_of('/') + 1);
    std::string manifest = trimmed + "/unit.txt";
    std::ifstream in(manifest);
    if (!in) {
        problems.add(manifest, "can't be read");
        return unit;
    }
    std::string raw;
    int lineNo = 0;
    auto file = [&](const std::string& f) { return trimmed + "/" + f; };
    // Picture pages may come from page files or art files, one after another.
    auto screens = [&](const std::vector<std::string>& w, size_t from) {
        std::vector<SourcePage> pages;
        // Pages keep the order in which the manifest names their files, and a file may add
        // several.
        for (size_t k = from; k < w.size(); ++k) {
            auto more = readScreenFile(file(w[k]), problems);
            pages.insert(pages.end(), more.begin(), more.end());
        }
        return pages;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        auto w = words(raw);
        if (w.empty() || w[0][0] == '#') continue;
        std::string at = where(manifest, lineNo);
        Declaration d;
        d.line = lineNo;
        const std::string& verb = w[0];
        if (verb == "section" && w.size() >= 3) {
            d.kind = DeclKind::section;
            d.name = w[1];
            auto pos = raw.find(w[1]) + w[1].size();
            // Cut from the raw line, not put together from the split words, so runs of blanks
            // inside the label stay as typed.
            d.label = raw.substr(raw.find_first_not_of(" \t", pos));
            while (!d.label.empty() && (d.label.back() == ' ' || d.label.back() == '\t')) d.label.pop_back();
        } else if (verb == "menu" && w.size() == 2) {
            d.kind = DeclKind::menu;
            d.pages = screens(w, 1);
        } else if (verb == "item" && (w.size() == 4 || (w.size() > 4 && w[2] == "article")) &&
                   w[1].size() == 1) {
            // An article may name several files; a screen or submenu has exactly one word after
            // its kind. The letter is a single byte here, and checkUnit judges whether it is
            // allowed.
            d.kind = DeclKind::item;
            d.letter = w[1][0];
            if (w[2] == "article") {
                d.itemKind = ItemKind::article;
                d.pages = screens(w, 3);
            } else if (w[2] == "screen") {
                d.itemKind = ItemKind::screen;
                d.pages = screens(w, 3);
            } else if (w[2] == "submenu") {
                d.itemKind = ItemKind::subMenu;
                d.subMenu = w[3];
            } else {
                problems.add(at, "an item is an article, a screen or a submenu");
                continue;
            }
        } else if ((verb == "notice" && w.size() >= 3) ||
                   ((verb == "screen" || verb == "intro" || verb == "popup") && w.size() == 3)) {
            // The condition above lets through four verbs only, so what is left at the end is a
            // popup. A notice may list several files, the other three take one.
            d.kind = verb == "notice"   ? DeclKind::notice
                     : verb == "screen" ? DeclKind::screen
                     : verb == "intro"  ? DeclKind::intro
                                        : DeclKind::popup;
            d.name = w[1];
            if (d.kind == DeclKind::intro) {
                d.pages.push_back(scatterPictureFile(file(w[2]), problems));
            } else if (d.kind == DeclKind::popup) {
                d.pages = readPageFile(file(w[2]), problems);
            } else {
                d.pages = screens(w, 2);
            }
        } else if (verb == "entry" && w.size() == 4 && w[1].size() == 1 && (w[2] == "section" || w[2] == "notice")) {
            d.kind = DeclKind::entry;
            d.letter = w[1][0];
            d.notices = w[2] == "notice";
            d.subMenu = w[3];
        } else if (verb == "text" && (w.size() == 3 || (w.size() == 4 && isDigits(w[3])))) {
            d.kind = DeclKind::text;
            d.name = w[1];
            auto pages = readPageFile(file(w[2]), problems);
            // Page numbers count from 1, and 1 is the default. A file that yielded no pages fails
            // the next test as well, since 1 > 0, so pages[index - 1] stays in range.
            size_t index = w.size() == 4 ? std::stoul(w[3]) : 1;
            if (index < 1 || index > pages.size()) {
                problems.add(at, "names a page that the file doesn't have");
                continue;
            }
            d.pages.push_back(pages[index - 1]);
        } else {
            problems.add(at, "is not a declaration this format knows: " + raw);
            continue;
        }
        unit.declarations.push_back(std::move(d));
    }
    return unit;
}

// Works in two passes. The byte scan runs to the end and settles picture and lines; endRow, rows
// and scrollsWithPrompt are filled in only when the page gets through to the console model. A null
// prompt means that none is written after this page, which differs from an empty one.
PageFacts checkScreen(const SourcePage& page, const char* prompt, Problems& problems) {
    PageFacts facts;
    const std::string& b = page.bytes;
    ArtPlaces art(page);
    auto at = [&](size_t offset) {
        return page.art ? art.at(offset) : where(page.file, lineOfOffset(page, offset), page.number);
    };
    // problems may already hold findings from other pages, so this page's own are told by the
    // growth of the list.
    size_t problemsBefore = problems.messages.size();

    for (size_t i = 0; i < b.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        if (c == 0) problems.add(at(i), "a zero byte");
        if (c == '\r') problems.add(at(i), "a CR byte");
    }
    if (b.compare(0, 4, "\x1b[2J") != 0) problems.add(at(0), "does not begin with ␛[2J");

    // Every escape sequence must be one of the content's subset, framed as the
    // console frames it.
    CsiTokenizer csi;
    size_t begun = 0;  // where the sequence being read began
    for (size_t i = 0; i < b.size(); ++i) {
        const auto byte = static_cast<uint8_t>(b[i]);
        CsiTokenizer::Step step = csi.push(byte);
        // The byte that broke the sequence off has not been used yet and is pushed again. The
        // report comes before that, while begun still points at the broken sequence; if the byte
        // is itself an ESC, begun moves to it below.
        if (step == CsiTokenizer::Step::brokenOff) {
            problems.add(at(begun), "an escape sequence broken off by a control byte");
            step = csi.push(byte);
        }
        if (step == CsiTokenizer::Step::more && byte == KEY_ESC) begun = i;
        if (step == CsiTokenizer::Step::dropped) problems.add(at(begun), "␛ not followed by [");
        if (step != CsiTokenizer::Step::sequence) continue;
        const CsiSequence& seq = csi.sequence();
        // Leaves out the ESC, the [ and the final. For ␛[12;5H begun at byte 100, the H is at 106
        // and the text has 106 - 100 - 2 = 4 characters, "12;5".
        std::string params = b.substr(begun + 2, i - begun - 2);
        if (const char* why = badSequence(seq, params))
            problems.add(at(begun), "␛[" + params + std::string(1, static_cast<char>(seq.final)) + " " + why);
        // Moving, placing, saving or restoring the cursor makes a page a picture. Clearing and
        // colours don't, so a coloured text stays a text page and keeps its limit of 22 lines.
        if (std::strchr("HABCDsu", seq.final)) facts.picture = true;
    }
    if (csi.inSequence())
        problems.add(at(begun),
                     begun + 1 == b.size() ? "␛ not followed by [" : "an escape sequence that never ends");

    facts.lines = static_cast<int>(std::count(b.begin(), b.end(), '\n'));
    // A last line without a line feed counts too: two lines parted by one line feed are 2, not 1.
    if (!b.empty() && b.back() != '\n') ++facts.lines;
    if (!facts.picture && facts.lines > 22)
        problems.add(at(0), "a text page of " + std::to_string(facts.lines) + " lines (at most 22)");
    // Scroll counts and cursor rows are worked out only for a page whose bytes passed.
    if (problems.messages.size() != problemsBefore) return facts;

    // Run it through the console model, a line (of an art file, a byte) at a
    // time to name where it scrolls.
    ScreenModel model;
    size_t start = 0;
    while (start < b.size()) {
        // For an art page end becomes start + 1, a single byte; otherwise the piece runs through
        // the next line feed, or to the end of the page if there is none.
        size_t end = page.art ? start : b.find('\n', start);
        end = end == std::string::npos ? b.size() : end + 1;
        long before = model.scrollCount();
        model.feed(b.data() + start, end - start);
        // A text page may scroll here and is measured further; a picture stops at its first
        // scroll, as its later rows would no longer be where they were drawn.
        if (model.scrollCount() != before && facts.picture) {
            problems.add(at(start), "the picture scrolls the screen here");
            return facts;
        }
        start = end;
    }
    long pageScrolls = model.scrollCount();
    facts.endRow = model.frame().cursorRow + 1;
    // cursorRow counts from 0, so it equals the lines finished; a line begun but not ended adds
    // one, and so does each row scrolled off. Two lines give 2 with or without a closing line
    // feed.
    facts.rows =
        model.frame().cursorRow + (model.frame().cursorCol > 0 ? 1 : 0) + static_cast<int>(pageScrolls);
    if (facts.picture && facts.endRow > 24)
        problems.add(at(b.size() ? b.size() - 1 : 0), "the picture leaves the cursor below row 24");
    // shownLine trusts that each ESC opens a whole sequence, so this has to come after the scan
    // above.
    if (!facts.picture && !page.art && !page.unfilled) checkFilled(page, problems);
    model.feed("\n", 1);
    const long scrollsWhenShown = model.scrollCount();  // with putScreen's newline
    if (scrollsWhenShown > 0 && facts.picture && pageScrolls == 0)
        problems.add(at(b.size() ? b.size() - 1 : 0), "scrolls when written (putScreen's newline)");
    if (prompt) {
        // The count runs from the start of the page, so it takes in the scrolls of the page, of
        // the newline and of the prompt.
        model.feed(prompt, std::strlen(prompt));
        facts.scrollsWithPrompt = static_cast<int>(model.scrollCount());
        if (facts.scrollsWithPrompt > 0 && !page.scrollsAllowed)
            problems.add(at(0),
                         "scrolls by " + std::to_string(facts.scrollsWithPrompt) +
                             " row(s) when the prompt is written (mark its ␌ line `scrolls` if meant)");
    }
    return facts;
}

void checkUnit(const Unit& unit, const std::string& prompt, Problems& problems) {
    std::string manifest = unit.dir + "/unit.txt";
    bool inSection = false, haveMenu = false;
    // Items and entries have separate sets, so an item and an entry may share a letter, but two
    // items may not.
    std::set<char> letters, entryLetters;
    int items = 0;
    for (const Declaration& d : unit.declarations) {
        std::string at = where(manifest, d.line);
        // Only reports; the cases go on to loop over whatever pages there are, none or several.
        auto onePage = [&]() {
            if (d.pages.size() != 1) problems.add(at, "needs a file of exactly one page");
        };
        switch (d.kind) {
            case DeclKind::section:
                if (inSection) problems.add(at, "a unit holds one section");
                inSection = true;
                break;
            case DeclKind::menu:
                if (!inSection) problems.add(at, "a menu belongs after its section line");
                haveMenu = true;
                onePage();
                for (auto& p : d.pages) {
                    PageFacts f = checkScreen(p, nullptr, problems);
                    if (!f.picture) problems.add(at, "a menu is a full-screen picture");
                }
                break;
            case DeclKind::item:
                if (!inSection) problems.add(at, "an item belongs after its section line");
                ++items;
                // R is barred for items but not for entries, which are tested further down. A
                // submenu item has no pages, so nothing but its letter and place is checked.
                if (d.letter < 'A' || d.letter > 'Z' || d.letter == 'I' || d.letter == 'Q' || d.letter == 'R')
                    problems.add(at, "item letters are upper-case letters other than I, Q and R");
                if (!letters.insert(d.letter).second) problems.add(at, "the letter is used twice");
                if (d.itemKind == ItemKind::article) {
                    if (d.pages.empty()) problems.add(at, "an article needs at least one page");
                    // Articles and notices are checked with the prompt, so the row it takes counts
                    // against the page; menus, screens and intros are checked without it.
                    for (auto& p : d.pages) checkScreen(p, prompt.c_str(), problems);
                } else if (d.itemKind == ItemKind::screen) {
                    onePage();
                    for (auto& p : d.pages)
                        if (!checkScreen(p, nullptr, problems).picture)
                            problems.add(at, "a screen item is a full-screen picture");
                }
                break;
            case DeclKind::notice:
                for (auto& p : d.pages)
                    if (!checkScreen(p, prompt.c_str(), problems).picture)
                        problems.add(where(p.file, p.firstLine, p.number),
                                     "a notice page is a full-screen picture");
                break;
            case DeclKind::screen:
            case DeclKind::intro:
                onePage();
                for (auto& p : d.pages) checkScreen(p, nullptr, problems);
                break;
            case DeclKind::popup: {
                onePage();
                for (auto& p : d.pages) {
                    // 17 lines of 49 characters and a line feed are 850 bytes. This test must come
                    // first: it keeps the indexes below in range, the highest being 16 * 50 + 49 =
                    // 849.
                    if (p.bytes.size() != 17 * 50) {
                        problems.add(at, "a pop-up text is 17 lines of 49 characters");
                        continue;
                    }
                    for (int r = 0; r < 17; ++r)
                        if (p.bytes[r * 50 + 49] != '\n' ||
                            std::any_of(p.bytes.begin() + r * 50, p.bytes.begin() + r * 50 + 49,
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
                            problems.add(where(p.file, p.firstLine + r, p.number),
                                         "a pop-up line is 49 characters with no control byte");
                }
                break;
            }
            case DeclKind::text:
                for (auto& p : d.pages)
                    if (p.bytes.find('\0') != std::string::npos) problems.add(at, "a zero byte");
                break;
            case DeclKind::entry:
                if (d.letter < 'A' || d.letter > 'Z' || d.letter == 'I' || d.letter == 'Q')
                    problems.add(at, "entry letters are upper-case letters other than I and Q");
                if (!entryLetters.insert(d.letter).second) problems.add(at, "the letter is used twice");
                break;
        }
    }
    // Both tests wait for the end of the walk, when all items and the menu have been seen. A unit
    // without a section needs neither.
    if (inSection && !haveMenu) problems.add(manifest, "the section has no menu");
    if (inSection && (items < 1 || items > 10)) problems.add(manifest, "a section has 1 to 10 items");
}

// Reads the whole main unit, so faults in its manifest are reported here too. The first match
// wins, and at(0) finds a page because readUnit keeps a text declaration only after giving it one.
// Without a match the answer is an empty string and a problem.
std::string readNavPrompt(const std::string& mainDir, Problems& problems) {
    const Unit unit = readUnit(mainDir, problems);
    for (const Declaration& d : unit.declarations)
        if (d.kind == DeclKind::text && d.name == "navPromptText") return d.pages.at(0).bytes;
    problems.add(mainDir + "/unit.txt", "declares no navPromptText, the navigator's prompt");
    return {};
}

// Swaps the last part of the path for main: content/ads/ gives content/main, and a bare ads gives
// main. Whether that folder exists isn't looked at here.
std::string mainUnitBeside(const std::string& unitDir) {
    std::string trimmed = unitDir;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    return (slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1)) + "main";
}
