/*
 * Clears the larger rectangle, then the smaller inside it, which leaves a one-cell rim.
 */
#include "reader/dialog_box.h"

#include "console/console.h"

void drawDialogBox() {
    setWindow(DIALOG_FRAME_RECT);
    setTextBackground(DIALOG_FRAME_COLOR);
    clearWindow();
    setWindow(DIALOG_BOX_RECT);
    setTextColor(DIALOG_TEXT);
    setTextBackground(DIALOG_BACKGROUND);
    clearWindow();
}
