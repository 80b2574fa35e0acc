/*
 * Draws a menu, then answers keys until one leaves it; a sub-menu runs the same loop one call
 * deeper, so leaving it lands back in its parent, which redraws itself.
 */
#include "shell/section_menu.h"

#include "console/console.h"
#include "input/keys.h"
#include "reader/article.h"
#include "shell/closing.h"

const SectionItem* findSectionItem(const Section& section, int key) {
    for (int i = 0; i < section.itemCount; ++i) {
        const SectionItem& item = section.items[i];
        const int upper = static_cast<unsigned char>(item.letter);
        // For 'E', 69 - 65 + 97 gives 101, which is 'e', so either case matches.
        if (key == upper || key == upper - 'A' + 'a') return &item;
    }
    return nullptr;
}

void runSectionMenu(const Section& section) {
    putScreen(section.menu);
    for (;;) {
        const int key = readMenuKey(HELP_READER);
        switch (key) {
            case KEY_ESC:
            case 'R':
            case 'r':
                return;
            case 'I':
            case 'i':
                quitProgram();
            case 'Q':
            case 'q':
                playClosing();
                quitProgram();
            default:
                break;
        }
        const SectionItem* item = findSectionItem(section, key);
        // A key that matches no item leaves the screen as it is, without a redraw.
        if (!item) continue;
        switch (item->kind) {
            case ItemKind::article:
                readArticle(*item->article);
                break;
            case ItemKind::screen:
                putScreen(item->screen);
                plainKeyWait();
                break;
            case ItemKind::subMenu:
                runSectionMenu(*item->subMenu);
                break;
        }
        putScreen(section.menu);
    }
}
