/*
 * Shows the closing screens, each until a key, then resets the attributes; bare mode gets only the
 * farewell.
 */
#include "shell/closing.h"

#include "console/console.h"
#include "input/keys.h"
#include "issue/catalogue.h"

void playClosing() {
    if (!bareMode) {
        putScreen(closingQuoteScreen);
        plainKeyWait();
        putScreen(closingBoardScreen);
        plainKeyWait();
    }
    putScreen(farewellScreen);
    plainKeyWait();
    putScreen("\x1b[0;m");
}
