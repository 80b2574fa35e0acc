/*
 * Shows a run of pages in the order navigatePage chooses and answers F2 with a refusal box.
 */
#include "reader/notice.h"

#include "console/console.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/dialog_box.h"
#include "reader/navigator.h"

bool refuseSave() {
    drawDialogBox();
    windowWrite(noticeRefusalText);
    return plainKeyWait();
}

Flow showNoticePages(const Screen* pages, int count, const ReaderOptions& options) {
    int page = 0;
    putScreen(pages[page]);
    for (;;) {
        const int r = navigatePage(page, count, options);
        if (r == NAV_END) return Flow::quit;
        // count must be caught here, as pages[count] would lie past the end of the run.
        if (r == NAV_QUIT || r == count) return Flow::back;
        if (r == NAV_SAVE) {
            if (!refuseSave()) return Flow::quit;
            page = 0;
        } else {
            page = r;
        }
        putScreen(pages[page]);
    }
}
