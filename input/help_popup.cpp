#include "input/help_popup.h"

#include <memory>
#include <new>

#include "console/console.h"
#include "input/keys.h"
#include "issue/catalogue.h"

namespace {
constexpr int LEFT = 17, TOP = 4, RIGHT = 65, BOTTOM = 21;
}

void showHelpPopupWith(int context, unsigned char* saveBuffer) {
    setTextColor(0);
    setTextBackground(3);
    if (saveBuffer) saveRect(LEFT, TOP, RIGHT, BOTTOM, saveBuffer);
    setWindow(LEFT, TOP, RIGHT, BOTTOM);
    if (context == HELP_WELCOME)
        windowWrite(welcomeHelpText);
    else if (context == HELP_READER)
        windowWrite(readerHelpText);
    plainKeyWait();
    if (saveBuffer) restoreRect(LEFT, TOP, RIGHT, BOTTOM, saveBuffer);
    setWindow(1, 1, 80, 25);
}

void showHelpPopup(int context) {
    // Given back on every way out, also when a quit ends the process from
    // inside the wait.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[HELP_SAVE_BYTES]);
    showHelpPopupWith(context, buffer.get());
}
