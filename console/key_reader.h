// Keys read from standard input, for a terminal and for a caller's line
// alike: the bytes go through a translator into key bytes in DOS form (the
// key decoder, or bytes that are DOS keys already), a lone ESC waits a moment
// for the rest of its sequence, and the end of input is reported once the
// last key is taken. What a wait reports besides (a resize, a caller's time
// limits) and what the bytes pass through first (telnet) are the mode's own,
// in the hooks below.
#pragma once

#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "console/key_decoder.h"
#include "console/key_queue.h"
#include "console/key_source.h"
#include "console/terminal.h"

// How long a lone ESC waits for the rest of a sequence.
constexpr int ESC_WAIT_MS = 50;
// The most key bytes one read gives.
constexpr size_t KEYS_RESERVE = 4096;
// The most key bytes kept waiting: far more than anyone types ahead; a peer
// that sends more (a flood before a telnet client names its terminal) has
// the rest dropped.
constexpr size_t TYPE_AHEAD_MAX = KEYS_RESERVE;

// Translate has feed (bytes in, keys appended), pending (a key begun but not
// finished, such as a lone ESC), wait (how long to wait for the rest: briefly,
// or for as long as it takes) and timeout (the pending bytes taken as keys),
// as the key decoder has them.
template <class Translate>
class KeyReader : public KeySource {
public:
    bool keyWaiting() override {
        if (keys_.any()) return true;
        if (inputEnded_) return false;
        if (translate_.wait() == KeyWait::brief) return true;  // a lone ESC, once its wait is over
        for (;;) {
            const terminal::Wait w = terminal::waitForInput(0);
            if (w == terminal::Wait::timeout) return false;
            if (w == terminal::Wait::event || w == terminal::Wait::ended) return true;  // reported by readKey
            readMore();
            return keys_.any() || translate_.pending();
        }
    }

    // Those decoded and those the line holds still, as bytes.
    size_t waitingBytes() override {
        int queued = 0;
        if (inputEnded_ || ioctl(STDIN_FILENO, FIONREAD, &queued) != 0 || queued < 0) queued = 0;
        return keys_.size() + static_cast<size_t>(queued) + (translate_.pending() ? 1 : 0);
    }

    KeyRead readKey() override {
        for (;;) {
            if (replies_.any()) return {KeyEvent::answered};
            if (keys_.any()) break;
            // What came while nobody waited for a key (a look for type-ahead)
            // counts as much as what comes during the wait.
            if (farEndChanged()) return {KeyEvent::resized};
            if (inputEnded_) {
                if (translate_.pending()) {
                    translate_.timeout(keys_.bytes);  // a lone ESC typed last is still a key
                    continue;
                }
                return {KeyEvent::hungUp};  // end of input or a hang-up, once every key is taken
            }
            const bool escWait = translate_.wait() == KeyWait::brief;
            const int limit = waitLimitMs();
            const terminal::Wait w =
                terminal::waitForInput(escWait && (limit < 0 || limit > escWaitMs_) ? escWaitMs_ : limit);
            if (w == terminal::Wait::input) {
                readMore();
                if (farEndChanged()) return {KeyEvent::resized};
            } else if (w == terminal::Wait::ended) {
                inputEnded_ = true;
                return {KeyEvent::hungUp};
            } else if (w == terminal::Wait::event) {
                if (eventsReported()) return {KeyEvent::resized};
            } else if (escWait) {
                translate_.timeout(keys_.bytes);
            } else if (const KeyEvent e = limitReached(); e != KeyEvent::key) {
                return {e};
            }
        }
        keyTaken();
        const int key = keys_.take();
        const bool scanCode = afterExtended_;  // the second byte of an extended key
        afterExtended_ = !scanCode && key == KEY_EXTENDED;
        if (!scanCode && suspends(key)) return {KeyEvent::suspend};
        return {KeyEvent::key, key};
    }

    TerminalReplies takeReplies() override { return std::exchange(replies_, TerminalReplies{}); }

    // What the terminal said it is, once.
    TerminalIdentity takeIdentity() override {
        noteIdentity();
        return std::exchange(identity_, TerminalIdentity::unknown);
    }

    void settle() override {
        const long until = terminal::clockMs() + ANSWER_WAIT_MS;
        for (long left = ANSWER_WAIT_MS; left > 0 && stillOwed(); left = until - terminal::clockMs()) {
            char buffer[KEYS_RESERVE];
            const size_t n = terminal::readOwedAnswers(buffer, sizeof buffer, static_cast<int>(left));
            if (n == 0) return;
            received(buffer, n);
            noteIdentity();
        }
    }

    void pause(int ms) override {
        const long until = terminal::clockMs() + ms;
        for (long left = ms; left > 0 && !inputEnded_; left = until - terminal::clockMs()) {
            const terminal::Wait w = terminal::waitForInput(static_cast<int>(left));
            if (w == terminal::Wait::ended) inputEnded_ = true;
            if (w == terminal::Wait::timeout || w == terminal::Wait::ended) return;
            if (w == terminal::Wait::event) {
                terminal::takeEvents();
                continue;
            }
            // Through the line's own layer, which may answer (telnet's
            // negotiation); the keys are dropped.
            readMore();
            keys_.clear();
        }
    }

protected:
    explicit KeyReader(Translate translate, int escWaitMs = ESC_WAIT_MS)
        : translate_(std::move(translate)), escWaitMs_(escWaitMs) {
        keys_.bytes.reserve(KEYS_RESERVE);  // reading then allocates nothing
    }

    // The hooks. The longest a key wait may block, in ms (-1: no limit), and
    // what it ran into when it ran out with no key (KeyEvent::key: nothing,
    // the wait goes on); a key has been taken.
    virtual int waitLimitMs() { return -1; }
    // The bytes just read said the screen must be painted afresh: the far
    // end's window changed (telnet's NAWS), or it said who it is.
    virtual bool farEndChanged() { return false; }
    virtual KeyEvent limitReached() { return KeyEvent::key; }
    virtual void keyTaken() {}
    // The terminal session reported a resize or a stop (terminal::takeEvents):
    // true when the screen must be painted afresh.
    virtual bool eventsReported() = 0;
    // Bytes as read, for the translator (translate()).
    virtual void received(const char* bytes, size_t count) { translate(bytes, count); }
    // The far terminal was asked who it is (its answer is owed on the way out).
    virtual bool identityAsked() { return false; }
    // How many times the terminal was asked its attributes, the last of the
    // take's questions, and has not answered, as far as the console was told.
    virtual int attributesOwed() { return 0; }
    // The key byte stands for suspending the reader (Ctrl-Z where it may).
    virtual bool suspends(int /*key*/) { return false; }
    // A multiplexer said it is one (the screen is then painted afresh for
    // what it does), until the console takes what it said.
    bool multiplexerSaid() {
        noteIdentity();
        return identity_ == TerminalIdentity::tmux || identity_ == TerminalIdentity::screen;
    }
    // The same for a terminal that said it shows 24-bit colour (a caller's
    // screen, its palette never set, is then painted in exact colours).
    bool exactColoursSaid() {
        noteIdentity();
        return identity_ == TerminalIdentity::trueColorTerminal;
    }

    void translate(const char* bytes, size_t count) {
        translate_.feed(bytes, count, keys_.bytes);
        keys_.bound(TYPE_AHEAD_MAX);
        mergeReplies(replies_, translate_.takeReplies());
    }
    Translate& translator() { return translate_; }
    // Keys typed so far dropped, half a sequence too.
    // Keys decoded from now on by another translator (a caller's client named its terminal).
    void retranslate(Translate fresh) { translate_ = std::move(fresh); }
    void forget() {
        keys_.clear();
        std::string dropped;
        translate_.timeout(dropped);
    }
    void inputEnded() { inputEnded_ = true; }
    // One wait of at most ms for bytes, and what came handed to received();
    // false when nothing came or the input ended.
    bool takeInput(int ms) {
        const terminal::Wait w = terminal::waitForInput(ms);
        if (w == terminal::Wait::ended) inputEnded_ = true;
        if (w != terminal::Wait::input) return false;
        readMore();
        return !inputEnded_;
    }

private:
    // The longest the way out waits for the answers the terminal owes (who
    // it is, its palette and modes: they have come long before, unless the
    // reader was left at once).
    static constexpr int ANSWER_WAIT_MS = 150;

    // Answers owed: who the terminal is, and the attributes that end the rest.
    bool stillOwed() {
        return (identityAsked() && !answered_) || attributesOwed() > replies_.attributesAnswered;
    }

    void noteIdentity() {
        const TerminalIdentity said = translate_.takeIdentity();
        if (said == TerminalIdentity::unknown) return;
        identity_ = said;
        answered_ = true;
    }

    void readMore() {
        char buffer[KEYS_RESERVE];
        const size_t n = terminal::readInput(buffer, sizeof buffer);
        if (n == 0)
            inputEnded_ = true;
        else
            received(buffer, n);
    }

    Translate translate_;
    int escWaitMs_;
    KeyQueue keys_;
    bool inputEnded_ = false;  // end of input or a hang-up has been read
    TerminalIdentity identity_ = TerminalIdentity::unknown;  // said, not yet taken
    bool answered_ = false;    // the terminal has said who it is
    TerminalReplies replies_;  // answered, not yet taken
    bool afterExtended_ = false;  // the last key byte taken began an extended key
};
