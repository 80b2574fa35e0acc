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
    // Opens stream for the typed name (UTF-8). False: it cannot be opened,
    // and nothing has been made.
    virtual bool open(SaveStream& stream, const char* name) = 0;
    // The stream is closed with the whole article in it: hands it over. False
    // when it did not arrive (the dialog says so).
    virtual bool deliver() { return true; }
    // The stream could not be completed: whatever open made goes.
    virtual void discard() {}
    // After open failed for the name: the box text that says why, the typed
    // name to follow it; nullptr for the plain "cannot open".
    virtual const char* refusal(const char* /*name*/) { return nullptr; }
};

// The local reader's: the file under the typed name. It keeps nothing, so one serves every save.
SaveDestination& saveToTypedName();
std::unique_ptr<SaveDestination> saveToCaller();
// dir is opened here once; nullptr with the reason in error if it cannot be.
// A board keeps every file it has: a name already there, whatever it is (a
// file, a link, a directory), is refused as taken, and never replaced.
std::unique_ptr<SaveDestination> saveToBoard(const char* dir, std::string& error);
