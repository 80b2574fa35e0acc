#include "console/capabilities.h"

#include <langinfo.h>
#include <strings.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "console/key_codes.h"

#ifdef QW_HAVE_TERMINFO
#include <term.h>  // last: it defines many short macros
#endif

namespace {

// Longer TERM names than this are not looked up.
constexpr size_t TERM_NAME_MAX = 64;
// A declared key sequence is used only within these bounds.
constexpr size_t KEY_SEQUENCE_MAX = 16;

// Terminals that show the PC's own character set: ANSI-BBS, PC-ANSI and
// ANSI.SYS emulations, and the BBS terminals.
constexpr const char* CP437_TERMINALS[] = {
    "ansi",         "ansi-bbs",    "ansi-m",    "ansi-mono",   "ansi.sys",  "ansi.sysk",
    "ansi.sys-old", "ansisysk",    "nansi.sys", "nansi.sysk",  "pcansi",    "pcansi-m",
    "pcansi-25",    "pcansi-25-m", "pcansi-33", "pcansi-33-m", "pcansi-43", "pcansi-43-m",
    "pcansi-mono",  "ansi-nt",     "syncterm",  "bbs-ansi",
};

// The terminfo key names and the PC keys they stand for.
struct KeyName {
    const char* capability;
    uint8_t scan;
};
constexpr KeyName KEY_NAMES[] = {
    {"kf1", SCAN_F1},       {"kf2", SCAN_F1 + 1},   {"kf3", SCAN_F1 + 2}, {"kf4", SCAN_F1 + 3},
    {"kf5", SCAN_F1 + 4},   {"kf6", SCAN_F1 + 5},   {"kf7", SCAN_F1 + 6}, {"kf8", SCAN_F1 + 7},
    {"kf9", SCAN_F1 + 8},   {"kf10", SCAN_F1 + 9},  {"kf11", SCAN_F11},   {"kf12", SCAN_F12},
    {"khome", SCAN_HOME},   {"kend", SCAN_END},     {"kpp", SCAN_PGUP},   {"knp", SCAN_PGDN},
    {"kcuu1", SCAN_UP},     {"kcud1", SCAN_DOWN},   {"kcub1", SCAN_LEFT}, {"kcuf1", SCAN_RIGHT},
    {"kich1", SCAN_INSERT}, {"kdch1", SCAN_DELETE},
};

bool plainTermName(const char* term) {
    const size_t length = term ? std::strlen(term) : 0;
    if (length == 0 || length > TERM_NAME_MAX) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = term[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '+' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool cp437Terminal(const char* term) {
    for (const char* name : CP437_TERMINALS)
        if (strcasecmp(term, name) == 0) return true;
    return false;
}

bool utf8Codeset(const char* codeset) {
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

bool directColorterm(const char* colorterm) {
    return colorterm && (strcasecmp(colorterm, "truecolor") == 0 || strcasecmp(colorterm, "24bit") == 0);
}

#ifdef QW_HAVE_TERMINFO

// A key a terminal sends: ESC and printable bytes, within bounds. A lone byte
// (some entries give ^H for the left arrow) would take a key away.
bool usableKeySequence(const char* s) {
    const size_t length = std::strlen(s);
    if (length < 2 || length > KEY_SEQUENCE_MAX || s[0] != '\x1b') return false;
    for (size_t i = 1; i < length; ++i)
        if (s[i] < 0x20 || s[i] > 0x7e) return false;
    return true;
}

// terminfo's answers: absent, or not of that kind, reads as none.
const char* stringCap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

bool flagCap(const char* name) {
    return tigetflag(const_cast<char*>(name)) > 0;
}

// The entry for term into caps; false when terminfo has none.
bool readTerminfo(const char* term, TerminalCaps& caps) {
    int error = 0;
    if (setupterm(const_cast<char*>(term), -1, &error) != 0) return false;  // ERR: no such entry
    caps.known = true;
    caps.backColorErase = flagCap("bce");
    const int colorCount = tigetnum(const_cast<char*>("colors"));
    if (flagCap("RGB") || flagCap("Tc"))
        caps.colors = ColorStyle::direct24;
    else if (colorCount >= 256)
        caps.colors = ColorStyle::indexed256;
    const char* acs = stringCap("acsc");
    const char* smacs = stringCap("smacs");
    const char* rmacs = stringCap("rmacs");
    if (acs && smacs && rmacs) {
        caps.acsc = acs;
        caps.enterAcs = smacs;
        caps.exitAcs = rmacs;
        if (const char* enacs = stringCap("enacs")) caps.enableAcs = enacs;
    }
    const char* smcup = stringCap("smcup");
    const char* rmcup = stringCap("rmcup");
    caps.enterScreen = smcup && rmcup ? smcup : "";
    caps.exitScreen = smcup && rmcup ? rmcup : "";
    for (const KeyName& k : KEY_NAMES) {
        const char* s = stringCap(k.capability);
        if (s && usableKeySequence(s)) caps.keys.push_back({s, k.scan});
    }
    del_curterm(cur_term);
    return true;
}

#else

bool readTerminfo(const char*, TerminalCaps&) {
    return false;
}

#endif

}  // namespace

TerminalCaps detectCapabilities(const char* term, const char* colorterm, const char* codeset) {
    TerminalCaps caps;
    const bool named = plainTermName(term);
    if (named) readTerminfo(term, caps);
    if (named && cp437Terminal(term))
        caps.glyphs = GlyphEncoding::cp437;
    else if (!utf8Codeset(codeset))
        caps.glyphs = caps.acsc.empty() ? GlyphEncoding::ascii : GlyphEncoding::dec;
    if (directColorterm(colorterm)) caps.colors = ColorStyle::direct24;
    return caps;
}

std::string localeCodeset() {
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = was ? was : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "")) {
        const char* name = nl_langinfo(CODESET);
        codeset = name ? name : "";
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return codeset;
}

namespace {

// Whether the environment names a locale at all. One that does not (no
// LC_ALL, LC_CTYPE or LANG, as in a session a telnet daemon starts) says
// nothing of the terminal: it is taken to be UTF-8, as before.
bool localeNamed() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace

namespace {

TerminalCaps detectHere() {
    const std::string codeset = localeNamed() ? localeCodeset() : "UTF-8";
    return detectCapabilities(std::getenv("TERM"), std::getenv("COLORTERM"), codeset.c_str());
}

// Reading a terminfo entry takes a buffer of some 32 KB on the stack: it
// happens on a stack of its own that is given back afterwards, so that none of
// many readers keeps those pages for its whole life. (The sanitizers cannot follow a
// switch of stacks; there the detection runs on the reader's own.)
#if defined(__SANITIZE_ADDRESS__)
#define QW_DETECT_IN_PLACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QW_DETECT_IN_PLACE 1
#endif
#endif

#ifndef QW_DETECT_IN_PLACE
constexpr size_t DETECT_STACK_BYTES = 256 * 1024;
TerminalCaps* detected = nullptr;
ucontext_t readerContext, detectContext;

void detectOnItsOwnStack() {
    *detected = detectHere();
}
#endif

}  // namespace

TerminalCaps detectTerminal() {
    TerminalCaps caps;
#ifndef QW_DETECT_IN_PLACE
    void* stack = ::mmap(nullptr, DETECT_STACK_BYTES, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack != MAP_FAILED && ::getcontext(&detectContext) == 0) {
        detectContext.uc_stack.ss_sp = stack;
        detectContext.uc_stack.ss_size = DETECT_STACK_BYTES;
        detectContext.uc_link = &readerContext;
        ::makecontext(&detectContext, detectOnItsOwnStack, 0);
        detected = &caps;
        const bool ran = ::swapcontext(&readerContext, &detectContext) == 0;
        detected = nullptr;
        ::munmap(stack, DETECT_STACK_BYTES);
        if (ran) return caps;
    } else if (stack != MAP_FAILED) {
        ::munmap(stack, DETECT_STACK_BYTES);
    }
#endif
    caps = detectHere();
    return caps;
}
