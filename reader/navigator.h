// The page navigator: turns the reader's paging keys into the index of the page
// to show next. Keeps no state between calls and never writes a page itself.
#pragma once

#include "input/keys.h"

constexpr int NAV_QUIT = -1;  // ESC: leave the page sequence
constexpr int NAV_SAVE = -2;  // F2: save (articles) or refuse (notice runs)
constexpr int NAV_END = -3;   // the reading has ended: the program ends

// Writes the prompt line under the page on screen, then reads keys until one
// means something. Returns a page index 0..count-1, count itself (D or PgDn on
// the last page: leave), NAV_QUIT, NAV_SAVE or NAV_END.
int navigatePage(int current, int count, const ReaderOptions& options);
