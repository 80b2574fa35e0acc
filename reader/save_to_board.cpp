// A board that collects saved articles: a plain name in its directory, opened
// relative to the directory and never through a link.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "reader/caller_file_name.h"
#include "reader/save_destination.h"
#include "reader/save_stream.h"

namespace {

int boardDir = -1;

bool openPlain(const char* name) {
    return boardDir >= 0 && isPlainFileName(name) && saveStreamOpenAt(boardDir, name);
}

bool keep() {
    return true;
}

void nothing() {}

}  // namespace

bool openBoardSaveDir(const char* dir, char* error, unsigned long errorRoom) {
    boardDir = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (boardDir >= 0) return true;
    std::snprintf(error, errorRoom, "--save-dir %s: %s", dir, std::strerror(errno));
    return false;
}

const SaveDestination& saveToBoard() {
    static constexpr SaveDestination board{openPlain, keep, nothing};
    return board;
}
