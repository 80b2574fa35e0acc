// The saved file's stream: every LF goes out as CR LF, and a save that cannot
// be completed never leaves a damaged file behind. A regular file (or a new
// one) is written to a temporary file beside it and renamed over the name only
// after a complete, flushed and closed write; a device or other special file is
// written directly.
#pragma once

#include <cstddef>

// The path is in the file system's encoding.
bool saveStreamOpen(const char* path);
// The same stream handed to sink piece by piece instead of a file, until
// saveStreamClose: the bytes a file would get, in order; nothing is made on
// disk.
void saveStreamOpenTo(void (*sink)(const char* bytes, size_t count));
void saveStreamWrite(const char* bytes, size_t count);  // LF goes out as CR LF
bool saveStreamClose();                                 // false when any write, flush, close or rename failed
bool saveStreamIsOpen();

// The same stream for a plain name in an open directory: nothing at the name
// is followed or written into (a link or special file there is replaced), and
// the temporary file is made in that directory too.
bool saveStreamOpenAt(int dirFd, const char* name);
