// Which screen a telnet caller's client shows, from the terminal-type names
// it offers: an ANSI-BBS client shows the PC's own code-page-437 stream as it
// is; a VT, xterm or other terminfo kind of terminal needs the painter, as a
// local terminal of that kind does.
#pragma once

#include <span>
#include <string_view>

#include "console/telnet_codec.h"

enum class TerminalFamily {
    none,      // no name, or one that says nothing ("unknown")
    ansiBbs,   // ansi, ansi-bbs, pcansi, syncterm and their kin
    terminfo,  // any other: xterm, vt100, putty, screen, linux...
};

// A name in any case.
TerminalFamily terminalFamily(std::string_view name);

enum class CallerScreen {
    stream,   // the exact code-page-437 stream
    painter,  // painted for the terminal the names say
};

// Every name offered counts: one of the ANSI-BBS family gives the stream, else
// any terminfo kind the painter; no name at all gives the stream.
CallerScreen callerScreen(std::span<const std::string_view> names);
// The names a codec has heard (the list may still be growing: decide once
// codec.terminalTypesSettled(), or when the wait for it is over).
CallerScreen callerScreen(const telnet::Codec& codec);
