// The closing sequence that Q plays before the program ends.
#pragma once

#include "input/keys.h"

// The quote and board Screens (normal mode only) and the farewell Screen, each
// until a key, then the attribute reset line; cut short when the reading ends.
void playClosing(const ReaderOptions& options);
