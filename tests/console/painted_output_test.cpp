// The painted output paints only the rows the screen model wrote since the
// last paint: every way of writing a row must reach the terminal. Random
// stream bytes and window operations on a model, painted after each, are
// judged by an independent terminal emulator.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/painted_output.h"
#include "screen/screen_model.h"
#include "tests/support/vt_screen.h"

namespace {

// Stream bytes: glyphs, colours, moves, line feeds that scroll, and clears.
std::string randomStream(std::mt19937& rng) {
    static const char* const pieces[] = {"\x1b[2J",    "\x1b[1;33;44m", "\x1b[0m", "\x1b[5m", "\n",
                                         "\x1b[25;1H", "\x1b[12;70H",   "\x1b[3C", "\x1b[2A", "\r"};
    std::string s;
    for (int n = 1 + static_cast<int>(rng() % 12); n > 0; --n) {
        if (rng() % 3 == 0) {
            s += pieces[rng() % std::size(pieces)];
        } else {
            const std::string word(1 + rng() % 30, static_cast<char>(0x20 + rng() % 0xE0));
            s += word;
        }
    }
    return s;
}

void randomWindowWork(std::mt19937& rng, ScreenModel& m, std::string& saved) {
    const int left = 1 + static_cast<int>(rng() % 60), top = 1 + static_cast<int>(rng() % 20);
    const int right = left + static_cast<int>(rng() % 20), bottom = top + static_cast<int>(rng() % 5);
    switch (rng() % 4) {
        case 0:
            m.setTextBackground(static_cast<int>(rng() % 8));
            m.setWindow(left, top, right, bottom);
            m.clearWindow();
            break;
        case 1:
            m.setTextColor(static_cast<int>(rng() % 16));
            m.setWindow(left, top, right, bottom);
            for (int n = static_cast<int>(rng() % 200); n > 0; --n)
                m.windowPut(static_cast<uint8_t>(rng() % 8 == 0 ? '\n' : 'A' + rng() % 26));  // scrolls too
            break;
        case 2:
            saved.resize(static_cast<size_t>(SCREEN_ROWS * SCREEN_COLS * 2));
            m.saveRect(1, 1, SCREEN_COLS, SCREEN_ROWS, reinterpret_cast<unsigned char*>(saved.data()));
            break;
        default:
            if (!saved.empty())
                m.restoreRect(1, 1, SCREEN_COLS, SCREEN_ROWS,
                              reinterpret_cast<const unsigned char*>(saved.data()));
            break;
    }
    m.setWindow(1, 1, SCREEN_COLS, SCREEN_ROWS);
}

TEST(PaintedOutput, EveryWayOfWritingARowIsPainted) {
    for (const bool repeat : {false, true}) {
        std::mt19937 rng(1994);
        ScreenModel model;
        PaintState state;
        PaintOptions options;
        options.wholeTerminal = true;
        options.repeat = repeat;
        VtScreen vt;
        vt.write("\x1b[?7l");
        std::string bytes, saved;
        for (int step = 0; step < 300; ++step) {
            if (rng() % 3 == 0) {
                randomWindowWork(rng, model, saved);
            } else {
                const std::string s = randomStream(rng);
                model.feed(s.data(), s.size());
            }
            state.paint(bytes, model, options);
            vt.write(bytes);
            ASSERT_EQ(frameMismatches(vt, model.frame(), false), "")
                << "step " << step << " repeat " << repeat;
            if (step % 50 == 49) state.forget();  // as after a resize
        }
    }
}

}  // namespace
