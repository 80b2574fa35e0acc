// The screen stream itself as output: the bytes as written (LF sent as CR LF),
// and window operations as the cursor moves, colours and glyphs that redraw
// what they changed. For stdout that is not a terminal; the memory console
// collects the same bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "screen/frame.h"
#include "console/screen_output.h"

// The stream's bytes for text as written, handed to emit(bytes, count) piece
// by piece: the text between line feeds, and CR LF for each.
template <class Emit>
void forEachStreamPiece(const char* text, size_t count, Emit&& emit) {
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] != '\n') continue;
        emit(text + start, i - start);
        emit("\r\n", size_t{2});
        start = i + 1;
    }
    emit(text + start, count - start);
}

// Into out (replacing what it held): what a window operation changed from
// before to after, for a far console standing at before's cursor in the
// stream's colours streamAttr; then those colours and the cursor put back.
void windowChangeBytes(std::string& out, const Frame& before, const Frame& after, uint8_t streamAttr);

// stdout receives the stream, written out in large pieces.
std::unique_ptr<ScreenOutput> makeStdoutStream();

// The same stream handed to write in large pieces (a caller's connection,
// which may need its own escaping on the way).
using StreamWriter = void (*)(const char* bytes, size_t count);
std::unique_ptr<ScreenOutput> makeStreamOutput(StreamWriter write);
