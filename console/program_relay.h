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
    long stallMs = 30000;             // how long either side may take nothing before it is given up
    long deadlineMs = -1;             // the caller's nearest limit (terminal::clockMs time); -1: none
};

// Runs argv[0] (looked up on PATH; never a shell) with argv, its standard
// input and output on the relay, its standard error on /dev/null, until it
// exits. Neither side can hold the reader: bytes wait in bounded buffers,
// every wait is a poll with a deadline, and a program that stops reading or
// writing for the silence or stall limits, or past the caller's deadline, is
// ended (hungUp when the caller's side is gone, else failed). Nothing spins.
RelayResult relayProgram(const char* const* argv, const RelaySetup& setup);
