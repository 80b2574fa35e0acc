/*
 * Runs a menu by looking up the key among the section's items and opening the match as an article,
 * a single screen or a nested menu. Nested menus recurse through openItem, one level of calls for
 * each open menu. Flow::back drops one level, while Flow::quit unwinds them all.
 */
#include "shell/section_menu.h"

#include "console/console.h"
#include "input/menu_keys.h"
#include "reader/article.h"
#include "shell/closing.h"

const SectionItem* findSectionItem(const Section& section, int key) {
    for (int i = 0; i < section.itemCount; ++i) {
        const SectionItem& item = section.items[i];
        // Through unsigned char a letter above 127 stays positive where char is signed: 0xE9 gives
        // 233, not -23.
        const int upper = static_cast<unsigned char>(item.letter);
        if (key == upper || key == upper - 'A' + 'a') return &item;
    }
    return nullptr;
}

namespace {

Flow openItem(const SectionItem& item, const ReaderOptions& options) {
    switch (item.kind) {
        case ItemKind::article:
            return readArticle(*item.article, options);
        case ItemKind::screen:
            putScreen(item.screen);
            return plainKeyWait() ? Flow::back : Flow::quit;
        case ItemKind::subMenu:
            return runSectionMenu(*item.subMenu, options);
    }
    return Flow::back;
}

}  // namespace

Flow runSectionMenu(const Section& section, const ReaderOptions& options) {
    putScreen(section.menu);
    for (;;) {
        const int key = readMenuKey(HELP_READER, options);
        // Tested before the items, so an item lettered I, R or Q could not be chosen.
        switch (key) {
            case KEY_END:
            case 'I':
            case 'i':
                return Flow::quit;
            case KEY_ESC:
            case 'R':
            case 'r':
                return Flow::back;
            case 'Q':
            case 'q':
                playClosing(options);
                return Flow::quit;
            default:
                break;
        }
        const SectionItem* item = findSectionItem(section, key);
        if (!item) continue;
        if (openItem(*item, options) == Flow::quit) return Flow::quit;
        putScreen(section.menu);
    }
}
