// A board that collects saved articles: a plain name in its directory, opened
// relative to the directory and never through a link; a name that is there
// already belongs to someone and is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "issue/catalogue.h"
#include "reader/caller_file_name.h"
#include "reader/save_destination.h"
#include "reader/save_stream.h"

namespace {

int boardDir = -1;

// Something is at the name (looked at, not followed); false with errno
// ENOENT when nothing is, with another errno when it cannot be told.
bool taken(const char* name) {
    struct stat existing;
    return ::fstatat(boardDir, name, &existing, AT_SYMLINK_NOFOLLOW) == 0;
}

bool openPlain(const char* name) {
    if (boardDir < 0 || !isPlainFileName(name) || taken(name)) return false;
    return errno == ENOENT && saveStreamOpenAt(boardDir, name);
}

const char* refusal(const char* name) {
    return boardDir >= 0 && isPlainFileName(name) && taken(name) ? saveNameTakenText : nullptr;
}

bool keep() {
    return true;
}

void nothing() {}

}  // namespace

bool openBoardSaveDir(const char* dir, char* error, unsigned long errorRoom) {
    if (boardDir >= 0) ::close(boardDir);
    boardDir = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (boardDir >= 0) return true;
    std::snprintf(error, errorRoom, "--save-dir %s: %s", dir, std::strerror(errno));
    return false;
}

const SaveDestination& saveToBoard() {
    static constexpr SaveDestination board{openPlain, keep, nothing, refusal};
    return board;
}
