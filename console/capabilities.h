// What the terminal on stdout can do, from its terminfo entry and the locale:
// whether erased cells take the current background, how many colours it has,
// how glyphs reach it, how it enters and leaves the alternate screen, and the
// key sequences its entry declares. A TERM that terminfo does not know gets
// the answers that suit xterm and its followers.
#pragma once

#include <string>

#include "screen/terminal_caps.h"

// The answers for this TERM, COLORTERM and locale codeset (each may be null).
// A TERM that is empty, too long or holds anything but letters, digits and
// . _ + - is not looked up.
TerminalCaps detectCapabilities(const char* term, const char* colorterm, const char* codeset);

// The character set a locale's name gives (language_TERRITORY.codeset@modifier);
// "" where the name gives none, ANSI_X3.4-1968 for C and POSIX.
std::string localeCodeset(const char* name);

// Detection from the environment: TERM, COLORTERM and the locale (where no
// locale is named at all, UTF-8).
TerminalCaps detectTerminal();
