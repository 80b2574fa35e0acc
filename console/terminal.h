// The terminal session: the modes of the terminal on stdin, the signals that
// concern it, and reads and writes that survive interruptions. One per process.
#pragma once

#include <cstddef>

namespace terminal {

// Takes the terminal: with rawInput, stdin's modes are saved and set raw (no
// echo, no line editing, no signal keys, no flow control, CR kept as CR, reads
// of at least one byte; the file stays blocking). With paintedOutput, stdout
// is a terminal the painter owns: autowrap is switched off and the give-back
// resets attributes and shows the cursor. Installs the signal handlers; the
// terminal is given back on every way out.
void take(bool rawInput, bool paintedOutput);

// Takes the terminal again after a stop, with the same settings.
void retake();

// Gives the terminal back: the saved modes, attributes reset, autowrap on,
// the cursor shown at the program's cursor. Safe to call more than once.
void giveBack();

// Where the cursor is left when the terminal is given back (0-based).
void setExitCursor(int row, int col);

// The size of the terminal on stdout; false if it has none.
bool windowSize(int& rows, int& cols);

// Writes every byte, retrying after signals and short writes. If the far end
// is gone (hang-up, closed pipe) the process ends with status 0.
void writeAll(int fd, const char* data, size_t count);

enum class Wait { input, timeout, event };
// Waits for stdin to be readable, a signal event, or timeoutMs (-1: forever).
// A hang-up counts as input: the read that follows reports the end.
Wait waitForInput(int timeoutMs);

// Signal events since the last call.
constexpr unsigned EVENT_RESIZE = 1;   // SIGWINCH
constexpr unsigned EVENT_RESUMED = 2;  // SIGCONT after a stop
unsigned takeEvents();

// Reads what stdin has (at least one byte, blocking until then), retrying
// after signals. Returns 0 at end of input or after a hang-up: the caller
// ends the process when it next needs a key.
size_t readInput(char* buffer, size_t size);

// Ends the process with status 0 (exit processing runs, the terminal is given
// back).
[[noreturn]] void endProcess();

// Exit processing has begun: a failed write from now on is dropped quietly.
void exiting();

}  // namespace terminal
