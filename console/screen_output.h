// Where the screen goes: one painted output and one stream output, each
// writing to a sink. The console applies everything to its screen model
// first, then tells the output.
#pragma once

#include <cstddef>

#include "console/sink.h"
#include "screen/frame.h"
#include "screen/screen_model.h"
#include "screen/terminal_caps.h"

// Output buffers are made this large at the start: any Screen of the issue
// fits, so that reading allocates nothing.
constexpr size_t OUTPUT_BUFFER_RESERVE = 64 * 1024;

class ScreenOutput {
public:
    virtual ~ScreenOutput() = default;

    // Screen stream bytes as the program wrote them; the model already holds them.
    virtual void streamWritten(const char* text, size_t count) = 0;

    // True: window operations are passed on to windowChanged with the frame
    // before them (an output painted from the model needs neither).
    virtual bool followsWindows() const { return false; }
    virtual void windowChanged(const Frame& /*before*/, const ScreenModel& /*after*/) {}

    // Everything so far out: before a key read blocks, and as the program ends.
    virtual Delivered flush(const ScreenModel& model) = 0;

    // False while something else stands in for the canvas (the notice on a
    // terminal too small for it): the reader cannot see the screen.
    virtual bool canvasShown() const { return true; }

    // The far end's contents are no longer known (resized, resumed after a
    // stop, a page that came back): the next flush paints everything.
    virtual void forget() {}
    // The terminal said who it is: what it can do may follow.
    virtual void terminalIdentified(TerminalIdentity) {}
};
