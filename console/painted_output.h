// The screen model painted: what was painted last, and the bytes that bring
// the far terminal to the model's frame, written to a sink.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/screen_output.h"
#include "console/sink.h"
#include "screen/frame.h"
#include "screen/painter.h"
#include "screen/screen_model.h"
#include "screen/terminal_caps.h"

// What a terminal has been painted with so far. One per painted output.
class PaintState {
public:
    // Into bytes (replacing what they held): the paint that shows the model's
    // frame, and a bell for each bell rung since; then taken as painted.
    void paint(std::string& bytes, const ScreenModel& model, const PaintOptions& options);

    // The terminal's contents are unknown: the next paint starts afresh.
    void forget() {
        havePainted_ = false;
        colors_ = -1;
    }

private:
    bool havePainted_ = false;
    int colors_ = -1;  // the colours the last paint left the terminal in
    Frame painted_;
    RowWrites paintedWrites_{};  // the model's row counts at that paint
    int bellsSent_ = 0;
};

// How big the far terminal is, asked at each paint (a notice stands in for
// the canvas while it is smaller than 80x25); false when it cannot be told.
// Empty: exactly 80x25 always (a browser's canvas, memory).
using TerminalSize = std::function<bool(int& rows, int& cols)>;

// The terminal on stdout, by its window size.
TerminalSize stdoutTerminalSize();

// Painted with the options for caps (glyphs filled for them) or the options given.
std::unique_ptr<ScreenOutput> makePaintedOutput(Sink& sink, const TerminalCaps& caps, TerminalSize size);
std::unique_ptr<ScreenOutput> makePaintedOutput(Sink& sink, const PaintOptions& options, TerminalSize size = {});
