/*
 * Loops between drawing a page and asking navigatePage for the next one, with the refusal box as a
 * detour.
 */
#include "reader/notice.h"

#include "console/console.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/dialog_box.h"
#include "reader/navigator.h"

void refuseSave() {
    drawDialogBox();
    windowWrite(noticeRefusalText);
    plainKeyWait();
}

void showNoticePages(const Screen* pages, int count) {
    int page = 0;
    putScreen(pages[page]);
    for (;;) {
        const int r = navigatePage(page, count);
        // With count 3, leaving from page 2 gives r = 3, one past the last valid index, so this
        // comes before any indexing.
        if (r == NAV_QUIT || r == count) return;
        if (r == NAV_SAVE) {
            refuseSave();
            page = 0;
        } else {
            page = r;
        }
        // Also paints over the refusal box.
        putScreen(pages[page]);
    }
}
