// Where F2 puts a saved article, chosen once at start-up: a file under the
// typed name (the local reader), the caller's own machine by ZMODEM (a door),
// a plain name in a board's save directory, or the browser's page. One file
// each; each destination keeps what it needs of the save it is given.
#pragma once

#include <memory>
#include <string>

#include "reader/save_stream.h"

class SaveDestination {
public:
    virtual ~SaveDestination() = default;
    // Opens stream for the typed name (UTF-8): done, or cannotOpen or
    // nameTaken with nothing made.
    virtual Saved open(SaveStream& stream, const char* name) = 0;
    // The stream is closed with the whole article in it: hands it over. done,
    // or notSent when it did not arrive (the dialog says so).
    virtual Saved deliver() { return Saved::done; }
    // The stream could not be completed: whatever open made goes.
    virtual void discard() {}
};

// The local reader's: the file under the typed name. It keeps nothing, so one serves every save.
SaveDestination& saveToTypedName();
std::unique_ptr<SaveDestination> saveToCaller();
// dir is opened here once; nullptr with the reason in error if it cannot be.
// A board keeps every file it has: a name already there, whatever it is (a
// file, a link, a directory), is refused as taken, and never replaced.
std::unique_ptr<SaveDestination> saveToBoard(const char* dir, std::string& error);
