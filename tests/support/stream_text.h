// Helpers for tests that look at what the reader wrote: the screen stream as it
// leaves the program, and the cells of the console's screen model.
#pragma once

#include <string>

#include "screen/frame.h"

// A text as the stream delivers it: every LF as CR LF.
inline std::string onStream(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A Screen as putScreen writes it on the stream.
inline std::string screenOnStream(const char* screen) {
    return onStream(std::string(screen) + "\n");
}

// The same as a caller's connection carries it: the cursor sent home after
// every clear, as a VT terminal needs and a PC console ignores.
inline std::string onCallerStream(const std::string& text) {
    std::string out = onStream(text);
    for (size_t at = out.find("\x1b[2J"); at != std::string::npos; at = out.find("\x1b[2J", at + 7))
        out.insert(at + 4, "\x1b[H");
    return out;
}

inline std::string screenOnCallerStream(const char* screen) {
    return onCallerStream(std::string(screen) + "\n");
}

// The characters of one screen row (1-based), columns first..last inclusive.
inline std::string rowText(const Frame& frame, int row, int first = 1, int last = 80) {
    std::string out;
    for (int col = first; col <= last; ++col) out += static_cast<char>(frame.at(row - 1, col - 1).ch);
    return out;
}

// The attribute of one cell, 1-based.
inline int cellAttr(const Frame& frame, int row, int col) {
    return frame.at(row - 1, col - 1).attr;
}

// Every cell of the frames equal, the cursor aside.
inline bool sameCells(const Frame& a, const Frame& b) {
    return a.cells == b.cells;
}
