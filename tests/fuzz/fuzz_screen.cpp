// The screen-stream parser and the text-window operations fed arbitrary bytes
// and arguments, and the painter judged by an independent terminal emulator.
//
// Input: a list of operations, each a byte choosing the operation and then its
// arguments: stream text, window rectangles (any numbers, in range or not),
// colours, window text, save and restore of rectangles, a paint.
//
// What must hold: no crash and no sanitizer report (a rectangle is saved into
// a buffer of exactly its size); the cursor stays on the screen and inside the
// window after a window operation; a rectangle the window layer refuses
// changes nothing; saving and restoring a rectangle gives back every cell; the
// console's functions (the memory console, painting and streaming) leave the
// same screen as the model's operations do; and the painter's bytes take an
// emulator showing the last painted frame to the next one exactly, leaving
// the cells around the canvas of a larger terminal alone.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_console.h"
#include "screen/painter.h"
#include "screen/screen_model.h"
#include "tests/support/vt_screen.h"

namespace {

[[noreturn]] void finding(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz_screen: %s\n%s", what, detail.c_str());
    std::abort();
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int arg() { return static_cast<int8_t>(byte()); }  // -128..127: on the screen and well off it
};

bool fits(int l, int t, int r, int b) {
    return l >= 1 && l <= r && r <= 80 && t >= 1 && t <= b && b <= 25;
}

void checkCursor(const Frame& f) {
    if (f.cursorRow < 0 || f.cursorRow >= SCREEN_ROWS || f.cursorCol < 0 || f.cursorCol >= SCREEN_COLS)
        finding("the cursor left the 80x25 screen");
}

struct Window {
    int left = 1, top = 1, right = 80, bottom = 25;
};

void checkInWindow(const Frame& f, const Window& w) {
    if (f.cursorRow + 1 < w.top || f.cursorRow + 1 > w.bottom || f.cursorCol + 1 < w.left ||
        f.cursorCol + 1 > w.right)
        finding("a window operation left the cursor outside the window");
}

// The painter against the emulator: from what it showed to the model's frame,
// on a terminal of exactly 80x25 or on a larger one, around whose canvas
// nothing may change.
struct PaintJudge {
    bool whole;
    VtScreen vt;
    bool painted = false;
    Frame last;
    explicit PaintJudge(bool wholeTerminal) : whole(wholeTerminal), vt(whole ? 25 : 27, whole ? 80 : 83) {
        vt.write("\x1b[?7l");  // as the terminal session sets it
    }
    void paint(const Frame& next, bool direct24) {
        const std::string bytes = paintFrame(painted ? &last : nullptr, next,
                                             direct24 ? ColorStyle::direct24 : ColorStyle::basic16, whole);
        if (painted && last == next && !bytes.empty()) finding("an unchanged frame was painted again");
        vt.write(bytes);
        if (!painted || last != next) {
            const std::string wrong = frameMismatches(vt, next, direct24);
            if (!wrong.empty()) finding("the painted terminal does not show the frame", wrong);
            for (int r = 0; r < vt.rows(); ++r)
                for (int c = (r < SCREEN_ROWS ? SCREEN_COLS : 0); c < vt.cols(); ++c)
                    if (vt.cell(r, c).ch != U' ' || vt.cell(r, c).bg.kind != VtColor::standard)
                        finding("the painter touched the terminal outside the canvas");
        }
        last = next;
        painted = true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Mode: bit 0 the memory console paints (else streams), bit 1 24-bit
    // colour, bit 2 the judge's terminal is exactly 80x25 (else larger). The
    // same operations go to the model alone and through the console's
    // functions.
    const bool paintedConsole = data[0] & 1;
    const bool direct24 = data[0] & 2;
    const bool wholeTerminal = data[0] & 4;
    Reader in{data + 1, size - 1};
    ScreenModel model;
    openMemoryConsole({}, !paintedConsole);
    Window window;
    std::unique_ptr<PaintJudge> judge;

    while (in.more()) {
        const uint8_t op = in.byte() % 9;
        switch (op) {
            case 0: {  // stream text, no NUL (putText takes a C string)
                std::string text;
                for (int n = in.byte() % 64; n > 0 && in.more(); --n) {
                    const uint8_t b = in.byte();
                    text += static_cast<char>(b ? b : ' ');
                }
                model.feed(text.data(), text.size());
                putText(text.c_str());
                break;
            }
            case 1: {
                const int l = in.arg(), t = in.arg(), r = in.arg(), b = in.arg();
                const Frame before = model.frame();
                const bool taken = model.setWindow(l, t, r, b);
                setWindow(l, t, r, b);
                if (taken != fits(l, t, r, b)) finding("setWindow took a rectangle off the rules");
                if (taken) {
                    window = {l, t, r, b};
                    checkInWindow(model.frame(), window);
                } else if (model.frame() != before) {
                    finding("a refused window changed the screen");
                }
                break;
            }
            case 2: {
                const int c = in.byte();
                model.setTextColor(c);
                setTextColor(c);
                break;
            }
            case 3: {
                const int c = in.byte();
                model.setTextBackground(c);
                setTextBackground(c);
                break;
            }
            case 4:
                model.clearWindow();
                clearWindow();
                checkInWindow(model.frame(), window);
                break;
            case 5: {  // window text
                // From inside the window, window text keeps the cursor inside it
                // (the stream may have put it anywhere).
                const Frame& f = model.frame();
                const bool inside = f.cursorRow + 1 >= window.top && f.cursorRow + 1 <= window.bottom &&
                                    f.cursorCol + 1 >= window.left && f.cursorCol + 1 <= window.right;
                char text[17] = {};
                for (int n = 0, count = 1 + in.byte() % 16; n < count && in.more(); ++n) {
                    const uint8_t b = in.byte();
                    text[n] = static_cast<char>(b ? b : 'x');
                    model.windowPut(static_cast<uint8_t>(text[n]));
                    if (inside) checkInWindow(model.frame(), window);
                }
                windowWrite(text);
                break;
            }
            case 6: {  // save a rectangle, scribble over it, restore it
                const int l = in.arg(), t = in.arg(), r = in.arg(), b = in.arg();
                const bool ok = fits(l, t, r, b);
                const size_t bytes = ok ? static_cast<size_t>((r - l + 1) * (b - t + 1) * 2) : 1;
                std::vector<unsigned char> buffer(bytes), consoleBuffer(bytes);
                const Frame before = model.frame();
                if (model.saveRect(l, t, r, b, buffer.data()) != ok)
                    finding("saveRect took a rectangle off the rules");
                if ((saveRect(l, t, r, b, consoleBuffer.data()) != 0) != ok)
                    finding("the console's saveRect disagrees with the model");
                if (!ok) break;
                if (buffer != consoleBuffer) finding("the console saved other cells than the model holds");
                std::vector<unsigned char> scribble(bytes, static_cast<unsigned char>(in.byte()));
                model.restoreRect(l, t, r, b, scribble.data());
                model.restoreRect(l, t, r, b, buffer.data());
                if (model.frame() != before) finding("save and restore did not give every cell back");
                break;
            }
            case 7: {  // restore arbitrary cells into a rectangle
                const int l = in.arg(), t = in.arg(), r = in.arg(), b = in.arg();
                const bool ok = fits(l, t, r, b);
                const size_t bytes = ok ? static_cast<size_t>((r - l + 1) * (b - t + 1) * 2) : 1;
                std::vector<unsigned char> cells(bytes);
                for (auto& c : cells) c = in.byte();
                const Frame before = model.frame();
                if (model.restoreRect(l, t, r, b, cells.data()) != ok)
                    finding("restoreRect took a rectangle off the rules");
                if ((restoreRect(l, t, r, b, cells.data()) != 0) != ok)
                    finding("the console's restoreRect disagrees with the model");
                if (!ok && model.frame() != before) finding("a refused restore changed the screen");
                break;
            }
            case 8:
                if (!judge) judge = std::make_unique<PaintJudge>(wholeTerminal);
                judge->paint(model.frame(), direct24);
                break;
        }
        checkCursor(model.frame());
        if (consoleModel().frame() != model.frame())
            finding("the console's screen differs from the model after the same operations");
    }
    return 0;
}
