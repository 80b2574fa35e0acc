// A compiled terminfo entry, untrusted: a file TERMINFO or ~/.terminfo may
// point at.
//
// Input: the file's bytes.
//
// What must hold: no crash and no sanitizer report (no read outside the
// file, no string without its end), whatever is asked of an entry taken;
// numbers are a count or -1, and a string without its delays is never longer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/terminfo.h"

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "fuzz_terminfo: %s\n", what);
    std::abort();
}

// Every capability the tables can hold, by place.
constexpr int STRINGS_MAX = 1024, NUMBERS_MAX = 64, FLAGS_MAX = 64;

void askEverything(const TerminfoEntry& e) {
    for (int i = 0; i < FLAGS_MAX; ++i) (void)e.flag(static_cast<TerminfoFlag>(i));
    for (int i = 0; i < NUMBERS_MAX; ++i)
        if (e.number(static_cast<TerminfoNumber>(i)) < -1) finding("a number below -1");
    for (int i = 0; i < STRINGS_MAX; ++i) {
        const char* s = e.stringCapability(static_cast<TerminfoString>(i));
        if (!s) continue;
        const std::string text = withoutPadding(s);
        if (text.size() > std::strlen(s)) finding("a string grew without its delays");
    }
    for (const char* name : {"RGB", "Tc", "AX", "XT", ""}) (void)e.extendedFlag(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto entry = TerminfoEntry::parse(bytes);
    if (!entry) return 0;
    askEverything(*entry);
    return 0;
}
