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
const char* lastRefusal = nullptr;  // why the last open failed, for the box

bool openPlain(const char* name) {
    lastRefusal = nullptr;
    if (boardDir < 0 || !isPlainFileName(name)) return false;
    struct stat existing;
    if (::fstatat(boardDir, name, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        lastRefusal = saveNameTakenText;
        return false;
    }
    return errno == ENOENT && saveStreamOpenAt(boardDir, name);
}

const char* refusal() {
    return lastRefusal;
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
