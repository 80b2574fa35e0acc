// The console for a caller's connection, as a board runs the reader as a door:
// the exact code-page-437 screen stream out (LF as CR LF), and in the keys
// callers' terminals send (ANSI-BBS, VT, xterm, DOORWAY), through telnet when
// the connection is a raw telnet socket. The connection is stdin and stdout.
#pragma once

#include "console/program_relay.h"

struct DoorConsoleSetup {
    bool telnet = false;   // the connection is a raw telnet socket
    long idleMs = 0;       // a key wait this long ends in idle(); 0: never
    long timeLeftMs = -1;  // the caller's time; when a key wait reaches it, timeUp(); -1: no limit
    // Called from inside a key wait; both end the program and never return.
    void (*idle)() = nullptr;
    void (*timeUp)() = nullptr;
};

// Installs the door console. With telnet, the reader's options are announced
// at once. Called once, before anything is written.
void openDoorConsole(const DoorConsoleSetup& setup);

// Lends the connection to a program (argv, looked up on PATH) until it exits:
// what was written is out first, and keys typed before it are dropped. A door
// console lends the caller's connection, a terminal console its terminal (the
// screen is painted afresh afterwards); the memory console has none: failed.
RelayResult lendConnection(const char* const* argv);

// Waits a moment (ms) for the caller to read what is shown; keys typed are
// dropped, and a hang-up ends the wait at once.
void pauseForCaller(int ms);
