/*
 * Reduces the terminal names a caller offers to one choice of screen. Each name gets a family from
 * a fixed table, and the families are weighed together, so the names' order does not matter. The
 * codec overload gathers its names into a local array for the span one.
 */
#include "console/terminal_type.h"

namespace {

struct FamilyRow {
    std::string_view name;
    bool prefix;  // also every name that begins with it
    TerminalFamily family;
};

// Looked up in order, in lower case.
constexpr FamilyRow FAMILY_ROWS[] = {
    {"unknown", false, TerminalFamily::none},  // RFC 1091's name for no name
    {"network", false, TerminalFamily::none},
    {"ansi", true, TerminalFamily::ansiBbs},  // ansi, ansi-bbs, ansi.sys, ansi-m...
    {"nansi", true, TerminalFamily::ansiBbs},
    {"pcansi", true, TerminalFamily::ansiBbs},
    {"pc-ansi", true, TerminalFamily::ansiBbs},
    {"syncterm", true, TerminalFamily::ansiBbs},
    {"avatar", true, TerminalFamily::ansiBbs},
};

// Folds ASCII A to Z in name only; lower must already be in lower case.
bool equalLower(std::string_view name, std::string_view lower) {
    if (name.size() != lower.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char ch = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (ch != lower[i]) return false;
    }
    return true;
}

}  // namespace

TerminalFamily terminalFamily(std::string_view name) {
    if (name.empty()) return TerminalFamily::none;
    for (const FamilyRow& r : FAMILY_ROWS) {
        // Cut to the row's length, "ANSI.SYS" matches as "ANSI"; "unknown-1" stays whole, misses
        // every row and ends as terminfo.
        const std::string_view head =
            r.prefix && name.size() > r.name.size() ? name.substr(0, r.name.size()) : name;
        if (equalLower(head, r.name)) return r.family;
    }
    return TerminalFamily::terminfo;
}

CallerScreen callerScreen(std::span<const std::string_view> names) {
    bool terminfo = false;
    for (std::string_view name : names) {
        const TerminalFamily f = terminalFamily(name);
        if (f == TerminalFamily::ansiBbs) return CallerScreen::stream;
        // Family none changes nothing here: "unknown" with "xterm" still gives the painter.
        terminfo = terminfo || f == TerminalFamily::terminfo;
    }
    return terminfo ? CallerScreen::painter : CallerScreen::stream;
}

CallerScreen callerScreen(const telnet::Codec& codec) {
    // The codec's count must stay within this array's size.
    std::string_view names[telnet::TERMINAL_NAMES_MAX];
    const int count = codec.terminalTypeCount();
    for (int i = 0; i < count; ++i) names[i] = codec.terminalType(i);
    return callerScreen(std::span<const std::string_view>(names, static_cast<size_t>(count)));
}
