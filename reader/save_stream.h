// The saved file's stream: every LF goes out as CR LF, and the file ends as a
// plain truncating open would leave it (its owner, group, links and mode, but
// no set-id bits). A new file, or one that is the saver's alone in a directory
// the saver may write, is written to a temporary file beside it that has no
// name until it is complete (where the file system can; else a hidden name
// removed on every way out) and is renamed over the name after a flushed
// write, so a failed save leaves the old file whole and no other file behind,
// whatever ends the program. Any other regular file is rewritten in place and cut to length; a
// device or other special file is written directly.
#pragma once

#include <fcntl.h>

#include <climits>
#include <cstddef>

#include "reader/saved.h"

// How the article reaches its file.
enum class SaveWay {
    replace,  // a temporary file beside it, renamed over the name when complete
    inPlace,  // the file itself rewritten from its start, cut to length at the end
    direct,   // a device or other special file, written as it is
};

// Where the bytes go instead of a file (saveStream.openTo).
using SaveSink = void (*)(void* context, const char* bytes, size_t count);

// The stream's state: plain storage inside the object, no free store.
struct SaveFile {
    int fd = -1;
    int dirFd = AT_FDCWD;  // the paths below are relative to it
    SaveWay way = SaveWay::replace;
    bool failed = false;   // a write went wrong; the save will be reported
    bool written = false;  // bytes have reached the file (in place: the old contents are going)
    bool oldLost = false;  // the old contents were overwritten by a save that failed
    bool unnamed = false;  // replace: the temporary file has no name yet (O_TMPFILE)
    bool keepOld = false;  // replace: whatever is at the name by the end stays, and the save fails
    size_t used = 0;
    char buffer[4096];
    char finalPath[PATH_MAX + 1];
    char tempPath[PATH_MAX + 16];  // named while set as the program's temporary file: stays in place
    SaveSink sink = nullptr;        // when set, the bytes go there instead of to fd
    void* sinkContext = nullptr;
};

// One save's stream, open from open (or openAt, openTo) to close or abandon.
class SaveStream {
public:
    using Sink = SaveSink;
    SaveStream() = default;
    SaveStream(const SaveStream&) = delete;
    SaveStream& operator=(const SaveStream&) = delete;
    ~SaveStream() { abandon(); }

    // The path is in the file system's encoding.
    bool open(const char* path);
    // The same stream for a new plain name in an open directory: the temporary
    // file is made in that directory too and put at the name only if nothing is
    // there by then (else the close fails); nothing at the name is ever
    // followed, written into or replaced.
    bool openAt(int dirFd, const char* name);
    // The same stream handed to sink piece by piece instead of a file, until
    // close: the bytes a file would get, in order; nothing is made on disk.
    void openTo(Sink sink, void* context);

    void write(const char* bytes, size_t count);  // LF goes out as CR LF
    // done, or notWritten when any write, flush, close or rename failed
    // (oldContentsLost where the file was being rewritten in place).
    Saved close();
    // The save is given up (the program is ending): a file made for it goes,
    // nothing is renamed over the name.
    void abandon();
    bool isOpen() const;

private:
    SaveFile file_;
};
