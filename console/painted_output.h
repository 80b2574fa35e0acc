// The screen model painted onto a terminal: what was painted last, and the
// bytes that bring the terminal to the model's frame.
#pragma once

#include <memory>
#include <string>

#include "console/capabilities.h"
#include "screen/frame.h"
#include "screen/painter.h"
#include "screen/screen_model.h"
#include "console/screen_output.h"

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

// stdout is a terminal with these abilities (whether it is exactly 80x25 is
// found out at each paint); the small-terminal notice stands in for the
// canvas while it is smaller than 80x25.
std::unique_ptr<ScreenOutput> makeTerminalPainter(const TerminalCaps& caps);
