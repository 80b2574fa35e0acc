// The state a real terminal keeps beside its screen, for a pseudo-terminal
// test to play that terminal: its palette (set by the user's theme, asked and
// set by OSC 4, given back by OSC 104), the private modes the reader changes
// (DECSET, DECRST, DECRQM, and XTSAVE / XTRESTORE where the kind has them)
// and its answers to who it is (DA2) and what it is (DA1). It reads what the
// program writes and answers as the kind of terminal would.
//
//   TerminalPeer peer(PeerKind::xterm());
//   peer.setColour(1, 0x123456);      // the user's own red
//   h.attachPeer(&peer);              // before start
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

struct PeerKind {
    const char* name;
    const char* identity;     // DA2's answer; nullptr: none
    bool savesModes;          // XTSAVE and XTRESTORE
    bool bareResetWorks;      // OSC 104 without a list resets every colour
    bool listTakesFirstOnly;  // OSC 4 and OSC 104 read only their first colour
    bool answersPalette = true;

    static PeerKind xterm() { return {"xterm", "\x1b[>41;388;0c", true, true, false}; }
    // st 0.9: no XTSAVE, a bare OSC 104 ignored, one colour a sequence.
    static PeerKind st() { return {"st", nullptr, false, false, true}; }
    // VTE (GNOME Terminal, lxterminal): its DA2, no XTSAVE.
    static PeerKind vte() { return {"VTE", "\x1b[>65;6800;1c", false, true, false}; }
};

class TerminalPeer {
public:
    explicit TerminalPeer(PeerKind kind);

    // The configured palette (what OSC 104 resets to) is xterm's; the user's
    // theme sets colours over it.
    void setColour(int n, uint32_t rgb) { palette_[n & 15] = rgb; }
    uint32_t colour(int n) const { return palette_[n & 15]; }
    static uint32_t configured(int n);

    // A private mode as the user left it, and as it stands now.
    void setMode(int mode, bool set) { modes_[mode] = set; }
    bool mode(int mode) const;

    // Reads bytes the program wrote; returns the terminal's answers to them.
    std::string take(std::string_view written);

private:
    void control(std::string& answers);
    void osc(std::string_view body, std::string_view end, std::string& answers);

    PeerKind kind_;
    uint32_t palette_[16];
    std::map<int, bool> modes_, saved_;
    std::string pending_;  // a sequence begun and not yet ended
};
