// Where F2 puts a saved article, chosen once at start-up: a file under the
// typed name (the local reader), the caller's own machine by ZMODEM (a door),
// or a plain name in a board's save directory. One file each.
#pragma once

struct SaveDestination {
    // Opens the save stream for the typed name (UTF-8). False: it cannot be
    // opened, and nothing has been made.
    bool (*open)(const char* name);
    // The stream is closed with the whole article in it: hands it over. False
    // when it did not arrive (the dialog says so).
    bool (*deliver)();
    // The stream could not be completed: whatever open made goes.
    void (*discard)();
    // After open failed for the name: the box text that says why, the typed
    // name to follow it; nullptr (or no function) for the plain "cannot open".
    const char* (*refusal)(const char* name) = nullptr;
};

void useSaveDestination(const SaveDestination& destination);
const SaveDestination& saveDestination();  // the local file unless another was chosen

const SaveDestination& saveToFile();
const SaveDestination& saveToCaller();
// dir is opened here once; false with the reason in error if it cannot be.
// A board keeps every file it has: a name already there, whatever it is (a
// file, a link, a directory), is refused as taken, and never replaced.
bool openBoardSaveDir(const char* dir, char* error, unsigned long errorRoom);
const SaveDestination& saveToBoard();
