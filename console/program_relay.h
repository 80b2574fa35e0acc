// Lends the caller's connection to another program for a while (the ZMODEM
// sender): the program runs on a socket pair and its bytes are carried to and
// from the connection, through telnet's escaping when the connection speaks it.
#pragma once

#include <string>

#include "console/telnet_codec.h"

enum class RelayResult {
    done,    // the program ran and exited with status 0
    failed,  // it could not start, exited otherwise, or the caller never answered
    hungUp,  // the connection ended; the program has been stopped
};

struct RelaySetup {
    int inFd = 0, outFd = 1;          // the connection
    telnet::Codec* telnet = nullptr;  // the connection's telnet state, or none
    int answerWaitMs = 10000;         // how long the caller may stay silent at first
    int silenceMs = 30000;            // and later, before the transfer is given up
};

// Runs argv[0] (looked up on PATH; never a shell) with argv, its standard
// input and output on the relay, its standard error on /dev/null. Blocks
// until it exits; waits are blocking polls with a timeout, nothing spins.
RelayResult relayProgram(const char* const* argv, const RelaySetup& setup);
