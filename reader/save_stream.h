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
// After a failed close: the file was rewritten in place and its old contents
// are gone.
bool saveStreamOldContentsLost();

// The same stream for a new plain name in an open directory: the temporary
// file is made in that directory too and put at the name only if nothing is
// there by then (else the close fails); nothing at the name is ever
// followed, written into or replaced.
bool saveStreamOpenAt(int dirFd, const char* name);
