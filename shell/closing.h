// The closing sequence that Q plays before the program ends.
#pragma once

// The quote and board Screens (normal mode only) and the farewell Screen, each
// until a key, then the attribute reset line.
void playClosing();
