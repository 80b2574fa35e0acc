// A board that collects saved articles: a plain name in its directory, opened
// relative to the directory and never through a link.
#include <fcntl.h>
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
    bool open(SaveStream& stream, const char* name) override {
        return isPlainFileName(name) && stream.openAt(dir_, name);
    }

private:
    int dir_;
};

}  // namespace

std::unique_ptr<SaveDestination> saveToBoard(const char* dir, std::string& error) {
    const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) return std::make_unique<SaveToBoard>(fd);
    error = std::string("--save-dir ") + dir + ": " + std::strerror(errno);
    return nullptr;
}
