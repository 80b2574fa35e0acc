// Saving an article: the F2 dialog that asks for a file name, the plain-text
// export of a page, and the saved file's stream, which turns every LF into
// CR LF. A save that cannot be completed never leaves a damaged file behind.
#pragma once

#include <cstddef>

#include "issue/content.h"

// The most bytes a typed file name holds; keys typed past it are dropped.
constexpr int SAVE_NAME_MAX = 59;

// The dialog: draws the box, reads the name, opens saveFile and writes the
// banner. Returns 0 with saveFile open, or 1 when the reader pressed ESC or the
// file cannot be opened (said in the box, one key); saveFile is then closed.
int openSaveFile();

// Writes one page to saveFile as plain text: escape sequences dropped, a CR
// before every line feed and before the character that passes column 80.
void exportPage(Screen page);

// Flushes and closes saveFile and puts the file in place under its name.
// Returns 0 when the whole article is there, or 1 after telling the reader in
// the dialog box that it could not be written (one key).
int closeSaveFile();

// The stream under saveFile, usable without the dialog. The path is in the
// file system's encoding. A regular file (or a new one) is written to a
// temporary file beside it and renamed over the name only after a complete,
// flushed and closed write; a device or other special file is written directly.
// With a saveSink set (reader/save_sink.h) the bytes go there instead.
bool saveStreamOpen(const char* path);
void saveStreamWrite(const char* bytes, size_t count);  // LF goes out as CR LF
bool saveStreamClose();                                 // false when any write, flush, close or rename failed
bool saveStreamIsOpen();

// For the fuzzer alone, which keeps every save inside a directory of its own:
// when set, it rewrites the UTF-8 path of a typed name in place (never making
// it longer) before the file is opened. The reader never sets it.
extern void (*savePathFilter)(char* path);

// A typed name (code-page-437 bytes) as UTF-8, NUL-terminated; out needs room
// for 3 bytes a character and the terminator.
void cp437NameToUtf8(const unsigned char* name, size_t length, char* out);
