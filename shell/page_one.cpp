/*
 * Takes the reader from the opening screens into a key loop that hands the chosen entry to a
 * section menu or to notice pages. The Flow that comes back steers the loop: quit ends it,
 * anything else draws PageOne again. Leaving is a plain return up to startReader's caller.
 */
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

const PageOneEntry* entryForKey(int key) {
    // The sum assumes a capital letter: 'B' is 66, so 98, 'b', matches too.
    for (const PageOneEntry& e : pageOneEntries)
        if (key == e.letter || key == e.letter - 'A' + 'a') return &e;
    return nullptr;
}

Flow open(const PageOneEntry& e, const ReaderOptions& options) {
    if (e.section) return runSectionMenu(*e.section, options);
    return showNoticePages(e.notices, e.noticeCount, options);
}

}  // namespace

void readSwitches(int argc, const char* const* argv, ReaderOptions& options) {
    // A command line that fails to parse leaves options untouched, and bareMode is never cleared
    // here.
    const Parsed<Settings> settings = parseCommandLine(argc, argv);
    if (settings && settings->bare) options.bareMode = true;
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
