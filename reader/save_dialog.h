// Saving an article: the F2 dialog that asks for a file name over the page,
// opens the save stream for it and reports a save that failed.
#pragma once

#include <cstddef>

// The most bytes a typed file name holds; keys typed past it are dropped.
constexpr int SAVE_NAME_MAX = 59;

// Draws the box, reads the name, opens the save stream and writes the banner.
// Returns 0 with the stream open, or 1 when the reader pressed ESC or the file
// cannot be opened (said in the box, one key); the stream is then closed.
int openSaveFile();

// Closes the save stream and hands the article to where saves go (the file
// under its name, the caller, a board's directory). Returns 0 when the whole
// article was written, also after saying in the box (one key) that it could
// not be sent to the caller; or 1 after saying that it could not be written.
int closeSaveFile();

// A typed name (code-page-437 bytes) as UTF-8, NUL-terminated; out needs room
// for 3 bytes a character and the terminator.
void cp437NameToUtf8(const unsigned char* name, size_t length, char* out);
