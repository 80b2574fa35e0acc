// The box the save dialog and the notice runs' refusal draw over a page: a red
// area of 44 by 11 cells with a black-on-light-grey box of 42 by 9 inside it.
#pragma once

// Draws the box and leaves the text window on its inside, cursor top-left.
void drawDialogBox();
