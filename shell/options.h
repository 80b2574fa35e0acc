// The command line: "/0" as the first argument, and options of our own that
// begin with two dashes and take their value as the next argument. An
// argument that begins with two dashes and is none of them is an error (a
// mistyped option would otherwise be dropped without a word); every other
// argument is ignored, so older command lines behave as they always did.
#pragma once

#include <string>

#include "screen/parsed.h"

struct Settings {
    bool bare = false;     // "/0": bare mode
    bool door = false;     // --door: a caller's connection on stdin and stdout
    bool caller = false;   // --caller: a caller on this terminal, through telnetd or sshd
    bool telnet = false;   // --telnet: that connection is a raw telnet socket
    bool zmodem = false;   // --zmodem: F2 sends the article by ZMODEM (a door always does)
    bool web = false;      // --web: a browser's terminal on stdin and stdout
    bool terminalPalette = false;  // --terminal-palette: the terminal's own sixteen colours
    bool help = false;             // --help: the usage, and nothing else
    std::string dropFile;  // --dropfile PATH: the board's DOOR32.SYS or DOOR.SYS (a door)
    std::string saveDir;   // --save-dir DIR: F2 writes plain names into DIR, in any mode
    long idleMs = -1;      // --idle MINUTES, in milliseconds; -1: the mode's default
    int escWaitMs = -1;    // --esc-wait MS: a caller's lone ESC waits this long; -1: the default
    long stallMs = -1;     // --stall SECONDS, in ms: a line taking nothing this long is gone; -1: default

    // The reader serves a board's caller (a door, or --caller on a terminal),
    // who may not stop it or leave the magazine for a shell.
    bool servesCaller() const { return door || caller; }
};

// Reads the arguments into settings. A bad option is refused with a message
// naming it, at the argument (from 1) at fault; the caller exits with status 2.
Parsed<Settings> parseCommandLine(int argc, const char* const* argv);

// The usage: every option with its value, one line each after the first.
std::string usageText();

// Whether every option given applies where the reader runs: sshSession, a
// terminal someone reached over SSH (SSH_CONNECTION set). False with a
// message naming the option that cannot apply; the caller exits with status 2.
bool optionsApply(const Settings& settings, bool sshSession, std::string& error);

// The longest --idle accepted, in minutes (a day).
constexpr long IDLE_MAX_MINUTES = 24 * 60;
// The range of --esc-wait, in milliseconds: below it a key's sequence split by
// the network falls apart even on a good line; past it ESC seems dead.
constexpr int ESC_WAIT_MIN_MS = 10;
constexpr int ESC_WAIT_MAX_MS = 5000;
// The range of --stall, in seconds: a moment to an hour.
constexpr long STALL_MIN_SECONDS = 1;
constexpr long STALL_MAX_SECONDS = 3600;
