#include "reader/article.h"

#include "console/console.h"
#include "reader/navigator.h"
#include "reader/page_export.h"
#include "reader/save_dialog.h"

Flow readArticle(const Article& article, const ReaderOptions& options) {
    putText("\x1b[2J");
    int page = 0;
    putScreen(article.pages[page]);
    for (;;) {
        const int r = navigatePage(page, article.pageCount, options);
        if (r == NAV_END) return Flow::quit;
        if (r == NAV_QUIT || r == article.pageCount) return Flow::back;
        if (r == NAV_SAVE) {
            SaveDialog save(options);
            if (openSaveFile(save) != 0) return readingEnded() == KeyEvent::key ? Flow::back : Flow::quit;
            for (int i = 0; i < article.pageCount; ++i) exportPage(save.stream, article.pages[i]);
            if (readingEnded() != KeyEvent::key) {  // while the saving line went out
                abandonSave(save);
                return Flow::quit;
            }
            // A save that could not be written is reported in the dialog
            // box and ends the article, as a failed open does; one written
            // but not sent goes back to the article's first page.
            const Saved saved = closeSaveFile(save);
            if (readingEnded() != KeyEvent::key) return Flow::quit;
            if (saved != Saved::done && saved != Saved::notSent) return Flow::back;
            page = 0;
        } else {
            page = r;
        }
        putScreen(article.pages[page]);
    }
}
