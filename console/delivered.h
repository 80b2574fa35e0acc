// A write's outcome, wherever the bytes go (a terminal, a pipe, a caller's
// connection, memory): one type from the system call up to the console.
#pragma once

enum class Delivered {
    all,      // every byte is out
    stalled,  // the far end took nothing for the stall limit, or a caller's limit came first
    gone,     // nobody is reading: a hang-up, a closed pipe, a failed write
};
