// The terminal session: the modes of the terminal on stdin, the screen modes
// of the terminal on stdout, the signals that concern the process, and reads
// and writes that survive interruptions. One per process.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/capabilities.h"
#include "console/delivered.h"
#include "console/terminal_replies.h"

namespace terminal {

// Opens /dev/null onto whichever of descriptors 0, 1 and 2 is not open, so
// that no file the program opens later takes their place. Called first.
void openStandardFiles();

// Takes the terminal: with rawInput, stdin's modes are saved and set raw (no
// echo, no line editing, no signal keys, no flow control, CR kept as CR, reads
// of at least one byte; the file stays blocking). With paintedOutput, stdout
// is a terminal the painter owns: it goes to the alternate screen (caps'
// enterScreen), autowrap off, meta keys sent with an ESC before them, the
// PC's palette set; the give-back undoes each. With both, the terminal is
// asked first how those modes stand and what its palette is (the answers
// come among the keys, for answered()), so that the give-back restores
// exactly that. Installs the signal handlers (also when neither is set); the
// terminal is given back on every way out. A note for the reader (lines
// ending CR LF) is shown once: before the alternate screen is taken, or,
// without one, after the last screen as the terminal is given back.
void take(bool rawInput, bool paintedOutput, const TerminalCaps& caps = TerminalCaps{},
          const char* note = nullptr);

// Takes the terminal again after a stop, with the same settings.
void retake();

// Gives the terminal back: the saved modes, attributes reset, the screen the
// program found (or, without an alternate screen, the cursor on the row under
// the canvas), autowrap, the cursor and meta keys as they were. Safe to call
// more than once, and from a signal handler.
void giveBack();

// What the terminal answered to the take's questions: its palette and modes
// are given back as they were. Returns the bytes the terminal is to be sent
// now, for the caller to write as it writes the screen: where it offered the
// keyboard protocol, the request for its unambiguous keys (ESC as CSI 27 u),
// which the give-back takes back first.
std::string_view answered(const TerminalReplies& replies);

// How many of the take's questions the terminal has still to answer (its
// answers end with the attributes', asked last); the way out waits briefly
// for them.
int answersOwed();

// The reader asked to be suspended (Ctrl-Z at a terminal of its own): the
// terminal given back, the program stopped as the terminal's suspend key
// stops it; it carries on once continued, reported as EVENT_RESUMED.
void suspend();

// The terminal was asked who it is as it was taken (its answer comes among the keys).
bool askedWhoItIs();

// The size of the terminal on stdout; false if it has none.
bool windowSize(int& rows, int& cols);

// Writes every byte, retrying after signals and short writes, waiting for a
// far end that is slow until deadlineMs (clockMs() time; -1: no deadline) and
// for at most stallMs without progress (-1: as long as it takes); stalled when
// either runs out. A failed write other than a hang-up is said on stderr. Once
// the program is ending (a signal, exit processing) a write waits at most a
// moment. Never blocks past its limits, whatever the descriptor.
Delivered writeAll(int fd, const char* data, size_t count, long deadlineMs, long stallMs = -1);

// The monotonic clock deadlines are given in, in ms.
long clockMs();

enum class Wait { input, timeout, event, ended };
// Waits for stdin to be readable, a signal event, or timeoutMs (-1: forever).
// A hang-up counts as input: the read that follows reports the end. ended: a
// signal that ends the program was caught, stdout is gone (a closed pipe, a
// hung-up terminal: nobody sees the screen), or the wait itself failed.
Wait waitForInput(int timeoutMs);

// Signal events since the last call.
constexpr unsigned EVENT_RESIZE = 1;   // SIGWINCH
constexpr unsigned EVENT_RESUMED = 2;  // SIGCONT after a stop
unsigned takeEvents();

// Reads what stdin has (at least one byte, blocking until then), retrying
// after signals. Returns 0 at end of input, after a hang-up or once a signal
// that ends the program was caught.
size_t readInput(char* buffer, size_t size);

// On the way out, what the terminal still owes: waits at most timeoutMs
// for stdin and reads what it has (0: nothing came, or the input ended),
// also once a signal that ends the program was caught, so that no answer is
// left for the shell to read as typed.
size_t readOwedAnswers(char* buffer, size_t size, int timeoutMs);

// Exit processing has begun: a failed write from now on is dropped quietly.
void exiting();

}  // namespace terminal
