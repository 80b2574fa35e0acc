#include "reader/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/cp437.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/dialog_box.h"
#include "reader/save_sink.h"

namespace {

// The open stream of the article being saved. Plain static storage: the save
// needs no free store.
struct SaveFile {
    int fd = -1;
    bool direct = false;  // a device or special file, written in place
    bool failed = false;  // a write went wrong; the save will be reported
    bool toSink = false;  // the bytes go to saveSink, not to fd
    size_t used = 0;
    char buffer[4096];
    char finalPath[PATH_MAX + 1];
    char tempPath[PATH_MAX + 16];
};

SaveFile saveFile;

// The name as typed (code-page-437 bytes), kept for the failure messages.
unsigned char typedName[SAVE_NAME_MAX + 1];

void writeAll(const char* bytes, size_t count) {
    if (saveFile.toSink) {
        saveSink->write(bytes, count);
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

// The failure message inside the dialog box, the name after it as data.
void sayInBox(const char* text) {
    windowWrite(text);
    windowWrite(reinterpret_cast<const char*>(typedName));
    plainKeyWait();
}

void drawSaveDialog() {
    drawDialogBox();
    windowWrite(saveAskText);
    windowWrite(saveHintText);
    windowWrite(saveNameText);
}

// Echoes a byte read without echo the way readKeyEcho would have.
void echoByte(int key) {
    const char text[2] = {static_cast<char>(key), '\0'};
    windowWrite(text);
}

}  // namespace

void (*savePathFilter)(char* path) = nullptr;
const SaveSink* saveSink = nullptr;

void cp437NameToUtf8(const unsigned char* name, size_t length, char* out) {
    for (size_t i = 0; i < length; ++i) out += appendUtf8(cp437ToUnicode(name[i]), out);
    *out = '\0';
}

bool saveStreamIsOpen() {
    return saveFile.fd >= 0 || saveFile.toSink;
}

bool saveStreamOpen(const char* path) {
    saveFile.fd = -1;
    saveFile.direct = false;
    saveFile.failed = false;
    saveFile.used = 0;
    saveFile.tempPath[0] = '\0';
    saveFile.toSink = false;
    if (saveSink) return saveFile.toSink = saveSink->open(path);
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
    if (saveFile.toSink) {
        flushBuffer();
        saveFile.toSink = false;
        return saveSink->close();
    }
    if (saveFile.fd < 0) return false;
    flushBuffer();
    if (!saveFile.direct && ::fsync(saveFile.fd) != 0) saveFile.failed = true;
    if (::close(saveFile.fd) != 0) saveFile.failed = true;
    saveFile.fd = -1;
    if (saveFile.direct) return !saveFile.failed;
    if (!saveFile.failed && ::rename(saveFile.tempPath, saveFile.finalPath) != 0) saveFile.failed = true;
    if (saveFile.failed) ::unlink(saveFile.tempPath);
    return !saveFile.failed;
}

int openSaveFile() {
    drawSaveDialog();
    size_t length = 0;
    for (;;) {
        int key;
        if (length < SAVE_NAME_MAX) {
            key = readKeyEcho();
        } else {
            // The name is full: what would be added is neither stored nor shown.
            key = readKeyNoEcho();
            if (key == KEY_ESC || key == KEY_BACKSPACE || key == KEY_ENTER) echoByte(key);
        }
        if (key == KEY_ESC) return 1;
        if (key == KEY_BACKSPACE) {
            if (length > 0) {
                --length;
                windowWrite(" \b");
            }
            continue;
        }
        if (key == KEY_ENTER) {
            if (length > 0) break;
            continue;
        }
        if (key == KEY_EXTENDED) continue;
        if (length < SAVE_NAME_MAX) typedName[length++] = static_cast<unsigned char>(key);
    }
    typedName[length] = '\0';
    windowWrite("\r");

    char path[SAVE_NAME_MAX * 3 + 1];
    cp437NameToUtf8(typedName, length, path);
    if (savePathFilter) savePathFilter(path);
    if (!saveStreamOpen(path)) {
        sayInBox(saveFailedText);
        return 1;
    }
    setTextColor(132);
    windowWrite(saveBusyText);
    setWindow(1, 1, 80, 25);
    saveStreamWrite(saveBannerText, std::strlen(saveBannerText));
    return 0;
}

void exportPage(Screen page) {
    const auto* p = reinterpret_cast<const unsigned char*>(page);
    int column = 0;
    while (*p) {
        if (*p == 0x1B) {
            // The sequence goes whole, up to and including its final letter;
            // one left open at the end of the page stops there.
            ++p;
            while (*p && !((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'))) ++p;
            if (*p) ++p;
            continue;
        }
        if (column >= 80 || *p == '\n') {
            putByte('\r');
            column = 0;
        }
        const char byte = static_cast<char>(*p);
        saveStreamWrite(&byte, 1);
        ++column;
        ++p;
    }
}

int closeSaveFile() {
    if (saveStreamClose()) return 0;
    // Back into the box, as it stood when the name was entered, and the
    // failure under the name; the blinking colour of the saving line goes.
    setTextColor(0);
    drawSaveDialog();
    windowWrite(reinterpret_cast<const char*>(typedName));
    windowWrite("\r");
    sayInBox(saveWriteFailedText);
    return 1;
}
