// Where keys come from: one implementation a mode (a terminal's sequences
// decoded, DOS key bytes on a pipe, bursts in memory). Keys are bytes in DOS
// form: a byte, or 0 followed by a scan code.
#pragma once

#include <cstddef>

class KeySource {
public:
    virtual ~KeySource() = default;

    // A key byte can be read at once; never blocks.
    virtual bool keyWaiting() = 0;

    // About how many key bytes are waiting now, typed ahead; never blocks.
    virtual size_t waitingBytes() = 0;

    // Blocks for one key byte, 0 to 255; the output is flushed before. At the
    // end of the keys it ends the program (quitProgram) instead.
    virtual int readKey() = 0;
};
