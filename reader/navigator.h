// The page navigator: turns the reader's paging keys into the index of the page
// to show next. Keeps no state between calls and never writes a page itself.
#pragma once

constexpr int NAV_QUIT = -1;  // ESC: leave the page sequence
constexpr int NAV_SAVE = -2;  // F2: save (articles) or refuse (notice runs)

// Writes the prompt line under the page on screen, then reads keys until one
// means something. Returns a page index 0..count-1, count itself (D or PgDn on
// the last page: leave), NAV_QUIT or NAV_SAVE.
int navigatePage(int current, int count);
