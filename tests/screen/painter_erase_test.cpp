// The painter's erases: blank runs erased in their colours instead of painted,
// judged by an independent terminal emulator on a terminal of exactly 80x25
// and on a larger one, whose cells outside the canvas must keep the
// terminal's own colours.
#include <gtest/gtest.h>

#include <string>

#include "screen/frame.h"
#include "screen/painter.h"
#include "tests/support/vt_screen.h"

namespace {

// A page as the reader shows them: blank in one colour, lines of text from
// row 3 (at most 23 of them).
Frame page(uint8_t blank, int lines, char letter, int indent) {
    Frame f;
    f.cells.fill(Cell{' ', blank});
    for (int r = 0; r < lines; ++r)
        for (int c = indent; c < indent + 50; ++c)
            f.at(2 + r, c) = Cell{static_cast<uint8_t>(letter + (c % 3)), 0x0E};
    f.cursorRow = 24;
    f.cursorCol = 0;
    return f;
}

// A box drawn over a frame, as a pop-up is.
Frame withBox(Frame f) {
    for (int r = 3; r < 21; ++r)
        for (int c = 16; c < 65; ++c) f.at(r, c) = Cell{static_cast<uint8_t>(r == 3 ? 0xCD : ' '), 0x30};
    f.cursorRow = 4;
    f.cursorCol = 17;
    return f;
}

TEST(PainterErase, SequencesOfFramesShowExactlyOnBothTerminalSizes) {
    const Frame frames[] = {
        page(0x07, 20, 'a', 5),          page(0x07, 3, 'k', 20), page(0x17, 12, 'p', 0),
        withBox(page(0x17, 12, 'p', 0)), page(0x17, 12, 'p', 0), page(0x87, 5, 'x', 10),
        page(0x70, 23, 'A', 30),         page(0x07, 0, 'a', 0),
    };
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "80x25" : "100x30");
        VtScreen vt(whole ? 25 : 30, whole ? 80 : 100);
        vt.write("\x1b[?7l\x1b[42mleft over from before\x1b[28;90Hjunk");
        for (const ColorStyle style : {ColorStyle::basic16, ColorStyle::direct24}) {
            const Frame* previous = nullptr;
            for (const Frame& f : frames) {
                const std::string bytes = paintFrame(previous, f, style, whole);
                vt.write(bytes);
                EXPECT_EQ(frameMismatches(vt, f, style == ColorStyle::direct24), "");
                EXPECT_EQ(vt.scrolledLines(), 0);
                // Long blank runs are erased, never painted as spaces (but
                // blinking ones: an erase cannot blink).
                if (!(f.at(SCREEN_ROWS - 1, 0).attr & 0x80)) {
                    EXPECT_EQ(bytes.find(std::string(16, ' ')), std::string::npos);
                }
                for (int r = 0; r < vt.rows(); ++r)
                    for (int c = (r < SCREEN_ROWS ? SCREEN_COLS : 0); c < vt.cols(); ++c) {
                        ASSERT_EQ(vt.cell(r, c).ch, U' ') << r << "," << c;
                        ASSERT_EQ(vt.cell(r, c).bg.kind, VtColor::standard) << r << "," << c;
                    }
                previous = &f;
            }
        }
    }
}

TEST(PainterErase, ATurnToAShortPageIsAFewErasesNotAScreenOfSpaces) {
    const Frame full = page(0x07, 20, 'a', 5), shortPage = page(0x07, 2, 'k', 5);
    for (const bool whole : {true, false}) {
        const std::string bytes = paintFrame(&full, shortPage, ColorStyle::basic16, whole);
        // 18 lines of 50 letters go; painting them as spaces would be 900 bytes.
        EXPECT_LT(bytes.size(), 400u) << (whole ? "80x25" : "100x30");
        EXPECT_EQ(bytes.find("          "), std::string::npos) << "a run of spaces painted";
    }
}

}  // namespace
