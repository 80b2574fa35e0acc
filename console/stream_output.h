// The screen stream itself as output: the bytes as written (LF sent as CR LF),
// and window operations as the cursor moves, colours and glyphs that redraw
// what they changed, written to a sink in large pieces. For stdout that is
// not a terminal, a caller's connection, and memory alike.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "console/screen_output.h"
#include "console/sink.h"
#include "screen/frame.h"

// Into out (replacing what it held): what a window operation changed from
// before to after, for a far console standing at before's cursor in the
// stream's colours streamAttr; then those colours and the cursor put back.
void windowChangeBytes(std::string& out, const Frame& before, const Frame& after, uint8_t streamAttr);

// Stream output is written out at the latest when this much is pending.
constexpr size_t STREAM_CHUNK = 1 << 16;

// Who is at the far end: a PC console that takes the stream byte for byte
// (stdout, memory), or a caller's terminal, which may be any kind: the cursor
// is sent home after every clear (a VT terminal does not home on ED 2 as the
// PC does), and once something else has written over the caller's screen (a
// file transfer that failed) the screen is drawn afresh from the model
// unless a clear comes first.
enum class StreamFarEnd { pc, caller };

// chunk: how much may wait for the next flush (1: every piece goes at once,
// as for memory, where writing costs nothing).
std::unique_ptr<ScreenOutput> makeStreamOutput(Sink& sink, size_t chunk = STREAM_CHUNK,
                                               StreamFarEnd farEnd = StreamFarEnd::pc);
