// Where keys come from: one implementation a mode (a terminal's sequences
// decoded, DOS key bytes on a pipe, bursts in memory). Keys are bytes in DOS
// form: a byte, or 0 followed by a scan code. A read says what happened; the
// loops decide what follows.
#pragma once

#include <cstddef>

#include "console/program_relay.h"
#include "console/terminal_replies.h"
#include "screen/terminal_caps.h"

enum class KeyEvent {
    key,      // a key byte
    resized,  // the screen's contents are no longer known (a resize, a stop and continue): repaint
    idle,     // the caller's idle limit passed without a key
    timeUp,   // the caller's time is up
    hungUp,   // end of input, a hang-up, or a signal that ends the program
    stalled,  // the far end has stopped taking what is written to it
    // Told to the console alone, which acts on them and reads on:
    answered,  // the terminal answered the questions it was asked (takeReplies)
    suspend,   // the reader at a terminal of their own pressed Ctrl-Z
};

struct KeyRead {
    KeyEvent event = KeyEvent::key;
    int key = 0;  // the key byte, 0 to 255, for KeyEvent::key
};

class KeySource {
public:
    virtual ~KeySource() = default;

    // A key byte can be read at once; never blocks.
    virtual bool keyWaiting() = 0;

    // About how many key bytes are waiting now, typed ahead; never blocks.
    virtual size_t waitingBytes() = 0;

    // Blocks for one key byte or an event; the output is flushed before.
    virtual KeyRead readKey() = 0;

    // Waits ms for the reader to read what is shown; keys typed are dropped,
    // and a hang-up ends the wait at once.
    virtual void pause(int /*ms*/) {}

    // Lends the line the keys come in on (a caller's connection, a terminal)
    // to a program until it exits; keys typed before it are dropped. A source
    // without such a line cannot: failed.
    virtual RelayResult lendLine(const char* const* /*argv*/) { return RelayResult::failed; }

    // The terminal's answer to who it is, once, as it came among the keys.
    virtual TerminalIdentity takeIdentity() { return TerminalIdentity::unknown; }

    // The terminal's other answers (its palette, its modes, the keyboard
    // protocol), once, as they came among the keys; never blocks.
    virtual TerminalReplies takeReplies() { return {}; }

    // Before the terminal is given back: the answers the terminal still owes
    // are waited for, briefly (for takeReplies), so that none reaches the shell.
    virtual void settle() {}
};
