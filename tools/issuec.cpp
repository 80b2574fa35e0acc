// issuec: turns one folder of the issue's sources into a C++ unit of
// code-page-437 data, after checking every Screen against the layout rules.
// The navigator's prompt, under which article and notice pages are checked, is
// read from the main unit beside the folder.
//
//   issuec --compile DIR --out FILE   check, then write the unit's C++ source
//   issuec --check DIR...             check only
//   issuec --report DIR...            check, and list every page's bytes and rows
//   issuec --from-ans [--tidy] FILE.ans
//                                     check an ANSI art file, print it as a page file;
//                                     --tidy first drops CR before LF and puts ␛[2J first
//   issuec --pack OUT [DIR...]        write the pictures as an art pack into OUT
//                                     (DIR: the unit folders, by default issue/*)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/ans_import.h"
#include "tools/art_pack.h"
#include "tools/content_source.h"

namespace {

int usage() {
    std::cerr << "usage: issuec --compile DIR --out FILE | --check DIR... | --report DIR...\n"
                 "       issuec --from-ans [--tidy] FILE.ans | --pack OUT [DIR...]\n";
    return 2;
}

// A C++ string literal of the bytes, split after each line feed for reading.
std::string literal(const std::string& bytes) {
    std::string out = "\"";
    size_t lineLength = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Taken as unsigned so that bytes from 0x80 up compare as large values; a signed char
        // would make them negative.
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F || c == '?') {
            // An octal escape ends after three digits, so a digit that follows in the text can't
            // be drawn into it, as it could with a hex escape: ESC then "2" becomes \0332. The
            // question mark is escaped too, which keeps trigraphs from forming.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
        ++lineLength;
        // The compiler joins neighbouring literals, so a split adds no byte to the data. The count
        // is of source bytes, not of the characters written for them, and the test on i avoids an
        // empty last piece.
        if ((c == '\n' || lineLength >= 100) && i + 1 < bytes.size()) {
            out += "\"\n    \"";
            lineLength = 0;
        }
    }
    return out + "\"";
}

// The array bound is left to the initializers; emitUnit writes the page count separately, in the
// Article or in a static_assert.
std::string pageTable(const std::string& id, const std::vector<SourcePage>& pages) {
    std::string s = "const Screen " + id + "[] = {\n";
    for (const SourcePage& p : pages) s += "    " + literal(p.bytes) + ",\n";
    return s + "};\n";
}

// Line feeds are dropped with nothing put in their place: the lines "AB" and "CD" give "ABCD", so
// a space wanted between them must stand in the source.
std::string popupText(const SourcePage& page) {
    std::string joined;
    for (char c : page.bytes)
        if (c != '\n') joined += c;
    return joined;
}

std::string kindName(ItemKind k) {
    return k == ItemKind::article  ? "ItemKind::article"
           : k == ItemKind::screen ? "ItemKind::screen"
                                   : "ItemKind::subMenu";
}

// Collects the text in two streams because the order of the output matters: local holds the
// articles and screens that only this unit's items point to and goes into the unnamed namespace,
// global holds the names other code may use. The item table comes after local and the Section
// comes last, so each name is declared before it is used.
std::string emitUnit(const Unit& unit) {
    std::ostringstream local, global;
    std::string prefix = unit.name;
    // A folder name may hold characters that an identifier can't: "my-unit" becomes "my_unit", and
    // its item A is then my_unit_A.
    for (char& c : prefix)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    std::string sectionName, sectionLabel, menu;
    std::vector<std::string> items, entries;
    std::vector<std::string> externs;
    for (const Declaration& d : unit.declarations) {
        switch (d.kind) {
            case DeclKind::section:
                sectionName = d.name;
                sectionLabel = d.label;
                break;
            case DeclKind::menu:
                // at() throws when a declaration has no page, where an index would read past the
                // end. The menu is stored already quoted, so it is inserted as it stands further
                // down.
                menu = literal(d.pages.at(0).bytes);
                break;
            case DeclKind::item: {
                std::string id = prefix + "_" + std::string(1, d.letter);
                std::string article = "nullptr", screen = "nullptr", sub = "nullptr";
                if (d.itemKind == ItemKind::article) {
                    local << pageTable(id + "_pages", d.pages);
                    local << "const Article " << id << " = {" << id << "_pages, " << d.pages.size()
                          << "};\n\n";
                    article = "&" + id;
                } else if (d.itemKind == ItemKind::screen) {
                    local << "const Screen " << id << " = " << literal(d.pages.at(0).bytes) << ";\n\n";
                    screen = id;
                } else {
                    // These lines are written ahead of the unnamed namespace; declared inside it,
                    // the name would mean a different Section, private to this file. Two items
                    // opening the same Section repeat the line, which C++ allows.
                    externs.push_back("extern const Section " + d.subMenu + ";\n");
                    sub = "&" + d.subMenu;
                }
                // Exactly one of the three pointers is set, matching the kind; the other two stay
                // nullptr.
                items.push_back("    {'" + std::string(1, d.letter) + "', " + kindName(d.itemKind) + ", " +
                                article + ", " + screen + ", " + sub + "},\n");
                break;
            }
            case DeclKind::notice:
                // The catalogue declares the table with the count the code that
                // shows the run uses: more pages do not compile, fewer fail here.
                global << pageTable(d.name, d.pages);
                global << "static_assert(sizeof " << d.name << " / sizeof " << d.name
                       << "[0] == " << d.pages.size() << ", \"" << d.name
                       << " is declared with a count other than its pages\");\n\n";
                break;
            case DeclKind::screen:
            case DeclKind::intro:
                global << "const Screen " << d.name << " = " << literal(d.pages.at(0).bytes) << ";\n\n";
                break;
            case DeclKind::popup:
                global << "const char* const " << d.name << " = " << literal(popupText(d.pages.at(0)))
                       << ";\n\n";
                break;
            case DeclKind::text:
                global << "const char* const " << d.name << " = " << literal(d.pages.at(0).bytes) << ";\n\n";
                break;
            case DeclKind::entry:
                // An entry opens either a Section or a notice run. For a run the count is written
                // as a sizeof expression, so it follows the declared array and is worked out when
                // the unit is compiled.
                entries.push_back("    {'" + std::string(1, d.letter) + "', " +
                                  (d.notices ? "nullptr, " + d.subMenu + ", sizeof " + d.subMenu + " / sizeof " +
                                                   d.subMenu + "[0]"
                                             : "&" + d.subMenu + ", nullptr, 0") +
                                  "},\n");
                break;
        }
    }
    if (!entries.empty()) {
        global << "const PageOneEntry pageOneEntries[] = {\n";
        for (auto& e : entries) global << e;
        global << "};\nstatic_assert(sizeof pageOneEntries / sizeof pageOneEntries[0] == PAGE_ONE_ENTRIES,\n"
               << "              \"pageOneEntries is declared with a count other than its entries\");\n\n";
    }
    std::ostringstream out;
    out << "// Generated by issuec from the issue's " << unit.name << " folder; edit the sources there.\n";
    // Must come before the definitions: a const at namespace scope is private to its file in C++
    // unless an extern declaration of it has been seen first.
    out << "#include \"issue/catalogue.h\"\n\n";
    for (auto& e : externs) out << e;
    if (!externs.empty()) out << "\n";
    out << "namespace {\n\n" << local.str();
    if (!sectionName.empty()) {
        out << "const SectionItem " << prefix << "_items[] = {\n";
        for (auto& i : items) out << i;
        out << "};\n\n";
    }
    out << "}  // namespace\n\n" << global.str();
    if (!sectionName.empty())
        out << "const Section " << sectionName << " = {" << literal(sectionLabel) << ", " << menu << ", "
            << prefix << "_items, " << items.size() << "};\n";
    return out.str();
}

// Runs each page through checkScreen again just for its PageFacts. The caller has already printed
// the problems, so those found here go into a list that is dropped.
void report(const Unit& unit, const std::string& navPrompt) {
    Problems ignored;
    std::printf("%s\n", unit.dir.c_str());
    for (const Declaration& d : unit.declarations) {
        std::string what = d.kind == DeclKind::item   ? std::string("item ") + d.letter
                           : d.kind == DeclKind::menu ? std::string("menu")
                                                      : d.name;
        // The same pages that the navigator writes its prompt under; other kinds are measured
        // without it.
        bool prompt =
            (d.kind == DeclKind::item && d.itemKind == ItemKind::article) || d.kind == DeclKind::notice;
        size_t total = 0;
        for (const SourcePage& p : d.pages) total += p.bytes.size();
        if (d.pages.empty()) continue;
        std::printf("  %-22s %3zu page(s) %7zu bytes\n", what.c_str(), d.pages.size(), total);
        // Interface texts and popups are plain strings rather than Screens, so only their totals
        // are listed.
        if (d.kind == DeclKind::text || d.kind == DeclKind::popup) continue;
        for (const SourcePage& p : d.pages) {
            PageFacts f = checkScreen(p, prompt ? navPrompt.c_str() : nullptr, ignored);
            std::printf("    page %2d  %6zu bytes  %-7s  %2d lines  %2d rows  ends on row %2d%s\n", p.number,
                        p.bytes.size(), f.picture ? "picture" : "text", f.lines, f.rows, f.endRow,
                        f.scrollsWithPrompt ? "  scrolls with the prompt" : "");
        }
    }
}

// Prints what was found; true when nothing stops the work.
bool tell(const Problems& problems) {
    // Everything goes to standard error, which leaves standard output to the page file that
    // fromAns prints. Warnings are shown but don't affect the result.
    for (auto& w : problems.warnings) std::cerr << "warning: " << w << "\n";
    for (auto& m : problems.messages) std::cerr << m << "\n";
    return problems.empty();
}

int fromAns(const std::string& path, bool tidy) {
    Problems problems;
    SourcePage page = readArtFile(path, problems);
    if (tidy && !page.bytes.empty()) {
        // Problems found in the raw bytes may be just what tidying cures, so they are dropped and
        // artPage judges the tidied bytes afresh. A file that gave no bytes skips this and keeps
        // its messages.
        problems.messages.clear();
        page = artPage(path, tidyArt(page.bytes), problems);
    }
    if (problems.empty()) checkScreen(page, nullptr, problems);
    if (!tell(problems)) return 1;
    std::cout << artToSource(page);
    return 0;
}

// The issue's unit folders under ./issue, when none are named.
std::vector<std::string> issueUnits() {
    std::vector<std::string> dirs;
    // With an error code the iterator doesn't throw when ./issue is missing; the loop then runs
    // zero times and pack reports the empty list.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("issue", ec))
        if (std::filesystem::exists(entry.path() / "unit.txt")) dirs.push_back(entry.path().string());
    // Directory order is unspecified, so sorting keeps the order of the units the same from one
    // machine to the next.
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

int pack(const std::string& out, std::vector<std::string> dirs) {
    if (dirs.empty()) dirs = issueUnits();
    if (dirs.empty()) {
        std::cerr << "issuec: no unit folders named, and none under ./issue\n";
        return 2;
    }
    Problems problems;
    std::vector<Unit> units;
    for (const std::string& dir : dirs) {
        units.push_back(readUnit(dir, problems));
        const std::string prompt = readNavPrompt(mainUnitBeside(dir), problems);
        // Once any message has been recorded, later folders are still read but no longer checked,
        // so one run gathers the reading problems of every folder.
        if (problems.empty()) checkUnit(units.back(), prompt, problems);
    }
    problems.warnings.clear();  // each file's own warnings are told when it is built
    // Told before anything is written, so bad sources produce no pack; the second call below
    // reports what went wrong while writing it.
    if (!tell(problems)) return 1;
    std::vector<PackEntry> entries = packEntries(units);
    writeArtPack(out, entries, problems);
    if (!tell(problems)) return 1;
    std::cout << out << ": " << entries.size() << " pictures, FILE_ID.DIZ and INDEX.TXT\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Every mode takes at least one argument, so argv[2] exists from here on. The exit status is 2
    // for wrong usage, 1 for problems found and 0 for success.
    if (argc < 3) return usage();
    std::string mode = argv[1];
    if (mode == "--from-ans" && argc == 3) return fromAns(argv[2], false);
    if (mode == "--from-ans" && argc == 4 && std::strcmp(argv[2], "--tidy") == 0)
        return fromAns(argv[3], true);
    // With only OUT given, the range is empty and pack looks for the folders itself.
    if (mode == "--pack") return pack(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (mode == "--compile") {
        if (argc != 5 || std::strcmp(argv[3], "--out") != 0) return usage();
        Problems problems;
        Unit unit = readUnit(argv[2], problems);
        const std::string prompt = readNavPrompt(mainUnitBeside(argv[2]), problems);
        // The layout check runs only if the unit and the prompt were both read without a problem,
        // since it relies on both.
        if (problems.empty()) checkUnit(unit, prompt, problems);
        if (!tell(problems)) return 1;
        std::string text = emitUnit(unit);
        // Written under a temporary name and renamed when complete, so a failed write leaves an
        // earlier output file as it was. The inner block closes the stream before the rename.
        std::string tmp = std::string(argv[4]) + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary);
            out << text;
            if (!out.flush()) {
                std::cerr << tmp << ": can't be written\n";
                return 1;
            }
        }
        if (std::rename(tmp.c_str(), argv[4]) != 0) {
            std::cerr << argv[4] << ": can't be written\n";
            return 1;
        }
        return 0;
    }
    if (mode != "--check" && mode != "--report") return usage();
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        // Each folder gets its own Problems, so a failing unit doesn't keep the next from being
        // checked; status stays 1 once set.
        Problems problems;
        Unit unit = readUnit(argv[i], problems);
        const std::string prompt = readNavPrompt(mainUnitBeside(argv[i]), problems);
        if (problems.empty()) checkUnit(unit, prompt, problems);
        if (!tell(problems)) status = 1;
        // Printed even for a unit with problems, listing whatever pages could be read.
        if (mode == "--report") report(unit, prompt);
    }
    return status;
}
