#include "reader/save_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The open stream of the article being saved. Plain static storage: the save
// needs no free store.
struct SaveFile {
    int fd = -1;
    int dirFd = AT_FDCWD;  // the paths below are relative to it
    bool direct = false;   // a device or special file, written in place
    bool failed = false;   // a write went wrong; the save will be reported
    size_t used = 0;
    char buffer[4096];
    char finalPath[PATH_MAX + 1];
    char tempPath[PATH_MAX + 16];
    // When set, the bytes go there instead of to fd (saveStreamOpenTo).
    void (*sink)(const char*, size_t) = nullptr;
};

SaveFile saveFile;

void writeAll(const char* bytes, size_t count) {
    if (saveFile.sink) {
        saveFile.sink(bytes, count);
        return;
    }
    while (count > 0 && !saveFile.failed) {
        const ssize_t n = ::write(saveFile.fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            saveFile.failed = true;
        } else if (n == 0) {
            saveFile.failed = true;
        } else {
            bytes += n;
            count -= static_cast<size_t>(n);
        }
    }
}

void flushBuffer() {
    writeAll(saveFile.buffer, saveFile.used);
    saveFile.used = 0;
}

void putByte(char byte) {
    if (saveFile.used == sizeof saveFile.buffer) flushBuffer();
    saveFile.buffer[saveFile.used++] = byte;
}

bool copyPath(char* to, size_t room, const char* from) {
    const size_t length = std::strlen(from);
    if (length >= room) return false;
    std::memcpy(to, from, length + 1);
    return true;
}

// A temporary file in the directory of finalPath, with the mode (and, where
// allowed, the owner) the finished file should have.
bool openTemporary(const struct stat* existing) {
    const char* slash = std::strrchr(saveFile.finalPath, '/');
    const size_t dirLength = slash ? static_cast<size_t>(slash - saveFile.finalPath) + 1 : 0;
    const char* base = saveFile.finalPath + dirLength;
    const int written = std::snprintf(saveFile.tempPath, sizeof saveFile.tempPath, "%.*s.%s.XXXXXX",
                                      static_cast<int>(dirLength), saveFile.finalPath, base);
    if (written < 0 || static_cast<size_t>(written) >= sizeof saveFile.tempPath) return false;
    saveFile.fd = ::mkostemp(saveFile.tempPath, O_CLOEXEC);
    if (saveFile.fd < 0) return false;
    if (existing) {
        ::fchmod(saveFile.fd, existing->st_mode & 07777);
        if (::fchown(saveFile.fd, existing->st_uid, existing->st_gid) != 0) {
            // Not ours to give away: the file keeps the saver's ownership.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(saveFile.fd, 0666 & ~mask);
    }
    return true;
}

bool openDirect(const char* path, int flags) {
    saveFile.direct = true;
    saveFile.fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | flags, 0666);
    if (saveFile.fd < 0) return false;
    const int status = ::fcntl(saveFile.fd, F_GETFL);
    if (status >= 0) ::fcntl(saveFile.fd, F_SETFL, status & ~O_NONBLOCK);
    return true;
}

void startStream(int dirFd) {
    saveFile.fd = -1;
    saveFile.dirFd = dirFd;
    saveFile.direct = false;
    saveFile.failed = false;
    saveFile.used = 0;
    saveFile.tempPath[0] = '\0';
}

// A temporary name beside name in the directory, made there without following
// any link: ".name.NNNNNN".
bool openTemporaryAt(const char* name, mode_t mode) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned tag = (static_cast<unsigned>(::getpid()) * 2654435761u) ^ (++counter * 40503u) ^
                             static_cast<unsigned>(reinterpret_cast<uintptr_t>(&attempt));
        const int written =
            std::snprintf(saveFile.tempPath, sizeof saveFile.tempPath, ".%s.%06x", name, tag & 0xFFFFFF);
        if (written < 0 || static_cast<size_t>(written) >= sizeof saveFile.tempPath) return false;
        saveFile.fd = ::openat(saveFile.dirFd, saveFile.tempPath,
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
        if (saveFile.fd >= 0) {
            ::fchmod(saveFile.fd, mode);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool saveStreamOpenAt(int dirFd, const char* name) {
    startStream(dirFd);
    if (!copyPath(saveFile.finalPath, sizeof saveFile.finalPath, name)) return false;
    struct stat existing;
    mode_t mode;
    if (::fstatat(dirFd, name, &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode)) {
        mode = existing.st_mode & 0777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    return openTemporaryAt(name, mode);
}

bool saveStreamIsOpen() {
    return saveFile.fd >= 0 || saveFile.sink;
}
bool saveStreamOpen(const char* path) {
    startStream(AT_FDCWD);
    const size_t length = std::strlen(path);
    if (length == 0 || !copyPath(saveFile.finalPath, sizeof saveFile.finalPath, path)) return false;

    struct stat target;
    if (::stat(path, &target) == 0) {
        if (!S_ISREG(target.st_mode)) return openDirect(path, O_TRUNC);
        // A link to a file is written through, as a plain truncating open does.
        struct stat link;
        if (::lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
            char resolved[PATH_MAX];
            if (!::realpath(path, resolved) ||
                !copyPath(saveFile.finalPath, sizeof saveFile.finalPath, resolved))
                return false;
        }
        if (::access(saveFile.finalPath, W_OK) != 0) return false;
        return openTemporary(&target);
    }
    if (errno != ENOENT || path[length - 1] == '/') return false;
    struct stat link;
    if (::lstat(path, &link) == 0)  // a dangling link: create what it names
        return openDirect(path, O_CREAT | O_TRUNC);
    return openTemporary(nullptr);
}

void saveStreamWrite(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n') putByte('\r');
        putByte(bytes[i]);
    }
}

bool saveStreamClose() {
    if (saveFile.sink) {
        flushBuffer();
        saveFile.sink = nullptr;
        return true;
    }
    if (saveFile.fd < 0) return false;
    flushBuffer();
    if (!saveFile.direct && ::fsync(saveFile.fd) != 0) saveFile.failed = true;
    if (::close(saveFile.fd) != 0) saveFile.failed = true;
    saveFile.fd = -1;
    if (saveFile.direct) return !saveFile.failed;
    // rename never follows a link at the name: it replaces the link itself.
    if (!saveFile.failed &&
        ::renameat(saveFile.dirFd, saveFile.tempPath, saveFile.dirFd, saveFile.finalPath) != 0)
        saveFile.failed = true;
    if (saveFile.failed) ::unlinkat(saveFile.dirFd, saveFile.tempPath, 0);
    return !saveFile.failed;
}

void saveStreamOpenTo(void (*sink)(const char* bytes, size_t count)) {
    saveFile.fd = -1;
    saveFile.failed = false;
    saveFile.used = 0;
    saveFile.sink = sink;
}
