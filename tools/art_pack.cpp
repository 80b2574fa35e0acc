/*
 * Turns the units' full-screen pictures into a folder of .ans files with a description and an
 * index. packEntries picks the pages by running checkScreen on them, and its list then drives the
 * export, the artists' names and the index rows. Each entry points into the units it came from, so
 * they must outlive the list and stay unchanged while it is in use. A picture that fails to export
 * or write is reported and makes the result false, but the remaining files are still tried.
 */
#include "tools/art_pack.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>

#include "screen/cp437.h"
#include "tools/ans_export.h"

namespace {

constexpr size_t DIZ_WIDTH = 45, DIZ_LINES = 10;

const char* const MONTHS[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

// A file name from our own manifests, reduced to letters, digits and dashes.
std::string fileName(const std::string& unit, const SourcePage& page, bool numbered) {
    // Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole name is kept. With
    // unit main, page 2 of content/Big_Ads.qw becomes main-big-ads-2.ans when numbered.
    std::string stem = page.file.substr(page.file.find_last_of('/') + 1);
    stem = stem.substr(0, stem.find_last_of('.'));
    std::string name = unit + "-" + stem + (numbered ? "-" + std::to_string(page.number) : "");
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    }
    return name + ".ans";
}

bool isPicture(const SourcePage& page) {
    // checkScreen scans every escape sequence before it can return early, so the flag holds for a
    // page with faults too; the faults themselves are dropped here.
    Problems ignored;
    return checkScreen(page, nullptr, ignored).picture;
}

std::string issueMonth() {
    const std::string& d = ISSUE_CREDITS.date;
    // The date must begin with four digits of the year and two of the month, 01 to 12: 03 picks
    // MONTHS[2], March.
    int month = std::stoi(d.substr(4, 2));
    return std::string(MONTHS[month - 1]) + " " + d.substr(0, 4);
}

// Words into lines of at most width characters.
std::vector<std::string> wrap(const std::string& text, size_t width) {
    std::vector<std::string> lines(1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        // The 1 is the blank that would join the word to the line. The test for an empty line
        // keeps a word wider than the line, which is cut to width, from leaving a blank line ahead
        // of it.
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width) lines.emplace_back();
        lines.back() += (lines.back().empty() ? "" : " ") + word.substr(0, width);
    }
    return lines;
}

// Creates or replaces one file of the pack, never through a link that points
// elsewhere.
bool writeFileIn(const std::string& dir, const std::string& name, const std::string& bytes,
                 Problems& problems) {
    std::string path = dir + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        problems.add(path, std::string("can't be written: ") + std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
        // error ends it and shows below as a short count.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // close stands first so that the descriptor is released even after a short write; it can also
    // report a write error that comes late.
    if (::close(fd) != 0 || done != bytes.size()) {
        problems.add(path, "can't be written");
        return false;
    }
    return true;
}

std::string dosText(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += utf8ToCp437(l, '?') + "\r\n";
    return out;
}

// A column of the index: cut to its width less one, then padded.
std::string padded(std::string s, size_t width) {
    std::u32string text;
    if (decodeUtf8(s, text) && text.size() >= width) {
        text.resize(width - 1);
        s.clear();
        char buf[4];
        for (char32_t cp : text) s.append(buf, appendUtf8(cp, buf));
    }
    // text counts characters and s counts bytes: ten characters in twelve bytes, padded to 36, get
    // 26 blanks. A string cut above has width - 1 characters and so gets one blank, which keeps
    // the columns apart.
    s.resize(s.size() + width - std::min(width, text.size()), ' ');
    return s;
}

std::string packIndex(const std::vector<PackEntry>& entries) {
    std::vector<std::string> lines = {
        std::string(ISSUE_NAME) + ", " + issueMonth() + ": the issue's pictures as ANSI art", "",
        padded("file", 34) + padded("title", 36) + padded("art", 21) + "source"};
    for (const PackEntry& e : entries)
        lines.push_back(padded(e.name, 34) + padded(e.credits.title, 36) + padded(e.credits.author, 21) +
                        e.source);
    return dosText(lines);
}

}  // namespace

std::vector<PackEntry> packEntries(const std::vector<Unit>& units) {
    std::vector<PackEntry> entries;
    std::set<std::pair<std::string, int>> seen;
    for (const Unit& unit : units)
        for (const Declaration& d : unit.declarations) {
            if (d.kind == DeclKind::popup || d.kind == DeclKind::text) continue;
            for (const SourcePage& p : d.pages) {
                // The insert runs first, so a page named by several declarations is tested once
                // and listed under the first of them.
                if (!seen.insert({p.file, p.number}).second || !isPicture(p)) continue;
                bool numbered = std::count_if(d.pages.begin(), d.pages.end(),
                                              [&](const SourcePage& q) { return q.file == p.file; }) > 1;
                std::string file = p.file.substr(p.file.find_last_of('/') + 1);
                entries.push_back(
                    {fileName(unit.name, p, numbered), &p, readCredits(p),
                     unit.name + "/" + file + (numbered ? " page " + std::to_string(p.number) : "")});
            }
        }
    return entries;
}

std::string packDescription(const std::vector<PackEntry>& entries) {
    std::vector<std::string> artists;
    for (const PackEntry& e : entries)
        if (std::find(artists.begin(), artists.end(), e.credits.author) == artists.end())
            artists.push_back(e.credits.author);
    std::vector<std::string> lines = {ISSUE_NAME, "ANSI art pack, " + issueMonth(), ""};
    for (const std::string& l :
         wrap(std::to_string(entries.size()) + " pictures of the issue: menus, ads, the gallery, notices and "
                                               "closing screens, each a .ans with its SAUCE.",
              DIZ_WIDTH))
        lines.push_back(l);
    // The artists, as many as fit before a blank line and the group close it.
    size_t room = DIZ_LINES - lines.size() - 2;
    std::string art = "Art:";
    size_t shown = 0;
    // Three heading lines and the three that the sentence wraps to leave 10 - 6 - 2 = 2 lines for
    // the names. Each name is tried together with the closing words, so the text fits wherever the
    // loop stops.
    while (shown < artists.size()) {
        std::string more = art + " " + artists[shown] + ",";
        if (wrap(more + " and others.", DIZ_WIDTH).size() > room) break;
        art = more;
        ++shown;
    }
    if (shown == artists.size()) {
        art.back() = '.';
    } else {
        art += " and others.";
    }
    if (!artists.empty())
        for (const std::string& l : wrap(art, DIZ_WIDTH)) lines.push_back(l);
    lines.push_back("");
    lines.push_back(ISSUE_CREDITS.group);
    return dosText(lines);
}

bool writeArtPack(const std::string& dir, const std::vector<PackEntry>& entries, Problems& problems) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        problems.add(dir, "can't be made a folder for the pack" + (ec ? ": " + ec.message() : std::string()));
        return false;
    }
    bool ok = true;
    for (const PackEntry& e : entries) {
        std::string file, error;
        if (!exportScreen(*e.page, file, error)) {
            problems.add(e.source, error);
            ok = false;
            continue;
        }
        // The write stands left of && so that it runs even after an earlier failure.
        ok = writeFileIn(dir, e.name, file, problems) && ok;
    }
    ok = writeFileIn(dir, "FILE_ID.DIZ", packDescription(entries), problems) && ok;
    return writeFileIn(dir, "INDEX.TXT", packIndex(entries), problems) && ok;
}
