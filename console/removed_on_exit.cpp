// The marked file lives at file scope: a signal handler removes it.
#include "console/removed_on_exit.h"

#include <unistd.h>

namespace removedOnExit {
namespace {

const char* volatile markedPath = nullptr;
volatile int markedDir = AT_FDCWD;

}  // namespace

void mark(const char* path, int dirFd) {
    markedPath = nullptr;  // a handler never sees the path with another's directory
    markedDir = dirFd;
    markedPath = path;
}

void clear() {
    markedPath = nullptr;
}

void removeNow() {
    const char* path = markedPath;
    markedPath = nullptr;
    if (path) unlinkat(markedDir, path, 0);
}

}  // namespace removedOnExit
