#include "reader/dialog_box.h"

#include "console/console.h"

void drawDialogBox() {
    setWindow(12, 5, 55, 15);
    setTextBackground(4);
    clearWindow();
    setWindow(13, 6, 54, 14);
    setTextColor(0);
    setTextBackground(7);
    clearWindow();
}
