// The drop file a board writes before it runs a door: DOOR32.SYS (11 lines)
// or DOOR.SYS (31 or 52 lines), told apart by their content.
#pragma once

#include <string>
#include <string_view>

#include "screen/parsed.h"

struct DropFile {
    enum class Kind { door32, doorSys } kind = Kind::door32;
    bool telnet = false;   // DOOR32.SYS comm type 2: the handle is a telnet socket
    int handle = -1;       // DOOR32.SYS comm or socket handle
    long secondsLeft = 0;  // the caller's time left
    bool ansi = true;      // false: the caller's terminal shows plain ASCII only
    std::string userName;  // the caller's real name
};

// The largest drop file read; a bigger one is not a drop file.
constexpr size_t DROP_FILE_MAX = 16 * 1024;

// Parses a drop file's text; a refusal names the 1-based line at fault (0 for
// the file as a whole) and what is wrong with it.
Parsed<DropFile> parseDropFile(std::string_view text);

// Reads and parses the file at path; on failure error says "PATH: line N: ...".
bool readDropFile(const std::string& path, DropFile& drop, std::string& error);

// A telnet drop file's handle is an open socket of this process: anything else
// (closed, a file, a pipe, -1) is refused rather than run on standard input
// and output, with error "PATH: line 2: ..." (path names the drop file).
bool checkDropFileSocket(const std::string& path, const DropFile& drop, std::string& error);
