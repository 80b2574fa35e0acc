// The menu loop shared by the eight Sections and the Fillers sub-menu.
#pragma once

#include "input/keys.h"
#include "issue/content.h"

// Writes the menu Screen and answers keys: an item letter (either case) opens
// its item and the menu is written again; ESC or R returns to the caller
// (Flow::back); I ends the program at once, Q after the closing Screens, as
// does the end of the reading (Flow::quit).
Flow runSectionMenu(const Section& section, const ReaderOptions& options);

// The item a key byte selects, or nullptr.
const SectionItem* findSectionItem(const Section& section, int key);
