// Saving an article: the F2 dialog that asks for a file name over the page,
// opens the save stream for it and reports a save that failed.
#pragma once

#include <cstddef>

#include "input/keys.h"
#include "reader/save_destination.h"

// The most bytes a typed file name holds; keys typed past it are dropped.
constexpr int SAVE_NAME_MAX = 59;

// One save: where it goes, and the name as typed (code-page-437 bytes), kept
// for the failure messages.
struct SaveDialog {
    explicit SaveDialog(const ReaderOptions& options)
        : to(options.saveTo ? *options.saveTo : saveToTypedName()) {}
    SaveDestination& to;
    SaveStream stream;
    unsigned char typedName[SAVE_NAME_MAX + 1] = {};
};

// Draws the box, reads the name, opens the save stream and writes the banner.
// Returns 0 with the stream open, or 1 when the reader pressed ESC, the file
// cannot be opened (said in the box, one key) or the reading ended; the
// stream is then closed.
int openSaveFile(SaveDialog& save);

// Closes the save stream and hands the article to where saves go (the file
// under its name, the caller, a board's directory). A failure is said in the
// box (one key): notWritten or oldContentsLost when the article could not be
// written, notSent when it was written but did not reach the caller.
Saved closeSaveFile(SaveDialog& save);

// The reading ended while the article was being saved: nothing is kept.
void abandonSave(SaveDialog& save);

// A typed name (code-page-437 bytes) as UTF-8, NUL-terminated; out needs room
// for 3 bytes a character and the terminator.
void cp437NameToUtf8(const unsigned char* name, size_t length, char* out);
