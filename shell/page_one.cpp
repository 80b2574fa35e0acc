/*
 * Runs the reader from its opening screens to the end of the program. startReader shows the intro
 * and masthead outside bare mode, draws page one and enters runPageOne, which loops over menu keys
 * until one of them quits. readSwitches can set the same bareMode flag from a command line, so it
 * must run before startReader to skip the intro.
 */
#include "shell/page_one.h"

#include <string>

#include "console/console.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/notice.h"
#include "shell/closing.h"
#include "shell/options.h"
#include "shell/section_menu.h"

void readSwitches(int argc, const char* const* argv) {
    Settings settings;
    std::string error;
    // The flag is only ever turned on here: without "/0", or after a bad option, bareMode keeps
    // its value.
    if (parseCommandLine(argc, argv, settings, error) && settings.bare) bareMode = true;
}

void startReader() {
    if (!bareMode) {
        putScreen(introArtScreen);
        flushedKeyWait();
        putScreen(mastheadScreen);
        flushedKeyWait();
    }
    flushTypeAhead();
    putScreen(pageOneScreen);
    runPageOne();
}

namespace {
const Section* sectionForKey(int key) {
    switch (key) {
        case 'B':
        case 'b':
            return &sectionAds;
        case 'E':
        case 'e':
            return &sectionEditors;
        case 'F':
        case 'f':
            return &sectionFillers;
        case 'H':
        case 'h':
            return &sectionHumor;
        case 'R':
        case 'r':
            return &sectionRoundabout;
        case 'S':
        case 's':
            return &sectionReviews;
        case 'V':
        case 'v':
            return &sectionViews;
        case 'W':
        case 'w':
            return &sectionWriters;
        default:
            return nullptr;
    }
}
}  // namespace

void runPageOne() {
    for (;;) {
        const int key = readMenuKey(HELP_WELCOME);
        if (const Section* section = sectionForKey(key)) {
            runSectionMenu(*section);
        } else if (key == 'A' || key == 'a') {
            showNoticePages(announcementPages, ANNOUNCEMENT_PAGES);
        } else if (key == 'N' || key == 'n') {
            showNoticePages(kettlebayNewsPages, KETTLEBAY_NEWS_PAGES);
        } else if (key == 'Q' || key == 'q') {
            playClosing();
            putScreen("\x1b[0;m");
            quitProgram();
        } else if (key == 'I' || key == 'i') {
            quitProgram();
        } else {
            // Skips the redraw below, which is there for the choices that put other screens up.
            continue;
        }
        putScreen(pageOneScreen);
    }
}
