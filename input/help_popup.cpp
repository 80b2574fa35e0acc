/*
 * Draws a help text in a window over the current screen, waits for one key and puts the covered
 * cells back.
 */
#include "input/help_popup.h"

#include <memory>
#include <new>

#include "console/console.h"
#include "input/keys.h"
#include "issue/catalogue.h"

bool showHelpPopupWith(int context, unsigned char* saveBuffer) {
    const TextRect& r = HELP_POPUP_RECT;
    setTextColor(HELP_POPUP_TEXT);
    setTextBackground(HELP_POPUP_BACKGROUND);
    if (saveBuffer) saveRect(r.left, r.top, r.right, r.bottom, saveBuffer);
    setWindow(r);
    if (context == HELP_WELCOME)
        windowWrite(welcomeHelpText);
    else if (context == HELP_READER)
        windowWrite(readerHelpText);
    const bool key = plainKeyWait();
    if (saveBuffer) restoreRect(r.left, r.top, r.right, r.bottom, saveBuffer);
    setWindow(FULL_SCREEN);
    return key;
}

bool showHelpPopup(int context) {
    // 49 columns by 18 rows by 2 bytes make 1764; nothrow turns a failed allocation into nullptr,
    // so the help still shows.
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[HELP_SAVE_BYTES]);
    return showHelpPopupWith(context, buffer.get());
}
