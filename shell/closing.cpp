/*
 * Shows the closing screens in turn; a false plainKeyWait returns at once, skipping later screens
 * and the final attribute reset.
 */
#include "shell/closing.h"

#include "console/console.h"
#include "issue/catalogue.h"

void playClosing(const ReaderOptions& options) {
    if (!options.bareMode) {
        putScreen(closingQuoteScreen);
        if (!plainKeyWait()) return;
        putScreen(closingBoardScreen);
        if (!plainKeyWait()) return;
    }
    putScreen(farewellScreen);
    if (!plainKeyWait()) return;
    putScreen("\x1b[0;m");
}
