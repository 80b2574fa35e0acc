/*
 * Reads ANSI art files into pages the issue compiler can check, and writes such a page out again
 * as page-file text. A file goes through a bounded read to artPage, which warns about SAUCE
 * settings the console doesn't show, keeps the art alone and reports forbidden bytes by their
 * place on screen. Faults are collected in Problems and a page is returned even then, so callers
 * must look there before using it. artToSource opens the art file a second time for its credits,
 * so page.file must still name it.
 */
#include "tools/ans_import.h"

#include <fstream>

#include "screen/cp437.h"

namespace {

// Bytes no Screen holds, and what the artist can do about each.
const char* forbiddenByte(unsigned char byte) {
    // Null means the byte is allowed. LF and ESC pass here, as Screens use both.
    switch (byte) {
        case 0x00:
            return "a zero byte";
        case 0x07:
            return "a BEL byte (0x07), which the console rings instead of drawing";
        case 0x08:
            return "a BS byte (0x08)";
        case 0x09:
            return "a TAB byte (0x09): use spaces or a cursor move";
        case 0x0D:
            return "a CR byte: save the file with LF line ends (the console starts a line at column 1 on LF)";
        default:
            return nullptr;
    }
}

// The size is compared first, since the subtraction would wrap round for a string shorter than the
// tail.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void warnAboutSauce(const std::string& path, const Sauce& sauce, Problems& problems) {
    // The width is taken as columns only for data type 1, character data; for other types the
    // field can mean something else.
    if (sauce.dataType == 1 && sauce.width != 80)
        problems.warn(path, "the SAUCE record gives a width of " + std::to_string(sauce.width) +
                                " columns; the console shows 80");
    if (sauce.flags & SAUCE_ICE_COLOURS)
        problems.warn(path,
                      "the SAUCE record asks for iCE colours (blink off, sixteen backgrounds), which the "
                      "console does not show: blinking cells blink on a dark background");
}

void appendGlyph(unsigned char byte, std::string& out) {
    // Four bytes hold the longest UTF-8 form of a character.
    char buf[4];
    out.append(buf, appendUtf8(cp437ToUnicode(byte), buf));
}

// Reads at most one byte more than an art file may have.
bool readBounded(const std::string& path, std::string& file) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Room for one byte over the limit: a file that fills it is known to be too large without
    // reading the rest.
    file.resize(MAX_ART_FILE + 1);
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    // Cut to what was really read. An empty file gives an empty string and still counts as read.
    file.resize(static_cast<size_t>(in.gcount()));
    return true;
}

}  // namespace

// Gives the cursor's place just before the byte at offset, by playing the page's earlier bytes
// into a screen model. Rising offsets continue from the last call, so a pass over the file feeds
// each byte once; a smaller offset starts again from a blank model. The offset must not be past
// the end of the page.
std::string ArtPlaces::at(size_t offset) {
    if (offset < fed_) {
        model_ = ScreenModel();
        fed_ = 0;
    }
    model_.feed(page_.bytes.data() + fed_, offset - fed_);
    fed_ = offset;
    return page_.file + ": byte " + std::to_string(offset) + ", row " +
           std::to_string(model_.frame().cursorRow + 1) + ", column " +
           std::to_string(model_.frame().cursorCol + 1);
}

SourcePage readArtFile(const std::string& path, Problems& problems) {
    std::string file;
    if (!readBounded(path, file)) {
        problems.add(path, "can't be read");
        // An empty page that still carries the path, so the caller has something to return beside
        // the problem.
        return artPage(path, "", problems);
    }
    if (file.size() > MAX_ART_FILE) {
        problems.add(path, "is larger than " + std::to_string(MAX_ART_FILE / 1024) + " KiB");
        return artPage(path, "", problems);
    }
    return artPage(path, file, problems);
}

SourcePage artPage(const std::string& path, std::string_view file, Problems& problems) {
    SourcePage page;
    page.file = path;
    page.number = 1;
    page.art = true;
    // Read from the whole file, because the next line cuts the record off.
    if (auto sauce = readSauce(file)) warnAboutSauce(path, *sauce, problems);
    page.bytes = std::string(sauceArt(file));

    ArtPlaces places(page);
    int faults = 0;
    for (size_t i = 0; i < page.bytes.size(); ++i) {
        if (const char* why = forbiddenByte(static_cast<unsigned char>(page.bytes[i]))) {
            // Ten faults are reported with their places; the eleventh adds one closing message and
            // ends the search, so a file with CR LF on every line doesn't flood the list.
            if (++faults > 10) {
                problems.add(path, "and more bytes like these");
                break;
            }
            problems.add(places.at(i), why);
        }
    }
    return page;
}

std::string tidyArt(std::string_view art) {
    // Art shorter than four bytes also gets the clear, and empty art becomes the clear alone.
    std::string out = art.substr(0, 4) == "\x1b[2J" ? "" : "\x1b[2J";
    for (size_t i = 0; i < art.size(); ++i)
        if (!(art[i] == '\r' && i + 1 < art.size() && art[i + 1] == '\n')) out.push_back(art[i]);
    return out;
}

std::optional<Sauce> readArtSauce(const std::string& path) {
    std::string file;
    // A file that can't be read or is too large gives the same empty result as one without a
    // record, and no problem is reported.
    if (!readBounded(path, file) || file.size() > MAX_ART_FILE) return std::nullopt;
    return readSauce(file);
}

std::vector<SourcePage> readScreenFile(const std::string& path, Problems& problems) {
    // The match is on lower-case ".ans"; a path with any other ending is read as a page file.
    if (endsWith(path, ".ans")) return {readArtFile(path, problems)};
    return readPageFile(path, problems);
}

std::string artToSource(const SourcePage& page) {
    std::string out = "Drawn in an ANSI editor.\n";
    if (auto sauce = readArtSauce(page.file)) {
        const std::pair<const char*, std::string> credits[] = {
            {"title", sauce->title}, {"art", sauce->author}, {"group", sauce->group}, {"date", sauce->date}};
        for (const auto& [key, value] : credits)
            if (!value.empty()) out += std::string(key) + ": " + cp437ToUtf8(value) + "\n";
    }
    // Named for the file; through code page 437, a control character in the name
    // becomes its glyph and can't end the line.
    std::string name = page.file.substr(page.file.find_last_of('/') + 1);
    out += "␌ " + cp437ToUtf8(utf8ToCp437(name.substr(0, name.find_last_of('.')), '?')) + "\n";
    size_t start = 0;
    while (start < page.bytes.size()) {
        size_t end = page.bytes.find('\n', start);
        std::string line =
            page.bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        for (unsigned char b : line) {
            // ESC gets the visible mark of the page-file form. Drawn as a glyph it would become an
            // arrow, and the sequence would be lost.
            if (b == 0x1B) {
                out += "␛";
            } else {
                appendGlyph(b, out);
            }
        }
        // The last piece had no line end, so ␄ marks where the page stops: "a\nb" becomes "a",
        // then "b␄". Art that ends in LF leaves the loop without the mark.
        if (end == std::string::npos) {
            out += "␄\n";
            break;
        }
        out += "\n";
        start = end + 1;
    }
    return out;
}
