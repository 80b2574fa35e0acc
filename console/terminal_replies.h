// What a terminal answered to the questions the terminal session asked as it
// took it: the state to give back (its palette, its modes) and what it offers
// (the keyboard protocol). The key decoder gathers the answers from among the
// keys; the console hands them to the session.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

// The modes the reader changes while reading, asked for (DECRQM) before they
// are changed: autowrap, the cursor's visibility, meta keys sent with an ESC.
constexpr int ASKED_MODES[] = {7, 25, 1036};
constexpr int ASKED_MODE_COUNT = static_cast<int>(std::size(ASKED_MODES));

// A mode's state as DECRQM answers it.
enum class ModeState : uint8_t { unasked, set, reset, unknown };

// One palette colour as the terminal wrote it: "rgb:" and three components of
// one to four hex digits each, given back exactly so.
struct PaletteColour {
    std::array<char, 19> text{};  // zero-terminated
};

struct TerminalReplies {
    bool keyboardOffered = false;  // CSI ? flags u: the progressive keyboard enhancement
    // Primary device attributes (CSI ? ... c): asked last, so every answer
    // owed before it has come.
    int attributesAnswered = 0;
    uint16_t paletteAnswered = 0;  // bit n: colour n of the sixteen came
    std::array<PaletteColour, 16> palette{};
    std::array<ModeState, ASKED_MODE_COUNT> modes{};  // by ASKED_MODES' order

    bool any() const {
        if (keyboardOffered || attributesAnswered || paletteAnswered) return true;
        for (ModeState m : modes)
            if (m != ModeState::unasked) return true;
        return false;
    }
};

// Later answers over earlier ones.
inline void mergeReplies(TerminalReplies& into, const TerminalReplies& later) {
    into.keyboardOffered = into.keyboardOffered || later.keyboardOffered;
    into.attributesAnswered += later.attributesAnswered;
    for (size_t n = 0; n < into.palette.size(); ++n)
        if (later.paletteAnswered & 1u << n) into.palette[n] = later.palette[n];
    into.paletteAnswered = static_cast<uint16_t>(into.paletteAnswered | later.paletteAnswered);
    for (size_t m = 0; m < into.modes.size(); ++m)
        if (later.modes[m] != ModeState::unasked) into.modes[m] = later.modes[m];
}
