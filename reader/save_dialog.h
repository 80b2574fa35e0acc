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

// Closes the save stream and puts the file in place under its name. Returns 0
// when the whole article is there, or 1 after telling the reader in the dialog
// box that it could not be written (one key).
int closeSaveFile();

// A typed name (code-page-437 bytes) as UTF-8, NUL-terminated; out needs room
// for 3 bytes a character and the terminator.
void cp437NameToUtf8(const unsigned char* name, size_t length, char* out);
