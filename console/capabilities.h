// What the terminal on stdout can do, from its terminfo entry and the locale:
// whether erased cells take the current background, how it shows the PC's colours,
// how glyphs reach it, how it enters and leaves the alternate screen, and the
// key sequences its entry declares. A TERM that terminfo does not know gets
// the answers that suit xterm and its followers.
#pragma once

#include <string>

#include "screen/terminal_caps.h"

// Whose sixteen colours the reader sees: the PC's wherever the terminal
// shows them or can be told to, else the nearest the terminal has; the PC's
// where the terminal shows them without being told (a caller's terminal,
// which the take's sequences never reach); or the terminal's own, as it has
// them set (sent as SGR 30-37, 90-97, 40-47).
enum class Palette { pc, untold, terminals };

// The answers for this TERM, COLORTERM and locale codeset (each may be null).
// A TERM that is empty, too long or holds anything but letters, digits and
// . _ + - is not looked up.
TerminalCaps detectCapabilities(const char* term, const char* colorterm, const char* codeset,
                                Palette palette = Palette::pc);

// The character set a locale's name gives (language_TERRITORY.codeset@modifier);
// "" where the name gives none, ANSI_X3.4-1968 for C and POSIX.
std::string localeCodeset(const char* name);

// A terminal multiplexer's traces in the environment (each may be null): TMUX
// and STY, which tmux and GNU screen set in their windows, and tmux's
// TERM_PROGRAM and TERM_PROGRAM_VERSION.
struct MultiplexerEnvironment {
    const char *tmux, *sty, *termProgram, *version;
};

// Inside a multiplexer the output goes to it, whatever TERM says (users often
// set it to the outer terminal's name): caps take what the multiplexer does.
void fitMultiplexer(TerminalCaps& caps, const MultiplexerEnvironment& m, Palette palette = Palette::pc);

// The terminal said who it is (DA2), in a session whose environment named no
// multiplexer (one reached over ssh or telnet): caps take what the
// multiplexer does, or a terminal of its own repeats any glyph where it
// repeats at all.
void fitIdentity(TerminalCaps& caps, TerminalIdentity identity);

// Detection from the environment: TERM, COLORTERM, the locale (where no
// locale is named at all, UTF-8) and a multiplexer's traces.
TerminalCaps detectTerminal(Palette palette = Palette::pc);
