// The one file of the program's that must not outlive it (a save's temporary
// file): removed on every way out, the signals that end the program included.
// The save marks it; the terminal session's handlers and exit processing
// remove it.
#pragma once

#include <fcntl.h>

namespace removedOnExit {

// path (relative to dirFd; AT_FDCWD: the working directory) is removed if the
// program ends before clear(). The text must stay in place, and dirFd open,
// while it is marked. Marking another forgets the one before.
void mark(const char* path, int dirFd = AT_FDCWD);

// The file is the program's no longer (renamed into place, or removed).
void clear();

// Removes the marked file, once. Async-signal-safe.
void removeNow();

}  // namespace removedOnExit
