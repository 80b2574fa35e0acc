// Page files: the pages of one source file, turned from UTF-8 into
// code-page-437 bytes, with where each came from.
#include "tools/page_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "screen/cp437.h"

namespace {

// None of these four symbols is in code page 437, so a mark can't be mistaken for a character that
// a page wants to show.
constexpr char32_t MARK_PAGE = 0x240C;   // ␌ starts a page
constexpr char32_t MARK_ESC = 0x241B;    // ␛ the escape byte
constexpr char32_t MARK_NO_LF = 0x2404;  // ␄ the page ends without a line feed
constexpr char32_t MARK_CR = 0x240D;     // ␍ a carriage return (interface texts)

// A character the source format can't hold, and what to write instead.
const char* forbiddenGlyph(int byte) {
    // Code page 437 has a glyph at each of these positions, such as • at 0x07 and ← at 0x1B, but a
    // console acts on the byte instead of drawing it.
    switch (byte) {
        case 0x07:
            return "is the BEL byte and can't be shown; use ∙ or · or ■";
        case 0x08:
            return "is the BS byte and can't be shown";
        case 0x09:
            return "is the TAB byte and can't be shown";
        case 0x0A:
            return "is the line-feed byte: end the line instead";
        case 0x0D:
            return "is the CR byte and can't be shown";
        case 0x1B:
            return "is the ESC byte: write ␛ for an escape";
        default:
            return nullptr;
    }
}

std::string describe(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    std::string s = buf;
    char utf[4];
    int n = appendUtf8(cp, utf);
    // Control characters are named by number alone, so that printing the message can't disturb the
    // terminal.
    if (cp >= 0x20) s += std::string(" '") + std::string(utf, n) + "'";
    return s;
}

// Converts one source line to code-page-437 bytes, appending to out.
void convertLine(const std::u32string& line, std::string& out, const std::string& at, Problems& problems) {
    for (char32_t cp : line) {
        // The marks are matched before the table lookup, which has no byte for them. A character
        // that fails is reported and left out while the rest of the line goes on, so one run shows
        // all the problems in a line.
        if (cp == MARK_ESC) {
            out.push_back('\x1b');
        } else if (cp == MARK_CR) {
            out.push_back('\r');
        } else if (cp == '\t') {
            problems.add(at, "a TAB character: use spaces");
        } else if (cp == '\r') {
            problems.add(at, "a CR character: save the file with LF line ends");
        } else {
            int byte = unicodeToCp437(cp);
            if (byte < 0) {
                problems.add(at, describe(cp) + " has no code-page-437 byte");
            } else if (const char* why = forbiddenGlyph(byte)) {
                problems.add(at, describe(cp) + " " + why);
            } else {
                out.push_back(static_cast<char>(byte));
            }
        }
    }
}

}  // namespace

std::string where(const std::string& file, int line, int page) {
    std::string s = file + ":" + std::to_string(line);
    if (page > 0) s += ": page " + std::to_string(page);
    return s;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

std::vector<SourcePage> readPageFile(const std::string& path, Problems& problems) {
    std::vector<SourcePage> pages;
    // Binary mode stops the library from turning CR LF into LF, so convertLine gets to see a stray
    // CR and report it.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problems.add(path, "can't be read");
        return pages;
    }
    std::string name = path;
    std::string raw;
    int lineNo = 0;
    bool lastEndedWithoutLf = false;
    std::u32string line;
    while (std::getline(in, raw)) {
        // Counted before the line is decoded, so a rejected line still keeps later line numbers
        // right.
        ++lineNo;
        if (!decodeUtf8(raw, line)) {
            problems.add(where(name, lineNo), "is not valid UTF-8");
            continue;
        }
        if (!line.empty() && line[0] == MARK_PAGE) {
            SourcePage page;
            page.file = name;
            page.number = static_cast<int>(pages.size()) + 1;
            page.firstLine = lineNo + 1;
            // The page mark takes three bytes in UTF-8; what follows it is the page's comment.
            std::string rest(raw.begin() + 3, raw.end());
            // The comment doubles as a list of flags. Punctuation is stripped from the end of each
            // word, so "scrolls," counts as well as "scrolls".
            for (auto w : words(rest)) {
                while (!w.empty() && std::ispunct(static_cast<unsigned char>(w.back()))) w.pop_back();
                if (w == "scrolls") page.scrollsAllowed = true;
                if (w == "unfilled") page.unfilled = true;
            }
            pages.push_back(page);
            lastEndedWithoutLf = false;
            continue;
        }
        if (pages.empty()) continue;  // the file's heading comment
        SourcePage& page = pages.back();
        std::string at = where(name, lineNo, page.number);
        // Even a blank line here is reported, since it would add a line feed after the page was
        // said to end without one. The next page mark clears the flag.
        if (lastEndedWithoutLf) {
            problems.add(at, "text after a line that ends the page with ␄");
            continue;
        }
        // The closing mark is removed before the search below, so that any mark still found is a
        // misplaced one. "ab␄" gives the two bytes "ab", while "ab" gives three with its line
        // feed.
        bool noLf = !line.empty() && line.back() == MARK_NO_LF;
        if (noLf) line.pop_back();
        if (std::find(line.begin(), line.end(), MARK_NO_LF) != line.end())
            problems.add(at, "␄ may only end the page's last line");
        convertLine(line, page.bytes, at, problems);
        if (noLf) {
            lastEndedWithoutLf = true;
        } else {
            // getline removed the line feed, so it is put back; a last line that lacks one in the
            // file gets it too.
            page.bytes.push_back('\n');
        }
    }
    if (pages.empty()) problems.add(name, "holds no page (a page starts with a line beginning ␌)");
    return pages;
}
