// The menu loop shared by the eight Sections and the Fillers sub-menu.
#pragma once

#include "issue/content.h"

// Writes the menu Screen and answers keys: an item letter (either case) opens
// its item and the menu is written again; ESC or R returns to the caller; I
// ends the program at once; Q plays the closing Screens and ends it.
void runSectionMenu(const Section& section);

// The item a key byte selects, or nullptr.
const SectionItem* findSectionItem(const Section& section, int key);
