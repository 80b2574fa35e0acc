// Key bytes in DOS form that have come in and are not yet taken.
#pragma once

#include <cstddef>
#include <string>

struct KeyQueue {
    std::string bytes;  // where keys come in, appended
    size_t next = 0;    // the next to take

    // Whether a key is there to take; an emptied queue starts again at its front.
    bool any() {
        if (next < bytes.size()) return true;
        clear();
        return false;
    }
    size_t size() const { return bytes.size() - next; }
    int take() { return static_cast<unsigned char>(bytes[next++]); }
    void clear() {
        bytes.clear();
        next = 0;
    }
    // At most max key bytes kept, the earliest, and never half an extended
    // key: what a reader could have typed ahead, however much a peer floods.
    void bound(size_t max) {
        if (size() <= max) return;
        size_t end = next;
        while (end < bytes.size()) {
            const size_t length = bytes[end] == '\0' && end + 1 < bytes.size() ? 2 : 1;
            if (end + length - next > max) break;
            end += length;
        }
        bytes.resize(end);
    }
};
