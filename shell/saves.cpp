/*
 * Registers at most one save destination, the first that matches in the order directory, web page,
 * then door or ZMODEM; when none matches, no call is made and the destination stays as it was.
 */
#include "shell/saves.h"

#include <cstdio>
#include <cstdlib>

#include "reader/save_destination.h"
#include "reader/save_to_page.h"

void chooseSaveDestination(const Settings& settings) {
    if (!settings.saveDir.empty()) {
        char error[512];
        if (!openBoardSaveDir(settings.saveDir.c_str(), error, sizeof error)) {
            std::fprintf(stderr, "quillwire: %s\n", error);
            std::exit(2);
        }
        useSaveDestination(saveToBoard());
    } else if (settings.web) {
        useSaveDestination(saveToPage());
    } else if (settings.door || settings.zmodem) {
        useSaveDestination(saveToCaller());
    }
}
