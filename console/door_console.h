// The console for a caller's connection, as a board runs the reader as a door:
// the exact code-page-437 screen stream out (LF as CR LF), and in the keys
// callers' terminals send (ANSI-BBS, VT, xterm, DOORWAY), through telnet when
// the connection is a raw telnet socket. The connection is stdin and stdout.
// A key wait ends at the caller's idle limit or time left; a write waits no
// longer than that, or the stall limit, for a caller who takes nothing.
#pragma once

#include "console/caller_limits.h"
#include "console/key_decoder.h"

struct DoorConsoleSetup {
    bool telnet = false;   // the connection is a raw telnet socket
    long idleMs = 0;       // a key wait this long ends in KeyEvent::idle; 0: never
    long timeLeftMs = -1;  // the caller's time; when a wait reaches it, KeyEvent::timeUp; -1: no limit
    int escWaitMs = CALLER_ESC_WAIT_MS;  // how long a lone ESC waits for the rest of a sequence split by the network
    long stallMs = CALLER_STALL_MS;      // how long the connection may take nothing before the caller is gone
    bool ownPalette = false;             // a painted client gets its own sixteen colours, not the PC's
};

// Installs the door console. With telnet, the reader's options are announced
// at once. Called once, before anything is written.
void openDoorConsole(const DoorConsoleSetup& setup);
