// A board that collects saved articles: a plain name in its directory, opened
// relative to the directory and never through a link; a name that is there
// already belongs to someone and is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "reader/caller_file_name.h"
#include "reader/save_destination.h"

namespace {

class SaveToBoard : public SaveDestination {
public:
    explicit SaveToBoard(int dir) : dir_(dir) {}
    ~SaveToBoard() override { ::close(dir_); }

    Saved open(SaveStream& stream, const char* name) override {
        if (!isPlainFileName(name)) return Saved::cannotOpen;
        if (taken(name)) return Saved::nameTaken;
        return errno == ENOENT && stream.openAt(dir_, name) ? Saved::done : Saved::cannotOpen;
    }

private:
    // Something is at the name (looked at, not followed); false with errno
    // ENOENT when nothing is, with another errno when it cannot be told.
    bool taken(const char* name) const {
        struct stat existing;
        return ::fstatat(dir_, name, &existing, AT_SYMLINK_NOFOLLOW) == 0;
    }

    int dir_;
};

}  // namespace

std::unique_ptr<SaveDestination> saveToBoard(const char* dir, std::string& error) {
    const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) return std::make_unique<SaveToBoard>(fd);
    error = std::string("--save-dir ") + dir + ": " + std::strerror(errno);
    return nullptr;
}
