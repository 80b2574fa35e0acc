/*
 * Cuts a typed name down to a bare file name for a caller, and tests whether a name is plain
 * already; both find control characters through controlAt.
 */
#include "reader/caller_file_name.h"

#include <cstring>
#include <string>

#include "screen/cp437.h"

namespace {

// The length of a control character at p (C0, DEL, or C1 as UTF-8), else 0.
size_t controlAt(const unsigned char* p) {
    if (*p < 0x20 || *p == 0x7F) return 1;
    // p[1] is read only after 0xC2, so at worst it is the closing NUL.
    if (p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F) return 2;
    return 0;
}

}  // namespace

void callerFileName(const char* name, char* out, size_t room) {
    const char* slash = std::strrchr(name, '/');
    const auto* p = reinterpret_cast<const unsigned char*>(slash ? slash + 1 : name);
    size_t used = 0;
    while (*p && used + 1 < room) {
        if (const size_t n = controlAt(p)) {
            p += n;
            continue;
        }
        // Dots count as leading until a byte has been kept: "..a" and a dot, a control byte, a dot
        // and "a" both give "a".
        if (used == 0 && *p == '.') {
            ++p;
            continue;
        }
        out[used++] = static_cast<char>(*p++);
    }
    // A UTF-8 character cut off at the end of the room goes whole.
    while (used > 0 && (static_cast<unsigned char>(out[used - 1]) & 0x80)) {
        // Steps back to the lead byte, whose value tells the full length: a lone 0xC3 at the end
        // wants 2 bytes, has 1, and is dropped.
        size_t start = used - 1;
        while (start > 0 && (static_cast<unsigned char>(out[start]) & 0xC0) == 0x80) --start;
        const auto lead = static_cast<unsigned char>(out[start]);
        const size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (used - start == want) break;
        used = start;
    }
    if (used == 0) {
        std::strncpy(out, CALLER_FILE_FALLBACK, room - 1);
        // strncpy writes no NUL when the fallback fills all room - 1 bytes.
        out[room - 1] = '\0';
        return;
    }
    out[used] = '\0';
}

bool isPlainFileName(const char* name) {
    if (*name == '\0' || *name == '.') return false;
    for (const auto* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if (*p == '/' || controlAt(p)) return false;
    std::u32string codePoints;
    if (!decodeUtf8(name, codePoints)) return false;
    for (char32_t c : codePoints) {
        const int pc = unicodeToCp437(c);
        // A negative result passes; only a character that maps to a control byte refuses the name.
        if ((pc >= 0 && pc < 0x20) || pc == 0x7F) return false;
    }
    return true;
}
