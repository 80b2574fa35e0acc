#include "shell/page_one.h"

#include <string>

#include "console/console.h"
#include "input/menu_keys.h"
#include "issue/catalogue.h"
#include "reader/notice.h"
#include "shell/closing.h"
#include "shell/options.h"
#include "shell/section_menu.h"

namespace {

// PageOne's entries: a letter opens a Section's menu or a notice run.
struct PageOneEntry {
    char letter;
    const Section* section;  // nullptr: a notice run
    const Screen* notices;
    int noticeCount;
};

constexpr PageOneEntry PAGE_ONE_ENTRIES[] = {
    {'W', &sectionWriters, nullptr, 0},
    {'F', &sectionFillers, nullptr, 0},
    {'R', &sectionRoundabout, nullptr, 0},
    {'N', nullptr, kettlebayNewsPages, KETTLEBAY_NEWS_PAGES},
    {'H', &sectionHumor, nullptr, 0},
    {'A', nullptr, announcementPages, ANNOUNCEMENT_PAGES},
    {'B', &sectionAds, nullptr, 0},
    {'S', &sectionReviews, nullptr, 0},
    {'V', &sectionViews, nullptr, 0},
    {'E', &sectionEditors, nullptr, 0},
};

const PageOneEntry* entryForKey(int key) {
    for (const PageOneEntry& e : PAGE_ONE_ENTRIES)
        if (key == e.letter || key == e.letter - 'A' + 'a') return &e;
    return nullptr;
}

Flow open(const PageOneEntry& e, const ReaderOptions& options) {
    if (e.section) return runSectionMenu(*e.section, options);
    return showNoticePages(e.notices, e.noticeCount, options);
}

}  // namespace

void readSwitches(int argc, const char* const* argv, ReaderOptions& options) {
    Settings settings;
    std::string error;
    if (parseCommandLine(argc, argv, settings, error) && settings.bare) options.bareMode = true;
}

void startReader(const ReaderOptions& options) {
    if (!options.bareMode) {
        putScreen(introArtScreen);
        if (!flushedKeyWait()) return;
        putScreen(mastheadScreen);
        if (!flushedKeyWait()) return;
    }
    flushTypeAhead();
    putScreen(pageOneScreen);
    runPageOne(options);
}

void runPageOne(const ReaderOptions& options) {
    for (;;) {
        const int key = readMenuKey(HELP_WELCOME, options);
        if (key == KEY_END || key == 'I' || key == 'i') return;
        if (key == 'Q' || key == 'q') {
            playClosing(options);
            putScreen("\x1b[0;m");
            return;
        }
        const PageOneEntry* entry = entryForKey(key);
        if (!entry) continue;
        if (open(*entry, options) == Flow::quit) return;
        putScreen(pageOneScreen);
    }
}
