// Where F2 puts an article, as the command line says: a board's save
// directory, the browser's page (--web), the caller's own machine by ZMODEM (a
// door, or --zmodem), or a file under the typed name (a local reader).
#pragma once

#include "shell/options.h"

// Chooses the destination; a save directory that cannot be opened ends the
// process with status 2 and a message naming it, before anything is shown.
void chooseSaveDestination(const Settings& settings);
