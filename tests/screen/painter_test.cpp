// The painter as a round trip: its bytes, fed to an independent terminal
// emulator that showed the previous frame, must leave exactly the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>

#include "screen/cp437.h"
#include "screen/frame.h"
#include "screen/painter.h"
#include "tests/support/vt_screen.h"

namespace {

// Every cell of the frame on the emulator, and its cursor, shown; nothing scrolled.
void expectShows(const VtScreen& vt, const Frame& f, ColorStyle style, const std::string& what) {
    EXPECT_EQ(frameMismatches(vt, f, style), "") << what;
    EXPECT_EQ(vt.scrolledLines(), 0) << what;
}

// Frames of different kinds: noise, pictures of a few colours, a small change.
Frame randomFrame(std::mt19937& rng, int kind) {
    Frame f;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const uint8_t attrs[3] = {static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(256)), 0x07};
    for (Cell& c : f.cells) {
        if (kind == 0) {
            c = Cell{static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(256))};
        } else {
            c = Cell{static_cast<uint8_t>(pick(4) == 0 ? 0xDB : ' '), attrs[pick(3)]};
        }
    }
    f.cursorRow = pick(SCREEN_ROWS);
    f.cursorCol = pick(SCREEN_COLS);
    if (pick(4) == 0) f.cursorRow = SCREEN_ROWS - 1, f.cursorCol = SCREEN_COLS - 1;
    return f;
}

Frame changedSome(std::mt19937& rng, Frame f) {
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) {
        Cell& c = f.cells[rng() % f.cells.size()];
        c.ch = static_cast<uint8_t>(rng());
        if (rng() % 2) c.attr = static_cast<uint8_t>(rng());
    }
    f.at(SCREEN_ROWS - 1, SCREEN_COLS - 1).ch = static_cast<uint8_t>(rng());  // the last cell too
    f.cursorRow = static_cast<int>(rng() % SCREEN_ROWS);
    return f;
}

// Runs of one glyph, as box lines are, so that repeats are tried.
Frame withRuns(std::mt19937& rng, Frame f) {
    for (int n = 0; n < 6; ++n) {
        const int r = static_cast<int>(rng() % SCREEN_ROWS), from = static_cast<int>(rng() % SCREEN_COLS);
        const int to = std::min(SCREEN_COLS, from + 2 + static_cast<int>(rng() % 40));
        const Cell cell{static_cast<uint8_t>(n % 2 ? 0xCD : 'a' + n), static_cast<uint8_t>(rng())};
        for (int c = from; c < to; ++c) f.at(r, c) = cell;
    }
    return f;
}

// Each style, with and without repeats, and with the PC's palette set as the
// terminal's sixteen colours and every colour sent as one of them.
class PainterRoundTrip : public ::testing::TestWithParam<std::tuple<ColorStyle, bool, bool>> {
protected:
    PaintOptions options() const {
        PaintOptions o;
        o.style = std::get<0>(GetParam());
        o.repeat = std::get<1>(GetParam());
        o.sixteen = std::get<2>(GetParam()) ? ALL_SIXTEEN : 0;
        o.rowKeptAtLastColumn = std::get<1>(GetParam());  // as every terminal with REP has it
        return o;
    }
    // What the cells must show: with the palette set, its entries alone.
    ColorStyle expected() const { return std::get<2>(GetParam()) ? ColorStyle::basic16 : std::get<0>(GetParam()); }
    // A terminal as the take leaves it: the palette set where it is used.
    void prepare(VtScreen& vt) const {
        if (std::get<2>(GetParam())) vt.write(pcPaletteSequence(PaletteForm::osc4));
    }
};

TEST_P(PainterRoundTrip, FromAnyFrameToAnyNext) {
    const PaintOptions options = this->options();
    const ColorStyle style = this->expected();
    std::mt19937 rng(1994);
    std::string bytes;
    for (int trial = 0; trial < 40; ++trial) {
        VtScreen vt;
        prepare(vt);
        Frame shown = withRuns(rng, randomFrame(rng, trial % 2));
        int colors = -1;  // the colours each paint leaves, for the next to start from
        paintFrameInto(bytes, nullptr, shown, options, ALL_ROWS, &colors);
        vt.write(bytes);
        expectShows(vt, shown, style, "first paint, trial " + std::to_string(trial));
        for (int step = 0; step < 4; ++step) {
            const Frame next =
                withRuns(rng, step % 2 ? randomFrame(rng, (trial + step) % 2) : changedSome(rng, shown));
            paintFrameInto(bytes, &shown, next, options, ALL_ROWS, &colors);
            vt.write(bytes);
            expectShows(vt, next, style, "trial " + std::to_string(trial) + " step " + std::to_string(step));
            shown = next;
        }
        if (HasFailure()) return;
    }
}

// A paint told which rows may differ (those that do, and some that do not)
// shows the next frame.
TEST_P(PainterRoundTrip, TheRowsNamedAsChanged) {
    PaintOptions options = this->options();
    options.wholeTerminal = true;
    std::mt19937 rng(25);
    VtScreen vt;
    prepare(vt);
    Frame shown = randomFrame(rng, 1);
    std::string bytes;
    paintFrameInto(bytes, nullptr, shown, options);
    vt.write(bytes);
    for (int step = 0; step < 60; ++step) {
        Frame next = shown;
        RowMask rows = static_cast<RowMask>(rng()) & ALL_ROWS;  // some rows named that stay equal
        for (int n = static_cast<int>(rng() % 4); n >= 0; --n) {
            const int r = static_cast<int>(rng() % SCREEN_ROWS);
            next.at(r, static_cast<int>(rng() % SCREEN_COLS)) = Cell{static_cast<uint8_t>(rng()), 0x1E};
            rows |= RowMask{1} << r;
        }
        if (step % 7 == 0) next = randomFrame(rng, step % 2), rows = ALL_ROWS;
        paintFrameInto(bytes, &shown, next, options, rows);
        vt.write(bytes);
        expectShows(vt, next, expected(), "step " + std::to_string(step));
        shown = next;
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, PainterRoundTrip,
                         ::testing::Combine(::testing::Values(ColorStyle::basic16, ColorStyle::indexed256,
                                                              ColorStyle::direct24),
                                            ::testing::Bool(), ::testing::Bool()));

std::string painted(const Frame* previous, const Frame& next, const PaintOptions& options) {
    std::string bytes;
    paintFrameInto(bytes, previous, next, options);
    return bytes;
}

// Whether some REP follows a byte of a glyph of several bytes.
bool repeatsAfterEightBit(const std::string& bytes) {
    for (size_t i = bytes.find("\x1b["); i != std::string::npos; i = bytes.find("\x1b[", i + 1)) {
        size_t k = i + 2;
        while (k < bytes.size() && bytes[k] >= '0' && bytes[k] <= '9') ++k;
        if (k < bytes.size() && bytes[k] == 'b' && i > 0 && static_cast<unsigned char>(bytes[i - 1]) >= 0x80)
            return true;
    }
    return false;
}

// A row of 78 single and one of 78 double box lines, and a column of single ones.
Frame boxLines() {
    Frame f;
    for (int c = 0; c < 78; ++c) {
        f.at(3, c) = Cell{0xC4, 0x07};
        f.at(5, c) = Cell{0xCD, 0x1E};
    }
    for (int r = 0; r < SCREEN_ROWS; ++r) f.at(r, 79) = Cell{0xB3, 0x07};
    return f;
}

// A terminal that repeats any glyph gets a run of box lines as one glyph
// and REP; one that repeats 7-bit characters alone (tmux) never has a glyph
// of several bytes repeated, and gets runs of single box lines as the DEC
// set's character, repeated, in that set and straight back out.
TEST(Painter, BoxLinesRepeatedAsTheTerminalCan) {
    TerminalCaps any;
    any.repeat = true;
    any.repeatsAnyGlyph = true;
    GlyphTable anyGlyphs;
    const std::string anyBytes = painted(nullptr, boxLines(), paintOptionsFor(any, anyGlyphs));
    EXPECT_NE(anyBytes.find("\u2500\x1b[77b"), std::string::npos);
    EXPECT_NE(anyBytes.find("\u2550\x1b[77b"), std::string::npos);

    TerminalCaps tmux = any;  // as tmux-256color's entry has the set
    tmux.repeatsAnyGlyph = false;
    tmux.lineDrawingInUtf8 = true;
    tmux.acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    tmux.enterAcs = "\x0e";
    tmux.exitAcs = "\x0f";
    tmux.enableAcs = "\x1b(B\x1b)0";
    GlyphTable tmuxGlyphs;
    const PaintOptions options = paintOptionsFor(tmux, tmuxGlyphs);
    std::mt19937 rng(3);
    VtScreen vt;
    vt.write(tmux.enableAcs);
    Frame shown = boxLines();
    std::string bytes = painted(nullptr, shown, options);
    EXPECT_NE(bytes.find("\x0eq\x1b[77b\x0f"), std::string::npos);
    for (int step = 0; step < 30; ++step) {
        EXPECT_FALSE(repeatsAfterEightBit(bytes)) << "step " << step;
        vt.write(bytes);
        expectShows(vt, shown, ColorStyle::basic16, "step " + std::to_string(step));
        Frame next = withRuns(rng, step % 3 ? changedSome(rng, shown) : randomFrame(rng, step % 2));
        for (int n = 0; n < 4; ++n) {  // runs of single lines among them
            const int r = static_cast<int>(rng() % SCREEN_ROWS), from = static_cast<int>(rng() % 60);
            for (int c = from; c < from + 3 + n * 5; ++c) next.at(r, c) = Cell{n % 2 ? uint8_t{0xC4} : uint8_t{0xC5}, 0x1B};
        }
        bytes = painted(&shown, next, options);
        shown = next;
        if (HasFailure()) return;
    }
}

TEST(Painter, EveryByteIsAGlyphNeverAControl) {
    Frame f;
    for (int i = 0; i < 256; ++i) f.cells[i] = Cell{static_cast<uint8_t>(i), 0x1E};
    const std::string bytes = paintFrame(nullptr, f, ColorStyle::basic16);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' || b == '\n') continue;  // moves: to the row's start, down a row
        if (b < 0x20 || b == 0x7F) {
            ASSERT_EQ(b, 0x1B) << "control byte " << int(b) << " at " << i;
            ASSERT_LT(i + 1, bytes.size());
            EXPECT_EQ(bytes[i + 1], '[') << "at " << i;
        }
    }
    VtScreen vt;
    vt.write(bytes);
    expectShows(vt, f, ColorStyle::basic16, "all 256 bytes");
    EXPECT_EQ(vt.cell(0, 1).ch, U'\u263A');
    EXPECT_EQ(vt.cell(0, 0x1F).ch, U'\u25BC');
    EXPECT_EQ(vt.cell(1, 0x7F - SCREEN_COLS).ch, U'\u2302');
    EXPECT_EQ(vt.cell(0, 0).ch, U' ');
}

TEST(Painter, BrightIsTheBrightColourNotBoldAndBrownIsPcBrown) {
    Frame f;
    f.at(0, 0) = Cell{'Y', 0x0E};  // yellow on black
    f.at(0, 1) = Cell{'b', 0x06};  // brown
    f.at(0, 2) = Cell{'g', 0x08};  // dark grey
    VtScreen vt16, vt24;
    vt16.write(paintFrame(nullptr, f, ColorStyle::basic16));
    vt24.write(paintFrame(nullptr, f, ColorStyle::direct24));
    EXPECT_EQ(vt16.cell(0, 0).fg.index, 11);  // SGR 93
    EXPECT_FALSE(vt16.cell(0, 0).bold);
    EXPECT_EQ(vt16.cell(0, 2).fg.index, 8);  // SGR 90
    EXPECT_EQ(vt24.cell(0, 1).fg.value, 0xAA5500u);
    EXPECT_EQ(vt24.cell(0, 0).fg.value, 0xFFFF55u);
}

// A space that does not blink looks the same in any foreground: one that
// differs only there is not painted again; a blinking one, or one on another
// background, is.
TEST(Painter, ABlanksUnseenForegroundIsNoChange) {
    Frame a;
    for (int i = 0; i < SCREEN_COLS * SCREEN_ROWS; ++i) a.cells[i] = Cell{' ', 0x17};
    Frame b = a;
    for (int col = 0; col < SCREEN_COLS; ++col) b.at(3, col).attr = 0x1E;
    EXPECT_EQ(paintFrame(&a, b, ColorStyle::basic16), "");
    Frame c = b;
    c.at(3, 5).attr = 0x9E;  // blinking
    c.at(3, 60).attr = 0x2E;  // green behind it
    VtScreen vt;
    vt.write(paintFrame(nullptr, a, ColorStyle::basic16));
    const std::string bytes = paintFrame(&a, c, ColorStyle::basic16);
    EXPECT_LT(bytes.size(), 40u) << bytes;
    vt.write(bytes);
    expectShows(vt, c, ColorStyle::basic16, "a blinking blank and another background");
}

// An erase takes only the background from the pen: the foreground the
// erased cells would have is never seen, so it is not changed for them.
TEST(Painter, AnEraseChangesOnlyTheBackground) {
    Frame a;
    for (int c = 0; c < SCREEN_COLS; ++c) a.at(3, c) = Cell{'x', 0x07};
    Frame b = a;
    const std::string word = "Hello";
    for (int c = 0; c < SCREEN_COLS; ++c)
        b.at(3, c) = c < static_cast<int>(word.size()) ? Cell{static_cast<uint8_t>(word[c]), 0x0E} : Cell{' ', 0x07};
    PaintOptions options;
    options.wholeTerminal = true;
    int colors = -1;
    std::string bytes;
    paintFrameInto(bytes, nullptr, a, options, ALL_ROWS, &colors);
    VtScreen vt;
    vt.write(bytes);
    paintFrameInto(bytes, &a, b, options, ALL_ROWS, &colors);
    EXPECT_NE(bytes.find("\x1b[93mHello\x1b[K"), std::string::npos) << bytes;
    vt.write(bytes);
    expectShows(vt, b, ColorStyle::basic16, "the row's tail erased");
}

TEST(Painter, OnlyChangedCellsAreSent) {
    Frame a;
    for (int i = 0; i < SCREEN_COLS * SCREEN_ROWS; ++i)
        a.cells[i] = Cell{static_cast<uint8_t>('A' + i % 26), 0x17};
    EXPECT_EQ(paintFrame(&a, a, ColorStyle::basic16), "");

    Frame b = a;
    b.at(12, 40).ch = 'z';
    const std::string one = paintFrame(&a, b, ColorStyle::basic16);
    EXPECT_LT(one.size(), 48u) << one;

    Frame c = a;
    for (int col = 0; col < SCREEN_COLS; ++col) c.at(5, col).ch = '-';
    const std::string row = paintFrame(&a, c, ColorStyle::basic16);
    EXPECT_LT(row.size(), 80u + 48u);  // one move, one colour change, the glyphs

    Frame d = a;  // cells a few apart on one row: no new colours per cell
    for (int col = 10; col < 70; col += 3) d.at(7, col).ch = '*';
    const std::string spread = paintFrame(&a, d, ColorStyle::basic16);
    EXPECT_LT(spread.size(), 60u + 48u);
    VtScreen vt;
    vt.write(paintFrame(nullptr, a, ColorStyle::basic16));
    vt.write(spread);
    expectShows(vt, d, ColorStyle::basic16, "spread changes");
}

// A new page under an unchanged title or over an unchanged footer: the
// canvas erased afresh but for those rows, which are not sent again, on an
// 80x25 terminal and on a larger one.
TEST(Painter, AFreshPaintKeepsTheUnchangedRowsAtTheTopOrBottom) {
    Frame page;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < SCREEN_COLS; ++c)
            page.at(r, c) = c < 70 ? Cell{static_cast<uint8_t>('a' + (r + c) % 26), 0x07} : Cell{' ', 0x07};
    const std::string title = "The Title Row Stays", footer = "The Footer Row Stays", indented = "   " + footer;
    auto withRow = [](Frame f, int r, const std::string& text) {
        for (int c = 0; c < SCREEN_COLS; ++c)
            f.at(r, c) = c < static_cast<int>(text.size()) ? Cell{static_cast<uint8_t>(text[c]), 0x0E} : Cell{' ', 0x07};
        return f;
    };
    Frame next = page;
    for (Cell& cell : next.cells)
        if (cell.ch != ' ') cell.ch = static_cast<uint8_t>('A' + (cell.ch - 'a' + 7) % 26);
    const struct {
        const char* what;
        Frame shown, next;
        const std::string& kept;
    } cases[] = {
        {"under a title", withRow(withRow(page, 0, title), 1, title), withRow(withRow(next, 0, title), 1, title),
         title},
        {"over a footer", withRow(page, 24, footer), withRow(next, 24, footer), footer},
        // The erase may end on the footer's first cell, a blank it leaves as it is.
        {"over an indented footer", withRow(page, 24, indented), withRow(next, 24, indented), indented},
    };
    for (const auto& c : cases) {
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (whole ? ", 80x25" : ", larger"));
            PaintOptions options;
            options.wholeTerminal = whole;
            const std::string bytes = painted(&c.shown, c.next, options);
            EXPECT_EQ(bytes.find(c.kept), std::string::npos);
            EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
            if (whole) {
                EXPECT_NE(bytes.find(&c.kept == &title ? "\x1b[J" : "\x1b[1J"), std::string::npos) << "erased";
            }
            VtScreen vt;
            vt.write(painted(nullptr, c.shown, options));
            vt.write(bytes);
            expectShows(vt, c.next, ColorStyle::basic16, c.what);
        }
    }
}

// The cursor is hidden while a screen is painted afresh only where the
// paint is long enough to reach the terminal in pieces, or is the first.
TEST(Painter, TheCursorIsHiddenOnlyWhileALongFreshPaintGoesOut) {
    auto page = [](int width, uint8_t letter) {
        Frame f;
        for (int r = 0; r < SCREEN_ROWS; ++r)
            for (int c = 0; c < width; ++c) f.at(r, c) = Cell{static_cast<uint8_t>(letter + (r + c) % 20), 0x07};
        return f;
    };
    const Frame blank, shortPage = page(25, 'a'), longPage = page(79, 'A');
    PaintOptions options;
    options.wholeTerminal = true;
    const std::string hide = "\x1b[?25l", show = "\x1b[?25h";
    const struct {
        const char* what;
        const Frame *shown, *next;
        bool hidden;
    } cases[] = {
        {"the first paint", nullptr, &shortPage, true},
        {"a short page afresh", &blank, &shortPage, false},
        {"a long page afresh", &shortPage, &longPage, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = painted(c.shown, *c.next, options);
        EXPECT_NE(bytes.find("2J"), std::string::npos) << "painted afresh";
        EXPECT_EQ(bytes.find(hide) != std::string::npos, c.hidden);
        EXPECT_EQ(bytes.find(show) != std::string::npos, c.hidden);
        VtScreen vt;
        if (c.shown) vt.write(painted(nullptr, *c.shown, options));
        vt.write(bytes);
        expectShows(vt, *c.next, ColorStyle::basic16, c.what);
    }
}

TEST(Painter, TheCanvasStandsTopLeftOnALargerTerminal) {
    VtScreen vt(30, 100);
    vt.write("\x1b[41mleft over from before\x1b[28;90Hjunk");
    Frame f;
    for (Cell& c : f.cells) c = Cell{0xB1, 0x1F};
    f.cursorRow = 24;
    f.cursorCol = 79;
    vt.write(paintFrame(nullptr, f, ColorStyle::basic16));
    expectShows(vt, f, ColorStyle::basic16, "on 100x30");
    for (int r = 0; r < 30; ++r)
        for (int c = (r < SCREEN_ROWS ? SCREEN_COLS : 0); c < 100; ++c) {
            const VtCell cell = vt.cell(r, c);
            ASSERT_EQ(cell.ch, U' ') << r << "," << c;
            ASSERT_EQ(cell.bg.kind, VtColor::standard) << r << "," << c;
        }
}

TEST(Painter, SmallTerminalNoticeNamesBothSizes) {
    VtScreen vt(20, 60);
    vt.write(smallTerminalNotice(20, 60));
    std::string all;
    for (int r = 0; r < 20; ++r) all += vt.rowText(r) + "\n";
    EXPECT_NE(all.find("80x25"), std::string::npos) << all;
    EXPECT_NE(all.find("60x20"), std::string::npos) << all;
}

}  // namespace
