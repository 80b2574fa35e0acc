// Drop files were never strictly specified: values are read leniently (spaces
// around them, CR LF or LF, either case), but a file that cannot be one of the
// two is refused rather than guessed at.
#include "shell/drop_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr size_t DOOR32_LINES = 11;
constexpr int DOOR32_HANDLE_LINE = 2;
constexpr size_t DOOR_SYS_SHORT = 31;
constexpr size_t DOOR_SYS_LONG = 52;
// Minutes or seconds beyond this are not a caller's time (about a year).
constexpr long TIME_MAX_SECONDS = 366L * 24 * 3600;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The lines without their ends; trailing empty lines are dropped.
std::vector<std::string_view> splitLines(std::string_view text) {
    // The pieces are views into text, not copies, so text must outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Without a final LF, end is npos and substr takes all that remains.
        lines.push_back(trim(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// A decimal number from lo to hi; a leading minus only when lo is negative.
bool readNumber(std::string_view s, long lo, long hi, long& value) {
    bool negative = false;
    // With lo at 0 or above the minus stays in place and the digit loop refuses it.
    if (!s.empty() && s.front() == '-' && lo < 0) {
        negative = true;
        s.remove_prefix(1);
    }
    // The length is capped before the sum is made: ten digits reach 9999999999 at most, which a
    // 64-bit long holds. Leading zeros count towards the ten.
    if (s.empty() || s.size() > 10) return false;
    long n = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + (ch - '0');
    }
    if (negative) n = -n;
    if (n < lo || n > hi) return false;
    // Set only on success; after a failure the caller's variable may still be uninitialised and
    // must not be read.
    value = n;
    return true;
}

bool hasControlBytes(std::string_view s) {
    for (unsigned char ch : s)
        if (ch < 0x20 || ch == 0x7F) return true;
    return false;
}

// Only a is folded to capitals, so b has to be given in capitals.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'a' && a[i] <= 'z') ? static_cast<char>(a[i] - 32) : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// DOOR.SYS begins with its port, "COM0:" to "COMnn:" (the colon is often left out).
bool isComPort(std::string_view s) {
    // Four characters are the least, as in "COM1". "COM:" gets past this test too, but loses its
    // colon below and fails as an empty number.
    if (s.size() < 4 || !equalsNoCase(s.substr(0, 3), "COM")) return false;
    s.remove_prefix(3);
    if (!s.empty() && s.back() == ':') s.remove_suffix(1);
    long port;
    return readNumber(s, 0, 255, port);
}

// A refusal at a 1-based line of the file (0: the file as a whole).
ParseError fail(size_t line, std::string why) {
    return {line, std::move(why)};
}

Parsed<DropFile> parseDoor32(const std::vector<std::string_view>& lines) {
    DropFile drop;
    if (lines.size() != DOOR32_LINES)
        return fail(0, "DOOR32.SYS has 11 lines, this has " + std::to_string(lines.size()));
    long comm, handle, minutes, emulation;
    if (!readNumber(lines[0], 0, 2, comm)) return fail(1, "the comm type is not 0, 1 or 2");
    if (!readNumber(lines[1], -1, 65535, handle))
        return fail(DOOR32_HANDLE_LINE, "the comm handle is not a number");
    if (!readNumber(lines[8], -1, TIME_MAX_SECONDS / 60, minutes))
        return fail(9, "the time left is not a number of minutes");
    if (!readNumber(lines[9], 0, 4, emulation)) return fail(10, "the emulation is not 0 to 4");
    if (hasControlBytes(lines[5])) return fail(6, "the user's name holds control bytes");
    drop.kind = DropFile::Kind::door32;
    drop.telnet = comm == 2;
    drop.handle = static_cast<int>(handle);
    drop.secondsLeft = minutes < 0 ? 0 : minutes * 60;
    drop.ansi = emulation != 0;  // Avatar, RIP and Max Graphics terminals all show ANSI
    drop.userName = std::string(lines[5]);
    return drop;
}

Parsed<DropFile> parseDoorSys(const std::vector<std::string_view>& lines) {
    DropFile drop;
    if (lines.size() != DOOR_SYS_SHORT && lines.size() != DOOR_SYS_LONG)
        return fail(0, "DOOR.SYS has 31 or 52 lines, this has " + std::to_string(lines.size()));
    long seconds, minutes;
    const bool haveSeconds = readNumber(lines[17], -1, TIME_MAX_SECONDS, seconds);
    if (!readNumber(lines[18], -1, TIME_MAX_SECONDS / 60, minutes))
        return fail(19, "the minutes left are not a number");
    const std::string_view graphics = lines[19];
    if (!equalsNoCase(graphics, "GR") && !equalsNoCase(graphics, "NG") && !equalsNoCase(graphics, "7E"))
        return fail(20, "the graphics mode is not GR, NG or 7E");
    if (hasControlBytes(lines[9])) return fail(10, "the user's name holds control bytes");
    drop.kind = DropFile::Kind::doorSys;
    drop.telnet = false;
    drop.handle = -1;
    // The seconds are the finer figure; boards that leave them wrong still give minutes.
    drop.secondsLeft = haveSeconds && seconds >= 0 ? seconds : (minutes < 0 ? 0 : minutes * 60);
    drop.ansi = !equalsNoCase(graphics, "NG");
    drop.userName = std::string(lines[9]);
    return drop;
}

}  // namespace

Parsed<DropFile> parseDropFile(std::string_view text) {
    if (text.size() > DROP_FILE_MAX) return fail(0, "too large for a drop file");
    if (text.find('\0') != std::string_view::npos) {
        const size_t at = text.find('\0');
        size_t n = 1;
        for (size_t i = 0; i < at; ++i) n += text[i] == '\n';
        return fail(n, "a zero byte");
    }
    const std::vector<std::string_view> lines = splitLines(text);
    if (lines.empty()) return fail(0, "empty");
    if (isComPort(lines[0])) return parseDoorSys(lines);
    long comm;
    if (readNumber(lines[0], 0, 9999, comm)) return parseDoor32(lines);
    return fail(1, "neither a DOOR32.SYS comm type nor a DOOR.SYS port");
}

bool readDropFile(const std::string& path, DropFile& drop, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > DROP_FILE_MAX) break;  // enough to know it is too large
    }
    ::close(fd);
    Parsed<DropFile> parsed = parseDropFile(text);
    if (parsed) {
        drop = std::move(*parsed);
        return true;
    }
    const ParseError& e = parsed.error();
    error = path + (e.at > 0 ? ": line " + std::to_string(e.at) : std::string()) + ": " + e.why;
    return false;
}

bool checkDropFileSocket(const std::string& path, const DropFile& drop, std::string& error) {
    if (!drop.telnet) return true;
    struct stat st;
    const bool open = drop.handle >= 0 && ::fstat(drop.handle, &st) == 0;
    const bool socket = open && S_ISSOCK(st.st_mode);
    // A listening socket is no caller's connection: nothing could be read from it.
    int listening = 0;
    socklen_t size = sizeof listening;
    if (socket && ::getsockopt(drop.handle, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0) listening = 0;
    if (socket && !listening) return true;
    error = path + ": line " + std::to_string(DOOR32_HANDLE_LINE) + ": the socket handle " +
            std::to_string(drop.handle) +
            (!open     ? " is not open"
             : !socket ? " is not a socket"
                       : " is a listening socket, not a connection");
    return false;
}
