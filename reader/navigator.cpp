/*
 * Writes the prompt once, then turns the keys into a page index or a negative NAV code; drawing
 * the page is left to the caller.
 */
#include "reader/navigator.h"

#include "console/console.h"
#include "input/menu_keys.h"
#include "issue/catalogue.h"

namespace {
// Stays at 0 on the first page, since 0 - 1 would be read as NAV_QUIT.
int pageUp(int current) {
    return current == 0 ? 0 : current - 1;
}
}  // namespace

int navigatePage(int current, int count, const ReaderOptions& options) {
    putText(navPromptText);
    for (;;) {
        // Keys typed ahead are dropped before each read, so a held key does not race through the
        // pages.
        flushTypeAhead();
        switch (nextKey()) {
            case KEY_END:
                return NAV_END;
            case KEY_ESC:
                return NAV_QUIT;
            case 'B':
            case 'b':
                return 0;
            case 'D':
            case 'd':
                // Not capped: on the last of 5 pages, current is 4 and the 5 returned equals
                // count, which callers take as leaving.
                return current + 1;
            case 'L':
            case 'l':
                return count - 1;
            case 'U':
            case 'u':
                return pageUp(current);
            case KEY_EXTENDED:
                switch (readExtendedKey(HELP_READER, options)) {
                    case KEY_END:
                        return NAV_END;
                    case SCAN_F2:
                        return NAV_SAVE;
                    case SCAN_HOME:
                        return 0;
                    case SCAN_PGUP:
                        return pageUp(current);
                    case SCAN_END:
                        return count - 1;
                    case SCAN_PGDN:
                        return current + 1;
                    // A closed help pop-up and, in bare mode, every extended key end here and
                    // another key is read.
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
}
