#include "reader/article.h"

#include "console/console.h"
#include "reader/navigator.h"
#include "reader/page_export.h"
#include "reader/save_dialog.h"

void readArticle(const Article& article) {
    putText("\x1b[2J");
    int page = 0;
    putScreen(article.pages[page]);
    for (;;) {
        const int r = navigatePage(page, article.pageCount);
        if (r == NAV_QUIT || r == article.pageCount) return;
        if (r == NAV_SAVE) {
            if (openSaveFile() != 0) return;
            for (int i = 0; i < article.pageCount; ++i) exportPage(article.pages[i]);
            // A save that could not be completed is reported in the dialog
            // box and ends the article, as a failed open does.
            if (closeSaveFile() != 0) return;
            page = 0;
        } else {
            page = r;
        }
        putScreen(article.pages[page]);
    }
}
