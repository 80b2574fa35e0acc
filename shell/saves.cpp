#include "shell/saves.h"

#include "reader/save_destination.h"
#include "reader/save_to_page.h"

bool chooseSaveDestination(const Settings& settings, ReaderOptions& options, std::string& error) {
    if (!settings.saveDir.empty()) {
        char why[512];
        if (!openBoardSaveDir(settings.saveDir.c_str(), why, sizeof why)) {
            error = why;
            return false;
        }
        options.saveTo = &saveToBoard();
    } else if (settings.web) {
        options.saveTo = &saveToPage();
    } else if (settings.door || settings.zmodem) {
        options.saveTo = &saveToCaller();
    }
    return true;
}
