#include "console/terminfo.h"

#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The two kinds of compiled file: 16-bit numbers, and 32-bit ones.
constexpr int MAGIC_16 = 0432, MAGIC_32 = 01036;
constexpr size_t HEADER_BYTES = 12, EXTENDED_HEADER_BYTES = 10;
// Where the system keeps entries, after the reader's own places.
constexpr const char* SYSTEM_DIRECTORIES[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                              "/usr/lib/terminfo"};
// More TERMINFO_DIRS entries than this are not searched.
constexpr int LISTED_DIRECTORIES_MAX = 32;

// A little-endian 16-bit value, signed.
int shortAt(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

int32_t longAt(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(k)]);
    return static_cast<int32_t>(v);
}

// Walks a file part by part; any part past its end spoils the walk.
struct Cursor {
    const std::string& bytes;
    size_t at = 0;
    bool ok = true;
    ParseError fault;  // the first part that spoiled the walk

    void spoil(size_t where, const char* why) {
        if (ok) fault = {where + 1, why};
        ok = false;
    }
    // The start of the next count bytes, stepped over.
    size_t take(size_t count) {
        const size_t start = at;
        if (count > bytes.size() - at)
            spoil(at, "a part runs past the end of the file");
        else
            at += count;
        return start;
    }
    void toEven() {
        if (at % 2) take(1);
    }
    // A count from a header: negative counts are not a well-formed file.
    size_t count(size_t headerAt, int index) {
        const int n = shortAt(bytes, headerAt + 2 * static_cast<size_t>(index));
        if (n < 0) spoil(headerAt + 2 * static_cast<size_t>(index), "a count is negative");
        return n < 0 ? 0 : static_cast<size_t>(n);
    }
};

// Whether a NUL ends the string at `at` within [from, to).
bool terminatedWithin(const std::string& b, size_t at, size_t to) {
    return at < to && std::memchr(b.data() + at, '\0', to - at) != nullptr;
}

// The compiled file's bytes, where path names a regular file of a sensible size.
std::optional<std::string> readEntryFile(const std::string& path) {
    // Non-blocking: a FIFO put there must not hold the reader up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<size_t>(st.st_size) <= TERMINFO_ENTRY_MAX) {
        std::string b(static_cast<size_t>(st.st_size), '\0');
        size_t got = 0;
        while (got < b.size()) {
            const ssize_t n = ::read(fd, b.data() + got, b.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got == b.size()) bytes = std::move(b);
    }
    ::close(fd);
    return bytes;
}

// The entry under one directory: by its first letter, or that letter in hex.
std::optional<TerminfoEntry> findIn(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::nullopt;
    static constexpr char HEX[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(name[0]);
    for (const std::string& sub : {std::string(1, name[0]), std::string{HEX[first >> 4], HEX[first & 15]}}) {
        const std::string path = directory + "/" + sub + "/" + std::string(name);
        if (auto bytes = readEntryFile(path))
            if (auto entry = TerminfoEntry::parse(std::move(*bytes))) return std::move(*entry);
    }
    return std::nullopt;
}

std::string envOr(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

Parsed<TerminfoEntry> TerminfoEntry::parse(std::string bytes) {
    TerminfoEntry e;
    e.bytes_ = std::move(bytes);
    const std::string& b = e.bytes_;
    if (b.size() < HEADER_BYTES) return ParseError{0, "shorter than a terminfo header"};
    if (b.size() > TERMINFO_ENTRY_MAX) return ParseError{0, "larger than a terminfo entry may be"};
    const int magic = shortAt(b, 0);
    if (magic != MAGIC_16 && magic != MAGIC_32) return ParseError{1, "not a compiled terminfo entry"};
    e.numberWidth_ = magic == MAGIC_32 ? 4 : 2;
    Cursor in{b, 0, true, {}};
    in.take(HEADER_BYTES);
    const size_t nameBytes = in.count(0, 1);
    e.flagCount_ = in.count(0, 2);
    e.numberCount_ = in.count(0, 3);
    e.stringCount_ = in.count(0, 4);
    e.tableSize_ = in.count(0, 5);
    in.take(nameBytes);
    e.flags_ = in.take(e.flagCount_);
    in.toEven();
    e.numbers_ = in.take(e.numberCount_ * e.numberWidth_);
    e.offsets_ = in.take(e.stringCount_ * 2);
    e.table_ = in.take(e.tableSize_);
    if (!in.ok) return in.fault;

    // User-defined capabilities follow, where the file has them.
    in.toEven();
    if (!in.ok || b.size() - in.at < EXTENDED_HEADER_BYTES) return e;
    const size_t header = in.take(EXTENDED_HEADER_BYTES);
    const size_t flagCount = in.count(header, 0), numberCount = in.count(header, 1),
                 stringCount = in.count(header, 2), itemCount = in.count(header, 3),
                 tableSize = in.count(header, 4);
    const size_t flags = in.take(flagCount);
    in.toEven();
    in.take(numberCount * e.numberWidth_);
    // Each value's offset, then each name's: flags, numbers, strings. (The
    // header counts the values present and the names.)
    const size_t offsetCount = stringCount + flagCount + numberCount + stringCount;
    const size_t offsets = in.take(offsetCount * 2);
    const size_t table = in.take(tableSize);
    const size_t tableEnd = table + tableSize;
    if (!in.ok) return in.fault;
    if (itemCount > offsetCount) return ParseError{header + 7, "more extended items than offsets"};
    // Names are counted from the end of the last value.
    size_t names = table;
    for (size_t i = 0; i < stringCount; ++i) {
        const int offset = shortAt(b, offsets + 2 * i);
        if (offset < 0) continue;
        const size_t at = table + static_cast<size_t>(offset);
        if (!terminatedWithin(b, at, tableEnd))
            return ParseError{offsets + 2 * i + 1, "an extended string runs past its table"};
        names = at + std::strlen(b.data() + at) + 1;
    }
    for (size_t i = 0; i < flagCount; ++i) {
        const int offset = shortAt(b, offsets + 2 * (stringCount + i));
        const size_t at = names + static_cast<size_t>(offset < 0 ? 0 : offset);
        if (offset < 0 || !terminatedWithin(b, at, tableEnd))
            return ParseError{offsets + 2 * (stringCount + i) + 1,
                              "an extended flag's name runs past its table"};
        if (b[flags + i] == 1) e.extendedFlags_.push_back(at);
    }
    return e;
}

bool TerminfoEntry::flag(TerminfoFlag f) const {
    const auto i = static_cast<size_t>(f);
    return i < flagCount_ && bytes_[flags_ + i] == 1;  // 0 is false, -2 cancelled
}

int TerminfoEntry::number(TerminfoNumber n) const {
    const auto i = static_cast<size_t>(n);
    if (i >= numberCount_) return -1;
    const int32_t v =
        numberWidth_ == 4 ? longAt(bytes_, numbers_ + 4 * i) : shortAt(bytes_, numbers_ + 2 * i);
    return v < 0 ? -1 : static_cast<int>(v);  // -1 absent, -2 cancelled
}

const char* TerminfoEntry::stringCapability(TerminfoString s) const {
    const auto i = static_cast<size_t>(s);
    if (i >= stringCount_) return nullptr;
    const int offset = shortAt(bytes_, offsets_ + 2 * i);
    if (offset < 0) return nullptr;  // -1 absent, -2 cancelled
    const size_t at = table_ + static_cast<size_t>(offset);
    return terminatedWithin(bytes_, at, table_ + tableSize_) ? bytes_.data() + at : nullptr;
}

bool TerminfoEntry::extendedFlag(std::string_view name) const {
    for (const size_t at : extendedFlags_)
        if (name == bytes_.data() + at) return true;
    return false;
}

std::string withoutPadding(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "$<") == 0) {
            size_t k = i + 2;
            while (k < s.size() &&
                   ((s[k] >= '0' && s[k] <= '9') || s[k] == '.' || s[k] == '*' || s[k] == '/'))
                ++k;
            if (k < s.size() && s[k] == '>' && k > i + 2) {
                i = k;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::optional<TerminfoEntry> findTerminfo(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name[0] == '.') return std::nullopt;
    // The reader's own places are not taken from an environment it was started in with privileges.
    if (::getauxval(AT_SECURE) == 0) {
        if (auto e = findIn(envOr("TERMINFO"), name)) return e;
        const std::string home = envOr("HOME");
        if (!home.empty())
            if (auto e = findIn(home + "/.terminfo", name)) return e;
        const std::string listed = envOr("TERMINFO_DIRS");
        size_t from = 0;
        for (int n = 0; !listed.empty() && from <= listed.size() && n < LISTED_DIRECTORIES_MAX; ++n) {
            const size_t colon = std::min(listed.find(':', from), listed.size());
            // An empty entry stands for the system's place.
            const std::string dir = colon == from ? "/usr/share/terminfo" : listed.substr(from, colon - from);
            if (auto e = findIn(dir, name)) return e;
            from = colon + 1;
        }
    }
    for (const char* dir : SYSTEM_DIRECTORIES)
        if (auto e = findIn(dir, name)) return e;
    return std::nullopt;
}
