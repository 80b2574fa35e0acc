// Keys read from stdin, waiting on it with the terminal session (which also
// reports resizes and stops): decoded from a terminal's sequences, or taken as
// they come when stdin already carries key bytes in DOS form (a pipe, a file).
// End of input or a hang-up ends the program once what was written is out.
#pragma once

#include <memory>
#include <vector>

#include "console/caller_limits.h"
#include "console/capabilities.h"
#include "console/key_source.h"

// A reader who is not at this machine (an SSH session, a board's caller on a
// pseudo-terminal): keys are decoded as a caller's line brings them (a lone
// ESC waits escWaitMs for the rest of its key, a sequence once begun waits
// for its end however late), a key wait ends at the limits (the idle limit,
// where there is one), and a key taken is noted in them. The limits outlive
// the keys.
struct RemoteReader {
    CallerLimits* limits = nullptr;
    int escWaitMs = 0;
};

// The decoder knows the common terminals' keys; declared are those of this
// terminal's own entry besides. remote: nullptr for a reader at this machine.
// ctrlZSuspends: Ctrl-Z is no key but the reader's wish to be suspended
// (KeyEvent::suspend), as for a reader at a terminal of their own.
std::unique_ptr<KeySource> makeDecodedStdinKeys(const std::vector<KeyRow>& declared = {},
                                                const RemoteReader* remote = nullptr, bool ctrlZSuspends = false);
std::unique_ptr<KeySource> makeDosStdinKeys(const RemoteReader* remote = nullptr);
