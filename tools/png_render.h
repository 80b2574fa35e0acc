// Renders an 80x25 frame to a PNG the way a VGA text screen shows it: 8x16 cells
// from a code-page-437 console font, the PC's sixteen colours.
#pragma once

#include <string>

#include "screen/frame.h"

// Writes the picture; returns an error message, or "" when it is written.
std::string renderPng(const Frame& frame, const std::string& path);
