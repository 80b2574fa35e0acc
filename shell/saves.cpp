/*
 * Tries a save directory first, then --web, then --door or --zmodem; a null result is a failure
 * only for the directory.
 */
#include "shell/saves.h"

#include "reader/save_to_page.h"

bool chooseSaveDestination(const Settings& settings, std::unique_ptr<SaveDestination>& chosen, std::string& error) {
    if (!settings.saveDir.empty())
        chosen = saveToBoard(settings.saveDir.c_str(), error);
    else if (settings.web)
        chosen = saveToPage();
    else if (settings.door || settings.zmodem)
        chosen = saveToCaller();
    return settings.saveDir.empty() || chosen;
}
