// A terminal's compiled terminfo entry: found in the terminfo database by
// the terminal's name and read whole, each part checked against the file's
// bounds. Only what the program asks of a terminal is offered.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/parsed.h"

// Capabilities by their place in the standard tables of the compiled format.
enum class TerminfoFlag : int {
    ccc = 27,  // can_change: the palette's entries can be set
    bce = 28,  // back_color_erase
};
enum class TerminfoNumber : int {
    colors = 13,  // max_colors
};
enum class TerminfoString : int {
    cup = 10,  // cursor_address
    smacs = 25,
    smcup = 28,
    rmacs = 38,
    rmcup = 40,
    kdch1 = 59,
    kcud1 = 61,
    kf1 = 66,
    kf10 = 67,
    kf2 = 68,
    kf3 = 69,
    kf4 = 70,
    kf5 = 71,
    kf6 = 72,
    kf7 = 73,
    kf8 = 74,
    kf9 = 75,
    khome = 76,
    kich1 = 77,
    kcub1 = 79,
    knp = 81,
    kpp = 82,
    kcuf1 = 83,
    kcuu1 = 87,
    rep = 121,
    acsc = 146,
    enacs = 155,
    kend = 164,
    kf11 = 216,
    kf12 = 217,
    oc = 298,     // orig_colors: the palette back as the terminal had it
    initc = 299,  // initialize_color
};

class TerminfoEntry {
public:
    // The entry in a compiled file's bytes; refused at the byte (from 1) where
    // they stop being one.
    static Parsed<TerminfoEntry> parse(std::string bytes);

    bool flag(TerminfoFlag f) const;
    int number(TerminfoNumber n) const;                    // -1: absent
    const char* stringCapability(TerminfoString s) const;  // nullptr: absent
    bool extendedFlag(std::string_view name) const;        // a user-defined boolean, e.g. RGB

private:
    std::string bytes_;
    size_t flags_ = 0, flagCount_ = 0;
    size_t numbers_ = 0, numberCount_ = 0, numberWidth_ = 2;
    size_t offsets_ = 0, stringCount_ = 0, table_ = 0, tableSize_ = 0;
    std::vector<size_t> extendedFlags_;  // where the names of those set begin
};

// A string as it is sent: without the delays ($<5>, $<2*/>) that terminals
// of old needed, which the program does not keep.
std::string withoutPadding(std::string_view s);

// The largest compiled entry read.
constexpr size_t TERMINFO_ENTRY_MAX = 32768;

// The entry for a terminal's name, searched where terminfo keeps entries:
// TERMINFO, ~/.terminfo and TERMINFO_DIRS (unless the program runs with
// privileges it was given), then the system's directories. The name must
// already be a plain one (no slash, no leading dot).
std::optional<TerminfoEntry> findTerminfo(std::string_view name);
