// The options as a table: a new one is a row with its handler.
#include "shell/options.h"

#include <cstring>

namespace {

// A handler applies the option's value (nullptr for an option without one);
// false with a reason when the value will not do.
using Apply = bool (*)(Settings&, const char* value, std::string& why);

struct Option {
    const char* name;
    const char* valueName;  // nullptr: the option takes no value
    Apply apply;
};

// MINUTES: digits with an optional fraction ("10", "0.5"), at most a day.
bool readMinutes(const char* text, long& ms) {
    long whole = 0, fraction = 0, scale = 1;
    const char* p = text;
    if (*p < '0' || *p > '9') return false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        whole = whole * 10 + (*p - '0');
        if (whole > IDLE_MAX_MINUTES) return false;
    }
    if (*p == '.') {
        ++p;
        if (*p < '0' || *p > '9') return false;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (scale < 100000) {  // finer than a millisecond means nothing here
                fraction = fraction * 10 + (*p - '0');
                scale *= 10;
            }
        }
    }
    if (*p != '\0') return false;
    ms = whole * 60000 + fraction * 60000 / scale;
    return ms <= IDLE_MAX_MINUTES * 60000;
}

// MS or SECONDS: a whole number from lo to hi.
bool readWholeNumber(const char* text, long lo, long hi, int& ms) {
    long n = 0;
    const char* p = text;
    if (*p < '0' || *p > '9') return false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > hi) return false;
    }
    if (*p != '\0' || n < lo) return false;
    ms = static_cast<int>(n);
    return true;
}

bool setDoor(Settings& s, const char*, std::string&) {
    s.door = true;
    return true;
}

bool setCaller(Settings& s, const char*, std::string&) {
    s.caller = true;
    return true;
}

bool setTelnet(Settings& s, const char*, std::string&) {
    s.door = true;  // a raw socket is a caller's connection
    s.telnet = true;
    return true;
}

bool setZmodem(Settings& s, const char*, std::string&) {
    s.zmodem = true;
    return true;
}

bool setWeb(Settings& s, const char*, std::string&) {
    s.web = true;
    return true;
}

bool setTerminalPalette(Settings& s, const char*, std::string&) {
    s.terminalPalette = true;
    return true;
}

bool setDropFile(Settings& s, const char* value, std::string& why) {
    if (*value == '\0') {
        why = "an empty path";
        return false;
    }
    s.dropFile = value;
    s.door = true;  // a drop file is written for a door
    return true;
}

bool setSaveDir(Settings& s, const char* value, std::string& why) {
    if (*value == '\0') {
        why = "an empty path";
        return false;
    }
    s.saveDir = value;
    return true;
}

bool setIdle(Settings& s, const char* value, std::string& why) {
    if (!readMinutes(value, s.idleMs)) {
        why = "not a number of minutes from 0 to " + std::to_string(IDLE_MAX_MINUTES);
        return false;
    }
    return true;
}

bool setEscWait(Settings& s, const char* value, std::string& why) {
    if (!readWholeNumber(value, ESC_WAIT_MIN_MS, ESC_WAIT_MAX_MS, s.escWaitMs)) {
        why = "not a number of milliseconds from " + std::to_string(ESC_WAIT_MIN_MS) + " to " +
              std::to_string(ESC_WAIT_MAX_MS);
        return false;
    }
    return true;
}

bool setStall(Settings& s, const char* value, std::string& why) {
    int seconds = 0;
    if (!readWholeNumber(value, STALL_MIN_SECONDS, STALL_MAX_SECONDS, seconds)) {
        why = "not a number of seconds from " + std::to_string(STALL_MIN_SECONDS) + " to " +
              std::to_string(STALL_MAX_SECONDS);
        return false;
    }
    s.stallMs = seconds * 1000L;
    return true;
}

bool setHelp(Settings& s, const char*, std::string&) {
    s.help = true;
    return true;
}

constexpr Option OPTIONS[] = {
    {"--door", nullptr, setDoor},         // a caller's connection on stdin and stdout
    {"--dropfile", "PATH", setDropFile},  // the board's DOOR32.SYS or DOOR.SYS
    {"--save-dir", "DIR", setSaveDir},    // F2 keeps articles in a board's directory
    {"--idle", "MINUTES", setIdle},       // a door's idle limit
    {"--esc-wait", "MS", setEscWait},     // how long a caller's ESC waits for the rest of a key
    {"--stall", "SECONDS", setStall},     // how long a caller's line may take nothing
    {"--caller", nullptr, setCaller},     // a caller on this terminal, through telnetd or sshd
    {"--telnet", nullptr, setTelnet},     // the connection is a raw telnet socket
    {"--zmodem", nullptr, setZmodem},     // F2 sends articles by ZMODEM on a terminal too
    {"--web", nullptr, setWeb},           // a browser's terminal on stdin and stdout
    {"--terminal-palette", nullptr, setTerminalPalette},  // the terminal's own colours, not the PC's
    {"--help", nullptr, setHelp},                         // the usage
};

const Option* findOption(const char* arg) {
    for (const Option& o : OPTIONS)
        if (std::strcmp(arg, o.name) == 0) return &o;
    return nullptr;
}

}  // namespace

Parsed<Settings> parseCommandLine(int argc, const char* const* argv) {
    Settings settings;
    int i = 1;
    if (argc >= 2 && argv[1] && std::strcmp(argv[1], "/0") == 0) {
        settings.bare = true;
        i = 2;
    }
    for (; i < argc && argv[i]; ++i) {
        const Option* o = findOption(argv[i]);
        if (!o && std::strncmp(argv[i], "--", 2) == 0) {
            return ParseError{static_cast<size_t>(i), std::string("unknown option ") + argv[i] + "\n" + usageText()};
        }
        if (!o) continue;  // not ours: ignored, as always
        const char* value = nullptr;
        if (o->valueName) {
            if (i + 1 >= argc || !argv[i + 1])
                return ParseError{static_cast<size_t>(i),
                                  std::string(o->name) + " needs a value: " + o->name + " " + o->valueName};
            value = argv[++i];
        }
        std::string why;
        if (!o->apply(settings, value, why))
            return ParseError{static_cast<size_t>(i), std::string(o->name) + " " + value + ": " + why};
    }
    return settings;
}

std::string usageText() {
    std::string text = "usage: quillwire [/0] [option]...\n";
    for (const Option& o : OPTIONS) {
        text += std::string("  ") + o.name;
        if (o.valueName) text += std::string(" ") + o.valueName;
        text += "\n";
    }
    return text + "See quillwire(1).";
}

namespace {

// Where an option given applies, and what to say where it does not.
struct Applies {
    const char* option;
    bool given;
    bool applies;
    const char* where;
};

}  // namespace

bool optionsApply(const Settings& s, bool sshSession, std::string& error) {
    const bool elsewhere = s.servesCaller() || (sshSession && !s.web);
    const Applies rules[] = {
        {"--web", s.web, !s.door && !s.caller, "a browser's reader is no door or --caller"},
        {"--caller", s.caller, !s.door, "a door's reader serves a caller already"},
        {"--idle", s.idleMs >= 0, s.servesCaller(),
         "only a caller's reader (--door, --caller) has an idle limit"},
        {"--esc-wait", s.escWaitMs >= 0, elsewhere,
         "only keys from elsewhere (--door, --caller, an SSH session) wait for the network"},
        {"--stall", s.stallMs >= 0, elsewhere,
         "only a line elsewhere (--door, --caller, an SSH session) has a stall limit"},
        {"--zmodem", s.zmodem, !s.web, "a browser's reader sends an article as a download"},
        {"--terminal-palette", s.terminalPalette, !s.web, "a browser's page sets its own colours"},
    };
    for (const Applies& r : rules) {
        if (!r.given || r.applies) continue;
        error = std::string(r.option) + " does not apply here: " + r.where;
        return false;
    }
    return true;
}
