// Where F2's article goes when it is not a file on this machine (a browser's
// page, for one): the save stream hands the sink the bytes a file would get.
#pragma once

#include <cstddef>

struct SaveSink {
    // The typed name in UTF-8, as the reader typed it; false: the article
    // cannot go (said in the dialog box, as for a file that cannot be opened).
    bool (*open)(const char* name);
    // The saved file's bytes, CR LF and all, in order, in pieces.
    void (*write)(const char* bytes, size_t count);
    // The article is complete: false when it did not arrive whole.
    bool (*close)();
};

// nullptr: the file system, under the typed name.
extern const SaveSink* saveSink;
