/*
 * Finds the title, artist, group and date to print for one picture. readCredits chooses a reader
 * by the page's art flag: an art file gives its SAUCE fields converted to UTF-8, a page file is
 * opened again and its heading scanned. Both readers leave a field empty when they find nothing,
 * and readCredits takes an empty field as the sign to fall back, to the file name for the title
 * and to ISSUE_CREDITS for the rest.
 */
#include "tools/credits.h"

#include <fstream>

#include "screen/cp437.h"
#include "tools/ans_import.h"

const Credits ISSUE_CREDITS = {"", "Lou Ferreira", "Quillwire Press", "19941201"};
const char* const ISSUE_NAME = "Quillwire Magazine, Vol. 2 No. 12";

namespace {

const std::string PAGE_MARK = "␌";

std::string trimmed(std::string s) {
    size_t begin = s.find_first_not_of(' ');
    size_t end = s.find_last_not_of(' ');
    return begin == std::string::npos ? "" : s.substr(begin, end - begin + 1);
}

// The heading's credit lines; where it gives no title, a page of several is
// named for the heading's subject and its number, a page alone by its ␌ line.
Credits pageFileCredits(const SourcePage& page) {
    Credits c;
    std::ifstream in(page.file, std::ios::binary);
    std::string line, pageComment, subject;
    int pages = 0;
    const std::pair<const char*, std::string Credits::*> keys[] = {{"title:", &Credits::title},
                                                                   {"art:", &Credits::author},
                                                                   {"group:", &Credits::group},
                                                                   {"date:", &Credits::date}};
    while (std::getline(in, line)) {
        if (line.rfind(PAGE_MARK, 0) == 0) {
            if (++pages == page.number) pageComment = trimmed(line.substr(PAGE_MARK.size()));
            continue;
        }
        // Credit keys count only above the first page mark, so a page line that happens to start
        // with "art:" is never taken for a credit.
        if (pages > 0) continue;
        if (subject.empty()) subject = line.substr(0, line.find_first_of(":,."));
        for (const auto& [key, field] : keys)
            if (line.rfind(key, 0) == 0) c.*field = trimmed(line.substr(std::string(key).size()));
    }
    // Settled after the loop because the page total must be known: with the subject "Winter" and
    // three pages, page 2 becomes "Winter, page 2".
    if (c.title.empty())
        c.title =
            pages > 1 && !subject.empty() ? subject + ", page " + std::to_string(page.number) : pageComment;
    return c;
}

Credits artFileCredits(const SourcePage& page) {
    Credits c;
    if (auto sauce = readArtSauce(page.file)) {
        c = {cp437ToUtf8(sauce->title), cp437ToUtf8(sauce->author), cp437ToUtf8(sauce->group),
             cp437ToUtf8(sauce->date)};
    }
    return c;
}

}  // namespace

Credits readCredits(const SourcePage& page) {
    Credits c = page.art ? artFileCredits(page) : pageFileCredits(page);
    if (c.title.empty()) {
        // With no slash, find_last_of gives npos and adding 1 wraps to 0, so the whole path is the
        // name.
        std::string name = page.file.substr(page.file.find_last_of('/') + 1);
        c.title = name.substr(0, name.find_last_of('.'));
    }
    if (c.author.empty()) c.author = ISSUE_CREDITS.author;
    if (c.group.empty()) c.group = ISSUE_CREDITS.group;
    if (c.date.empty()) c.date = ISSUE_CREDITS.date;
    return c;
}
