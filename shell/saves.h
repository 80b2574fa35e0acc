// Where F2 puts an article, as the command line says: a board's save
// directory, the browser's page (--web), the caller's own machine by ZMODEM (a
// door, or --zmodem), or a file under the typed name (a local reader).
#pragma once

#include <memory>
#include <string>

#include "reader/save_destination.h"
#include "shell/options.h"

// The destination (nullptr: a file under the typed name). False with a
// message naming it in error when a save directory cannot be opened (before
// anything is shown).
bool chooseSaveDestination(const Settings& settings, std::unique_ptr<SaveDestination>& chosen, std::string& error);
