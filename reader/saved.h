// How a save ended: done, or failed and why. Every step of a save answers
// with it (opening the name, closing the stream, handing the article over),
// and the save dialog says each failure in its box in words of its own.
#pragma once

enum class Saved {
    done,
    cannotOpen,       // the name cannot be opened for writing
    nameTaken,        // a board's directory has something at that name already
    notWritten,       // a write, flush, close or rename failed; an old file is whole
    oldContentsLost,  // as notWritten, but the old file was being rewritten in place
    notSent,          // written whole, but it did not reach the caller or the page
};
