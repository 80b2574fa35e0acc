// Screens out as ANSI art files: the screen the console shows, cell by cell,
// with a SAUCE record, for ANSI editors, viewers and art packs.
#pragma once

#include <string>

#include "screen/frame.h"
#include "tools/content_source.h"

struct AnsArt {
    std::string bytes;  // without the end-of-file byte and SAUCE
    int rows = 0;       // rows drawn: the rows below are as the screen was cleared
};

// The .ans that draws this frame: ␛[2J (in the colour the screen was cleared to,
// when that isn't black), then each row from the left up to its last cell that
// differs from a cleared one, rows placed by cursor moves, then the cursor and
// the colours as the Screen left them. It is itself a Screen that leaves the
// console in this state, and viewers that leave unwritten cells black draw the
// same rows (all but the screen's last cell, which no Screen writes). Fails, with
// the reason, for a frame no Screen can draw (one drawn in that last cell, or
// holding the end-of-file byte).
bool frameToAns(const Frame& frame, uint8_t streamAttr, AnsArt& art, std::string& error);

// The frame a Screen leaves, with putScreen's newline after it.
Frame screenFrame(const SourcePage& page);

// One Screen as a whole .ans file: the art, the end-of-file byte and a SAUCE
// record with the page's credits, 80 columns, the IBM VGA font.
bool exportScreen(const SourcePage& page, std::string& file, std::string& error);
