// Choosing where the console goes. main calls openConsole once; tests and
// fuzzers use the memory console (console/memory_console.h) instead.
#pragma once

#include <string>

#include "console/caller_limits.h"
#include "console/key_decoder.h"

// Who reads at the terminal, which decides the limits its keys and writes keep.
enum class TerminalUser {
    local,   // at this machine: keys come whole, and a slow terminal is waited for
    remote,  // logged in from elsewhere (an SSH session): keys as the network
             // splits them, and a write that makes no progress for the stall
             // limit ends the reading
    caller,  // a board's caller, the reader started for them through telnetd or
             // sshd: besides, the idle limit, and the palette never set (a
             // dropped line cannot give it back)
};

struct TerminalSetup {
    TerminalUser user = TerminalUser::local;
    bool ownPalette = false;  // the terminal's own sixteen colours, as it has them set, not the PC's
    long idleMs = 0;          // a caller's key wait this long ends in KeyEvent::idle; 0: never
    int escWaitMs = CALLER_ESC_WAIT_MS;  // how long a remote reader's lone ESC waits for the rest of a key
    long stallMs = CALLER_STALL_MS;      // how long a remote reader's line may take nothing
    // The reader sits at a terminal of their own (no board's caller), and
    // Ctrl-Z suspends the reader as it does any program there.
    bool suspendable = false;
};

// Picks the console by what stdin and stdout are. stdout a terminal: the screen
// model is painted onto it; otherwise stdout receives the screen stream itself.
// stdin a terminal: raw mode and the key decoder; otherwise its bytes are
// already key bytes in DOS form. Called once, before anything is written.
void openConsole(const TerminalSetup& setup = {});

// Why the terminal on stdout cannot show the magazine at all (its entry
// cannot move the cursor, as TERM=dumb's), as a message naming TERM and what
// to do instead; empty where it can, or stdout is no terminal.
std::string whyTheTerminalCannotShowIt();
