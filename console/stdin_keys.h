// Keys read from stdin, waiting on it with the terminal session (which also
// reports resizes and stops): decoded from a terminal's sequences, or taken as
// they come when stdin already carries key bytes in DOS form (a pipe, a file).
// End of input or a hang-up ends the program once what was written is out.
#pragma once

#include <memory>
#include <vector>

#include "console/capabilities.h"
#include "console/key_source.h"

// The decoder knows the common terminals' keys; declared are those of this
// terminal's own entry besides. ctrlZSuspends: Ctrl-Z is no key but the
// reader's wish to be suspended (KeyEvent::suspend), as for a reader at a
// terminal of their own.
std::unique_ptr<KeySource> makeDecodedStdinKeys(const std::vector<KeyRow>& declared = {},
                                                bool ctrlZSuspends = false);
std::unique_ptr<KeySource> makeDosStdinKeys();
