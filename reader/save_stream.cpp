#include "reader/save_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/removed_on_exit.h"

namespace {



void writeAll(SaveFile& saveFile, const char* bytes, size_t count) {
    if (saveFile.sink) {
        saveFile.sink(saveFile.sinkContext, bytes, count);
        return;
    }
    while (count > 0 && !saveFile.failed) {
        const ssize_t n = ::write(saveFile.fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            saveFile.failed = true;  // EFBIG past a file-size limit among them
        } else if (n == 0) {
            saveFile.failed = true;
        } else {
            saveFile.written = true;
            bytes += n;
            count -= static_cast<size_t>(n);
        }
    }
}

void flushBuffer(SaveFile& saveFile) {
    writeAll(saveFile, saveFile.buffer, saveFile.used);
    saveFile.used = 0;
}

void putByte(SaveFile& saveFile, char byte) {
    if (saveFile.used == sizeof saveFile.buffer) flushBuffer(saveFile);
    saveFile.buffer[saveFile.used++] = byte;
}

bool copyPath(char* to, size_t room, const char* from) {
    const size_t length = std::strlen(from);
    if (length >= room) return false;
    std::memcpy(to, from, length + 1);
    return true;
}

// The mode a rewritten file keeps: not its set-user-ID and set-group-ID bits.
mode_t rewrittenMode(mode_t mode) {
    return mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
}

// The directory part of finalPath ("." for none).
void directoryOf(SaveFile& saveFile, char* dir, size_t room) {
    const char* slash = std::strrchr(saveFile.finalPath, '/');
    if (!slash) {
        std::snprintf(dir, room, ".");
        return;
    }
    const int length = slash == saveFile.finalPath ? 1 : static_cast<int>(slash - saveFile.finalPath);
    std::snprintf(dir, room, "%.*s", length, saveFile.finalPath);
}

// Whether a file put in place by rename is, to everyone else, the same file
// a plain truncating open would have rewritten: the saver's alone (no other
// links, the saver its owner), in a directory the saver may write.
bool replaceable(SaveFile& saveFile, const struct stat& target) {
    if (target.st_nlink != 1 || target.st_uid != ::geteuid()) return false;
    char dir[PATH_MAX + 1];
    directoryOf(saveFile, dir, sizeof dir);
    return ::access(dir, W_OK | X_OK) == 0;
}

// The named temporary file is removed on every way out.
void markTemporary(SaveFile& saveFile) {
    removedOnExit::mark(saveFile.tempPath, saveFile.dirFd);
}

void dropTemporary(SaveFile& saveFile) {
    ::close(saveFile.fd);
    saveFile.fd = -1;
    if (!saveFile.unnamed) ::unlinkat(saveFile.dirFd, saveFile.tempPath, 0);
    removedOnExit::clear();
}

// The temporary file's name beside finalPath, ".NAME." and six characters
// to be filled in; false if it does not fit.
bool temporaryPattern(SaveFile& saveFile) {
    const char* slash = std::strrchr(saveFile.finalPath, '/');
    const size_t dirLength = slash ? static_cast<size_t>(slash - saveFile.finalPath) + 1 : 0;
    const char* base = saveFile.finalPath + dirLength;
    const int written = std::snprintf(saveFile.tempPath, sizeof saveFile.tempPath, "%.*s.%s.XXXXXX",
                                      static_cast<int>(dirLength), saveFile.finalPath, base);
    return written >= 0 && static_cast<size_t>(written) < sizeof saveFile.tempPath;
}

// Tries at a free name for the temporary file before giving up.
constexpr int NAME_ATTEMPTS = 100;

// Where the names tried begin: different in every process and every save.
unsigned long nameSeed() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(::getpid()) << 16);
}

// The six characters at the end of tempPath's pattern, the next of seed's.
void fillTemporaryName(SaveFile& saveFile, unsigned long& seed) {
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char* x = saveFile.tempPath + std::strlen(saveFile.tempPath) - 6;
    for (int i = 0; i < 6; ++i, seed = seed * 6364136223846793005UL + 1442695040888963407UL)
        x[i] = LETTERS[(seed >> 33) % (sizeof LETTERS - 1)];
}

// A file in the directory of finalPath that has no name while it is written
// (O_TMPFILE), so that nothing is left of it whatever ends the program, even
// SIGKILL; where the file system cannot, tempPath's pattern filled in, made
// there without following any link and removed on every way out the program
// sees.
int createTemporary(SaveFile& saveFile) {
    char dir[PATH_MAX + 1];
    directoryOf(saveFile, dir, sizeof dir);
    int fd = ::openat(saveFile.dirFd, dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    saveFile.unnamed = fd >= 0;
    unsigned long seed = nameSeed();
    for (int attempt = 0; fd < 0 && attempt < NAME_ATTEMPTS; ++attempt) {
        fillTemporaryName(saveFile, seed);
        fd = ::openat(saveFile.dirFd, saveFile.tempPath,
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return -1;
    }
    if (fd >= 0 && !saveFile.unnamed) markTemporary(saveFile);
    return fd;
}

// Gives the unnamed temporary file the name of tempPath's pattern.
bool nameTemporary(SaveFile& saveFile) {
    unsigned long seed = nameSeed();
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", saveFile.fd);
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        fillTemporaryName(saveFile, seed);
        markTemporary(saveFile);
        if (::linkat(saveFile.fd, "", saveFile.dirFd, saveFile.tempPath, AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, self, saveFile.dirFd, saveFile.tempPath, AT_SYMLINK_FOLLOW) == 0)
            return true;
        removedOnExit::clear();
        if (errno != EEXIST) return false;
    }
    return false;
}

// The named temporary file given the final name too, where nothing is at it.
bool linkTemporary(SaveFile& saveFile) {
    return ::linkat(saveFile.dirFd, saveFile.tempPath, saveFile.dirFd, saveFile.finalPath, 0) == 0;
}

// The mode a new file gets: 0666 less the umask.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A temporary file for finalPath, with the mode and group the finished file
// should have; false (and nothing left) when it cannot have them.
bool openTemporary(SaveFile& saveFile, const struct stat* existing) {
    if (!temporaryPattern(saveFile)) return false;
    saveFile.fd = createTemporary(saveFile);
    if (saveFile.fd < 0) return false;
    saveFile.way = SaveWay::replace;
    if (existing) {
        if (::fchown(saveFile.fd, static_cast<uid_t>(-1), existing->st_gid) != 0 ||
            ::fchmod(saveFile.fd, rewrittenMode(existing->st_mode)) != 0) {
            dropTemporary(saveFile);
            return false;
        }
    } else {
        ::fchmod(saveFile.fd, newFileMode());
    }
    return true;
}

// The file itself, written from its start: its owner, group, links and place
// stay as they are.
bool openInPlace(SaveFile& saveFile, const struct stat& target) {
    saveFile.way = SaveWay::inPlace;
    saveFile.fd = ::open(saveFile.finalPath, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (saveFile.fd < 0) return false;
    if (target.st_mode & (S_ISUID | S_ISGID)) ::fchmod(saveFile.fd, rewrittenMode(target.st_mode));
    return true;
}

bool openDirect(SaveFile& saveFile, const char* path, int flags) {
    saveFile.way = SaveWay::direct;
    saveFile.fd = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | flags, 0666);
    if (saveFile.fd < 0) return false;
    const int status = ::fcntl(saveFile.fd, F_GETFL);
    if (status >= 0) ::fcntl(saveFile.fd, F_SETFL, status & ~O_NONBLOCK);
    return true;
}

// A save begins with nothing open or written; its paths are relative to dirFd.
void beginSave(SaveFile& saveFile, int dirFd) {
    saveFile.fd = -1;
    saveFile.dirFd = dirFd;
    saveFile.way = SaveWay::replace;
    saveFile.failed = saveFile.written = saveFile.oldLost = saveFile.unnamed = saveFile.keepOld = false;
    saveFile.used = 0;
    saveFile.tempPath[0] = '\0';
}

}  // namespace

bool SaveStream::isOpen() const {
    const SaveFile& saveFile = file_;
    return saveFile.fd >= 0 || saveFile.sink;
}

bool SaveStream::open(const char* path) {
    SaveFile& saveFile = file_;
    beginSave(saveFile, AT_FDCWD);
    const size_t length = std::strlen(path);
    if (length == 0 || !copyPath(saveFile.finalPath, sizeof saveFile.finalPath, path)) return false;

    struct stat target;
    if (::stat(path, &target) == 0) {
        if (!S_ISREG(target.st_mode)) return openDirect(saveFile, path, O_TRUNC);
        // A link to a file is written through, as a plain truncating open does.
        struct stat link;
        if (::lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
            char resolved[PATH_MAX];
            if (!::realpath(path, resolved) ||
                !copyPath(saveFile.finalPath, sizeof saveFile.finalPath, resolved))
                return false;
        }
        if (::access(saveFile.finalPath, W_OK) != 0) return false;
        if (replaceable(saveFile, target) && openTemporary(saveFile, &target)) return true;
        return openInPlace(saveFile, target);
    }
    if (errno != ENOENT || path[length - 1] == '/') return false;
    struct stat link;
    if (::lstat(path, &link) == 0)  // a dangling link: create what it names
        return openDirect(saveFile, path, O_CREAT | O_TRUNC);
    return openTemporary(saveFile, nullptr);
}

bool SaveStream::openAt(int dirFd, const char* name) {
    SaveFile& saveFile = file_;
    beginSave(saveFile, dirFd);
    if (!copyPath(saveFile.finalPath, sizeof saveFile.finalPath, name) || !temporaryPattern(saveFile)) return false;
    saveFile.keepOld = true;
    saveFile.fd = createTemporary(saveFile);
    if (saveFile.fd < 0) return false;
    ::fchmod(saveFile.fd, newFileMode());
    return true;
}

void SaveStream::write(const char* bytes, size_t count) {
    SaveFile& saveFile = file_;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n') putByte(saveFile, '\r');
        putByte(saveFile, bytes[i]);
    }
}

Saved SaveStream::close() {
    SaveFile& saveFile = file_;
    if (saveFile.sink) {
        flushBuffer(saveFile);
        saveFile.sink = nullptr;
        return Saved::done;
    }
    if (saveFile.fd < 0) return Saved::notWritten;
    flushBuffer(saveFile);
    switch (saveFile.way) {
        case SaveWay::replace:
            if (::fsync(saveFile.fd) != 0) saveFile.failed = true;
            if (saveFile.unnamed && !saveFile.failed && nameTemporary(saveFile)) saveFile.unnamed = false;
            if (saveFile.unnamed) saveFile.failed = true;  // never named: nothing to remove
            if (::close(saveFile.fd) != 0) saveFile.failed = true;
            // rename never follows a link at the name: it replaces the link
            // itself; a second link fails where anything is at the name.
            if (!saveFile.failed && (saveFile.keepOld ? !linkTemporary(saveFile)
                                                      : ::renameat(saveFile.dirFd, saveFile.tempPath,
                                                                   saveFile.dirFd, saveFile.finalPath) != 0))
                saveFile.failed = true;
            if ((saveFile.failed || saveFile.keepOld) && !saveFile.unnamed)
                ::unlinkat(saveFile.dirFd, saveFile.tempPath, 0);
            removedOnExit::clear();
            break;
        case SaveWay::inPlace: {
            const off_t end = ::lseek(saveFile.fd, 0, SEEK_CUR);
            if (!saveFile.failed && (end < 0 || ::ftruncate(saveFile.fd, end) != 0)) saveFile.failed = true;
            if (::close(saveFile.fd) != 0) saveFile.failed = true;
            saveFile.oldLost = saveFile.failed && saveFile.written;
            break;
        }
        case SaveWay::direct:
            if (::close(saveFile.fd) != 0) saveFile.failed = true;
            break;
    }
    saveFile.fd = -1;
    if (!saveFile.failed) return Saved::done;
    return saveFile.oldLost ? Saved::oldContentsLost : Saved::notWritten;
}

void SaveStream::abandon() {
    SaveFile& saveFile = file_;
    if (saveFile.sink) {
        saveFile.sink = nullptr;
        return;
    }
    if (saveFile.fd < 0) return;
    if (saveFile.way == SaveWay::replace) {
        dropTemporary(saveFile);
        return;
    }
    close();
}

void SaveStream::openTo(Sink sink, void* context) {
    SaveFile& saveFile = file_;
    saveFile.fd = -1;
    saveFile.failed = saveFile.written = saveFile.oldLost = false;
    saveFile.used = 0;
    saveFile.sink = sink;
    saveFile.sinkContext = context;
}
