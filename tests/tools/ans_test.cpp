// ANSI art files in and out: the SAUCE record, .ans pages through the issue
// compiler (refused with file, byte, row and column), the page-file form, the
// export of a screen and the art pack.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "screen/screen_model.h"
#include "tests/support/scratch_files.h"
#include "tests/support/screen_frame.h"
#include "tools/ans_export.h"
#include "tools/ans_import.h"
#include "tools/art_pack.h"
#include "tools/content_source.h"
#include "tools/sauce.h"

namespace fs = std::filesystem;

namespace {

// Leaves width, font and data type at the Sauce defaults. The record test below relies on that
// when it expects 80 columns, "IBM VGA" and a data type of 1.
Sauce holly() {
    Sauce s;
    s.title = "Holly";
    s.author = "Tansy";
    s.group = "Kettlebay Art";
    s.date = "19941224";
    s.fileSize = 1234;
    s.lines = 23;
    s.comments = 1;
    s.flags = SAUCE_ICE_COLOURS | SAUCE_SPACING_8PX;
    return s;
}

TEST(Sauce, RecordHoldsEachFieldAtItsOffsetAndReadsBack) {
    std::string record = sauceRecord(holly());
    ASSERT_EQ(record.size(), 128u);
    EXPECT_EQ(record.substr(0, 7), "SAUCE00");
    // Text fields are padded with spaces to their full width: 5 letters and 30 spaces make the 35
    // bytes of the title.
    EXPECT_EQ(record.substr(7, 35), "Holly" + std::string(30, ' '));
    EXPECT_EQ(record.substr(42, 20), "Tansy" + std::string(15, ' '));
    EXPECT_EQ(record.substr(82, 8), "19941224");
    // The explicit length keeps the two zero bytes, at which a plain literal would end. 1234 is
    // 0x04D2, so D2 comes first.
    EXPECT_EQ(record.substr(90, 4), std::string("\xd2\x04\0\0", 4));  // 1234, little-endian
    // Data type 1 and file type 1, then two little-endian 16-bit numbers: 0x0050 is 80 columns and
    // 0x0017 is 23 lines.
    EXPECT_EQ(record.substr(94, 6), std::string("\x01\x01\x50\x00\x17\x00", 6));
    // One comment line, then the flags: iCE colours (1) and 8-pixel spacing (2) make 3.
    EXPECT_EQ(record.substr(104, 2), "\x01\x03");
    // The font name is padded with zero bytes, unlike the text fields above, which take spaces.
    EXPECT_EQ(record.substr(106, 22), std::string("IBM VGA") + std::string(15, '\0'));

    // The record is looked for at the end of the data, so the art and the end-of-file byte before
    // it must not disturb the reading. The padding is stripped again on the way back.
    auto back = readSauce("art\x1a" + record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "Holly");
    EXPECT_EQ(back->group, "Kettlebay Art");
    EXPECT_EQ(back->fileSize, 1234u);
    EXPECT_EQ(back->width, 80u);
    EXPECT_EQ(back->lines, 23u);
    EXPECT_EQ(back->flags, SAUCE_ICE_COLOURS | SAUCE_SPACING_8PX);
    EXPECT_EQ(back->font, "IBM VGA");
    // Two ways to have no record: 200 bytes are long enough but lack the SAUCE mark, and the bare
    // mark is far shorter than 128 bytes.
    EXPECT_FALSE(readSauce(std::string(200, 'x')));
    EXPECT_FALSE(readSauce("SAUCE00"));
}

// One faulty art file. Bytes are counted from 0, rows and columns from 1, and the place is where
// the cursor stands before the faulty byte is drawn.
struct BadArt {
    const char* name;
    std::string bytes;
    std::string expect;  // the place and the fault, as the message gives them
};

class BadArtFiles : public ::testing::TestWithParam<BadArt> {};

// An art file named in a manifest goes through the compiler's own reading and
// checks, and a fault is named by its byte and the cursor's place on screen.
TEST_P(BadArtFiles, RefusedAtTheirByteRowAndColumn) {
    const BadArt& c = GetParam();
    ScratchDir f;
    f.write("unit.txt", "screen artScreen art.ans\n");
    f.write("art.ans", c.bytes);
    Problems problems;
    Unit unit = readUnit(f.path(), problems);
    // The layout checks run only on a unit that was read without a fault, so the first message
    // comes from whichever stage refused the file.
    if (problems.empty()) checkUnit(unit, "", problems);
    ASSERT_FALSE(problems.empty()) << c.name;
    EXPECT_NE(problems.messages.front().find("art.ans: " + c.expect), std::string::npos)
        << c.name << ": " << problems.messages.front();
}

// The places can be counted out by hand. In the CR case the clear takes bytes 0 to 3, the move
// bytes 4 to 9 and "ab" bytes 10 and 11, so the CR is byte 12, and two letters from column 5 leave
// the cursor at column 7. In the scrolling case the clear and the move take 11 bytes and the line
// ends two more. The 80 x's start at byte 13 on row 25, and the last one, byte 92, is written at
// column 80 and scrolls.
INSTANTIATE_TEST_SUITE_P(
    Art, BadArtFiles,
    ::testing::Values(
        BadArt{"CR line ends", "\x1b[2J\x1b[3;5Hab\r\ncd", "byte 12, row 3, column 7: a CR byte"},
        BadArt{"tab", "\x1b[2J\tx", "byte 4, row 1, column 1: a TAB byte"},
        BadArt{"sequence outside the list", "\x1b[2J\x1b[5;1Hhello\x1b[K",
               "byte 15, row 5, column 6: ␛[K is not one of the console's sequences"},
        BadArt{"no clear first", "\x1b[5;1Hhello", "byte 0, row 1, column 1: does not begin with ␛[2J"},
        BadArt{"position on row 24", "\x1b[2J\x1b[24;1Hx", "byte 4, row 1, column 1: ␛[24;1H positions"},
        BadArt{"scrolls while drawn", "\x1b[2J\x1b[23;1H\n\n" + std::string(80, 'x'),
               "byte 92, row 25, column 80: the picture scrolls the screen here"},
        BadArt{"ends below row 24", "\x1b[2J\x1b[23;1H\n\nx",
               "byte 13, row 25, column 1: the picture leaves"},
        BadArt{"too large", "\x1b[2J" + std::string(MAX_ART_FILE, 'x'), "is larger than 256 KiB"}));

struct SauceCase {
    const char* name;
    std::string tail;     // what follows the art
    std::string warning;  // part of the one warning, or "" for none
};

class ArtFileEndings : public ::testing::TestWithParam<SauceCase> {};

// Whatever follows the art must leave the page's bytes equal to the art alone. Settings the
// console can't show are warnings, not problems, so the file is still accepted.
TEST_P(ArtFileEndings, EndOfFileAndAfterAreDroppedWithWarnings) {
    const SauceCase& c = GetParam();
    const std::string art = "\x1b[2J\x1b[1;33m\x1b[10;30HHappy Holidays\x1b[23;1H\x1b[0m";
    ScratchDir f;
    Problems problems;
    SourcePage page = readArtFile(f.write("a.ans", art + c.tail), problems);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(problems.empty()) << c.name << ": " << problems.messages.front();
    EXPECT_EQ(page.bytes, art) << c.name;
    if (c.warning.empty()) {
        EXPECT_TRUE(problems.warnings.empty()) << c.name << ": " << problems.warnings.front();
    } else {
        // An ASSERT, because the next line reads the first warning and would be out of bounds
        // without one.
        ASSERT_EQ(problems.warnings.size(), 1u) << c.name;
        EXPECT_NE(problems.warnings[0].find(c.warning), std::string::npos) << problems.warnings[0];
    }
}

// A record with default credits in which just the two fields that can raise a warning are chosen.
Sauce withFields(uint32_t width, uint32_t flags) {
    Sauce s;
    s.width = width;
    s.flags = flags;
    return s;
}

// Each case that warns has a single cause: the 132-column record has no flags, and the iCE record
// keeps 80 columns. Two causes in one record would give two warnings and break the count of one.
INSTANTIATE_TEST_SUITE_P(
    Art, ArtFileEndings,
    ::testing::Values(
        SauceCase{"no end-of-file byte", "", ""}, SauceCase{"end-of-file byte alone", "\x1a", ""},
        SauceCase{"80 columns", "\x1a" + sauceRecord(withFields(80, SAUCE_SPACING_8PX)), ""},
        SauceCase{"comments and record",
                  "\x1a"
                  "COMNT" +
                      std::string(64, 'c') + sauceRecord(withFields(80, 0)),
                  ""},
        SauceCase{"132 columns", "\x1a" + sauceRecord(withFields(132, 0)), "width of 132 columns"},
        SauceCase{"iCE colours", "\x1a" + sauceRecord(withFields(80, SAUCE_ICE_COLOURS)), "iCE colours"}));

// Takes one picture through the whole round trip: art file, page, page-file text, page again. The
// bytes must come back unchanged.
TEST(Art, PageFileFormKeepsEveryByteAndTheCredits) {
    // The two endings take different ways through artToSource: art without a last line end is
    // closed with ␄, while art that ends in a line end needs no mark.
    const std::string endings[] = {"\x1b[0m", "\x1b[0m\n"};
    for (const std::string& end : endings) {
        // Holds what a text form could easily lose: a control code drawn as a glyph, bytes above
        // 0x7F, 0xFF, spaces before a line end, a second clear in blue, and a save and restore of
        // the cursor.
        std::string art =
            "\x1b[2J\x1b[0;37;44m\x1b[2J\x1b[3;5H\x01\xdb\xb0\xff  \n\x1b[1;36m\x1b[s\x1b[5Bq\x1b[u" + end;
        Sauce s = holly();
        s.title = "Holly \x8a Ivy";  // è
        ScratchDir f;
        Problems problems;
        // The art has to be a real file here, since artToSource opens page.file again to fetch the
        // credits from its record.
        SourcePage page = readArtFile(f.write("holly.ans", art + "\x1a" + sauceRecord(s)), problems);
        ASSERT_TRUE(problems.empty());
        std::string source = artToSource(page);
        EXPECT_NE(source.find("title: Holly è Ivy\nart: Tansy\ngroup: Kettlebay Art\ndate: 19941224\n"),
                  std::string::npos)
            << source;
        auto pages = readPageFile(f.write("holly.qw", source), problems);
        ASSERT_TRUE(problems.empty()) << problems.messages.front();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].bytes, art);
        checkScreen(pages[0], nullptr, problems);
        EXPECT_TRUE(problems.empty()) << problems.messages.front();
    }
}

TEST(Art, TidyingUndoesOnlyTheEditorHabitsTheConsoleDoesNotNeed) {
    // The missing clear is put in front, and each CR that stands before an LF is dropped.
    EXPECT_EQ(tidyArt("\x1b[0mrow 1\r\nrow 2\r\n"), "\x1b[2J\x1b[0mrow 1\nrow 2\n");
    EXPECT_EQ(tidyArt("\x1b[2Jx\ry\r"), "\x1b[2Jx\ry\r");  // a CR alone stays, to be refused
}

// The export is itself a Screen that the console draws as the frame it came
// from; it draws the rows down to the last one unlike the cleared screen.
TEST(Art, ExportedScreensComeBackAsTheSameFrame) {
    // Each screen is paired with the rows its export should draw. In the first, x and y fill
    // columns 79 and 80 of row 20; the cursor wraps to row 21, but nothing is drawn there. The
    // second fills rows 23 and 24 and stops at column 79 of row 25, one cell short of a scroll.
    // The third is cleared to a colour other than black and mixes bright and blinking cells, so
    // attributes must be switched off as well as on. The last draws nothing.
    const std::pair<std::string, int> screens[] = {
        {"\x1b[2J\x1b[5;10Hhi\x1b[1;31mthere\x1b[20;79Hxy", 20},
        {"\x1b[2J\x1b[0;37;44m\x1b[2J\x1b[23;1H" + std::string(80, 'a') + std::string(80, 'b') +
             std::string(79, 'c') + "\x1b[23;1H",
         25},
        {"\x1b[2J\x1b[0;1;30;47m\x1b[2J\x1b[12;40H\x04\x1b[1;5;33;41mA\x1b[0;32mB\x1b[5mC", 12},
        {"\x1b[2J", 0},
    };
    for (const auto& [screen, rows] : screens) {
        ScreenModel model = modelOf(screen);
        AnsArt art;
        std::string error;
        ASSERT_TRUE(frameToAns(model.frame(), model.streamAttr(), art, error)) << error;
        EXPECT_EQ(art.rows, rows) << screen;
        Problems problems;
        // The name serves only for messages. artPage works on the bytes it is given and opens no
        // file.
        SourcePage page = artPage("x.ans", art.bytes, problems);
        checkScreen(page, nullptr, problems);
        EXPECT_TRUE(problems.empty()) << problems.messages.front();
        ScreenModel back = modelOf(art.bytes);
        EXPECT_TRUE(back.frame() == model.frame()) << screen;
        // The colour in force is handed to the exporter apart from the frame, so it is compared
        // apart too: text written next must come out in the same colour.
        EXPECT_EQ(back.streamAttr(), model.streamAttr()) << screen;
    }
}

TEST(Art, FramesNoArtFileCanDrawAreRefused) {
    // The last cell is set by hand, because writing to it through the model would scroll the
    // screen.
    Frame lastCell = modelOf("\x1b[2J").frame();
    lastCell.at(SCREEN_ROWS - 1, SCREEN_COLS - 1).ch = 'x';
    // In the second frame the model has drawn 0x1A as a glyph at row 3, column 7. In a file that
    // byte would end the art, so the exporter refuses it.
    const std::pair<Frame, std::string> cases[] = {
        {lastCell, "row 25, column 80 is drawn"},
        {modelOf("\x1b[2J\x1b[3;7H\x1a").frame(), "row 3, column 7 holds a byte"},
    };
    for (const auto& [frame, expect] : cases) {
        AnsArt art;
        std::string error;
        EXPECT_FALSE(frameToAns(frame, 0x07, art, error));
        EXPECT_NE(error.find(expect), std::string::npos) << error;
    }
}

// A scratch folder with one unit, read and checked, for the pack tests. It mixes a page-file
// picture credited in its heading, an art file credited by its SAUCE record, and a text page that
// the pack must leave out.
struct PackFolder : ScratchDir {
    std::vector<Unit> units;
    PackFolder() {
        fs::create_directory(file("unit"));
        write("unit/unit.txt",
              "section sectionArt Art\nmenu menu.qw\nitem A screen tree.ans\nitem B article note.qw "
              "tree.ans\n");
        write("unit/menu.qw", "The menu.\nart: Frostbyte\n␌ the Art menu\n␛[2J␛[3;5H[A] Tree␛[23;1H␛[0m␄\n");
        Sauce s = holly();
        // Without the iCE flag, reading the tree raises no warning about colours.
        s.flags = 0;
        write("unit/tree.ans", "\x1b[2J\x1b[2;40H\x1b[32m\x1e\x1b[23;1H\x1a" + sauceRecord(s));
        write("unit/note.qw", "A text page, not a picture.\n␌\n␛[2JJust words.\n");
        Problems problems;
        units.push_back(readUnit(file("unit"), problems));
        checkUnit(units.back(), "", problems);
        EXPECT_TRUE(problems.empty()) << problems.messages.front();
    }
};

// Returns the lines that end in CR LF, without those two bytes. Text after the last pair is left
// out: "a\r\nb" gives just "a". A lone LF stays inside its line, where it counts towards the
// length.
std::vector<std::string> dosLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(ArtPack, HoldsEachPictureWithItsCreditsADescriptionAndAnIndex) {
    PackFolder f;
    // An article may take a picture among its pages; the pack holds it once.
    EXPECT_EQ(f.units[0].declarations.back().pages.size(), 2u);
    auto entries = packEntries(f.units);
    // The menu and the tree. The text page is no picture, and the tree, named by two items, counts
    // once.
    ASSERT_EQ(entries.size(), 2u);
    Problems problems;
    ASSERT_TRUE(writeArtPack(f.file("pack"), entries, problems)) << problems.messages.front();

    std::string menu = f.read("pack/unit-menu.ans"), tree = f.read("pack/unit-tree.ans");
    auto menuSauce = readSauce(menu), treeSauce = readSauce(tree);
    // Both records must exist before they are dereferenced below.
    ASSERT_TRUE(menuSauce && treeSauce);
    EXPECT_EQ(menuSauce->author, "Frostbyte");
    // The title of a page-file picture is the text after its ␌, and its author comes from the
    // "art:" line of the heading.
    EXPECT_EQ(menuSauce->title, "the Art menu");
    EXPECT_EQ(menuSauce->date, "19941201");
    // The size in the record covers the art alone, without the end-of-file byte and the record
    // itself.
    EXPECT_EQ(menuSauce->fileSize, sauceArt(menu).size());
    EXPECT_EQ(treeSauce->author, "Tansy");  // an art file keeps its own credits
    EXPECT_EQ(treeSauce->title, "Holly");

    auto diz = dosLines(f.read("pack/FILE_ID.DIZ"));
    // The usual limits for a FILE_ID.DIZ: ten lines of at most 45 characters.
    EXPECT_LE(diz.size(), 10u);
    for (const std::string& line : diz) EXPECT_LE(line.size(), 45u) << line;
    EXPECT_NE(f.read("pack/FILE_ID.DIZ").find("Art: Frostbyte, Tansy."), std::string::npos);
    std::string index = f.read("pack/INDEX.TXT");
    for (const char* name : {"unit-menu.ans", "unit-tree.ans"})
        EXPECT_NE(index.find(name), std::string::npos) << name;
    // Two pictures, FILE_ID.DIZ and INDEX.TXT, and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.file("pack")), fs::directory_iterator()), 4);
}

TEST(ArtPack, WritesNothingOutsideItsFolder) {
    PackFolder f;
    auto entries = packEntries(f.units);
    // A plain file stands where the pack's parent folder would have to be, so creating the folder
    // fails.
    f.write("file", "a file, not a folder");
    Problems problems;
    EXPECT_FALSE(writeArtPack(f.file("file/pack"), entries, problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.messages[0].find("can't be made a folder"), std::string::npos) << problems.messages[0];

    // A link planted in the pack's folder under a picture's name is not followed.
    fs::create_directory(f.file("pack"));
    f.write("outside", "untouched");
    fs::create_symlink(f.file("outside"), f.file("pack/unit-tree.ans"));
    Problems linked;
    // The link makes the pack fail as a whole, yet the menu's picture is still written beside it,
    // and the file the link points to keeps its text.
    EXPECT_FALSE(writeArtPack(f.file("pack"), entries, linked));
    EXPECT_EQ(f.read("outside"), "untouched");
    EXPECT_EQ(f.read("pack/unit-menu.ans").substr(0, 4), "\x1b[2J");
}

}  // namespace
