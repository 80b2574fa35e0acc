// The compiled terminfo entries as the program reads them, held against what
// ncurses' own tput answers for the same entries, and against broken files.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/terminfo.h"
#include "tests/support/scratch_files.h"

namespace {

// The status stays -1 when no pipe could be made or tput did not exit by itself, so a caller
// testing for 0 never takes that for an answer.
struct Answer {
    std::string out;
    int status = -1;
};

// tput -T term capability: what it writes and its exit status.
Answer tput(const std::string& term, const std::string& capability) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        // A capability or terminal that tput does not know is an expected answer here, so its
        // complaints are kept out of the test's output.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execlp("tput", "tput", "-T", term.c_str(), capability.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    Answer a;
    char buffer[512];
    // Reads to the end of the file, which comes only because the parent has closed its own copy of
    // the write end. Reading before waitpid matters too: a child blocked on a full pipe would
    // never exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) a.out.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    a.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return a;
}

// Ties the name tput is asked for to the enumerator our reader is asked for; a wrong pair would
// compare two different capabilities.
struct StringCap {
    const char* name;
    TerminfoString cap;
};
using enum TerminfoString;
constexpr StringCap STRINGS[] = {
    {"smacs", smacs}, {"rmacs", rmacs}, {"acsc", acsc},   {"enacs", enacs}, {"smcup", smcup}, {"rmcup", rmcup},
    {"kf1", kf1},     {"kf2", kf2},     {"kf3", kf3},     {"kf4", kf4},     {"kf5", kf5},     {"kf6", kf6},
    {"kf7", kf7},     {"kf8", kf8},     {"kf9", kf9},     {"kf10", kf10},   {"kf11", kf11},   {"kf12", kf12},
    {"khome", khome}, {"kend", kend},   {"kpp", kpp},     {"knp", knp},     {"kcuu1", kcuu1}, {"kcud1", kcud1},
    {"kcub1", kcub1}, {"kcuf1", kcuf1}, {"kich1", kich1}, {"kdch1", kdch1},
};

// Terminals of every family, where their entries are installed.
constexpr const char* TERMINALS[] = {
    "xterm",        "xterm-256color", "xterm-direct",   "xterm-kitty",   "xterm-r6",    "screen",
    "screen-bce",   "screen-256color", "tmux",          "tmux-256color", "linux",       "rxvt-unicode",
    "rxvt-unicode-256color", "vte-256color", "putty-256color", "konsole-256color", "alacritty", "foot",
    "st-256color",  "ansi",           "pcansi",         "vt100",         "vt220",       "dumb",
    "cygwin",       "Eterm",          "mlterm",         "sun",           "cons25",      "ms-terminal",
};

TEST(Terminfo, EveryCapabilityAsNcursesReadsIt) {
    int compared = 0;
    for (const char* term : TERMINALS) {
        const std::optional<TerminfoEntry> entry = findTerminfo(term);
        // tput decides whether an entry is installed. Where it finds none, our lookup must find
        // none either, and the terminal is not counted as compared.
        if (tput(term, "longname").status != 0) {  // not installed here
            EXPECT_FALSE(entry) << term;
            continue;
        }
        SCOPED_TRACE(term);
        ASSERT_TRUE(entry);
        ++compared;
        // tput prints nothing for a flag and answers by exit status, 0 for set.
        EXPECT_EQ(entry->flag(TerminfoFlag::bce), tput(term, "bce").status == 0);
        const Answer colors = tput(term, "colors");
        // tput ends a number with a newline, so 256 is compared as "256\n". For an absent number
        // it prints -1, which number() must therefore return as well.
        EXPECT_EQ(std::to_string(entry->number(TerminfoNumber::colors)) + "\n", colors.out);
        for (const char* flag : {"RGB", "Tc", "AX", "XT"})
            EXPECT_EQ(entry->extendedFlag(flag), tput(term, flag).status == 0) << flag;
        for (const StringCap& s : STRINGS) {
            const char* mine = entry->stringCapability(s.cap);
            const Answer theirs = tput(term, s.name);
            // An absent string is a null pointer on our side and a failing status on tput's; both
            // must agree before the contents are compared.
            EXPECT_EQ(mine != nullptr, theirs.status == 0) << s.name;
            if (mine) {
                // A terminfo string may carry delays such as $<5>, which tput acts on instead of
                // writing, so they are taken out of ours first.
                EXPECT_EQ(withoutPadding(mine), theirs.out) << s.name;
            }
        }
    }
    // Terminals not installed are skipped, so a machine without entries would pass having compared
    // nothing. In CI at least 20 of the 30 must be there.
    if (std::getenv("CI")) {
        EXPECT_GE(compared, 20) << "the terminfo entries of ncurses-term are missing";
    }
}

// A small entry of our own, compiled by tic into a scratch database.
constexpr const char* OWN_SOURCE =
    "qw-test|a terminal for the tests,\n"
    "\tbce, colors#256, RGB, smcup=\\E[?1049h, rmcup=\\E[?1049l,\n"
    "\tkf1=\\EOP, rep=%p1%c\\E[%p2%{1}%-%db, Ms=\\E]52;%p1%s;%p2%s\\007,\n";

// Compiles the entry on construction. An empty entryPath means tic failed, so each test asserts on
// it before going on.
struct OwnDatabase {
    ScratchDir dir;
    std::string entryPath;
    OwnDatabase() {
        writeFile(dir.file("qw-test.src"), OWN_SOURCE);
        // With -x tic keeps names outside the standard set, here RGB and Ms. It files the entry
        // under the first letter of its name, hence q/qw-test.
        const std::string command = "tic -x -o " + dir.path() + " " + dir.file("qw-test.src") + " 2>/dev/null";
        if (std::system(command.c_str()) == 0) entryPath = dir.file("q/qw-test");
    }
    // The entry goes before its directory, since rmdir removes only an empty one. This body runs
    // before the destructor of dir, so the paths still hold.
    ~OwnDatabase() {
        ::unlink(entryPath.c_str());
        ::rmdir(dir.file("q").c_str());
    }
};

TEST(Terminfo, FoundWhereTheEnvironmentPoints) {
    OwnDatabase db;
    ASSERT_FALSE(db.entryPath.empty()) << "tic could not compile the test entry";
    const char* home = std::getenv("HOME");
    // Copied because the setenv calls below may invalidate the pointer getenv returned.
    const std::string savedHome = home ? home : "";
    ::unsetenv("TERMINFO");
    // Not found with neither variable pointing at it, so the finds below are owed to the
    // variables.
    EXPECT_FALSE(findTerminfo("qw-test"));
    // Neither an empty item, leading or trailing, nor a directory that does not exist may end the
    // search.
    for (const std::string& dirs : {":" + db.dir.path(), "/nowhere:" + db.dir.path() + ":"}) {
        ::setenv("TERMINFO_DIRS", dirs.c_str(), 1);
        EXPECT_TRUE(findTerminfo("qw-test")) << dirs;
    }
    ::unsetenv("TERMINFO_DIRS");
    ::setenv("TERMINFO", db.dir.path().c_str(), 1);
    const std::optional<TerminfoEntry> e = findTerminfo("qw-test");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->flag(TerminfoFlag::bce));
    EXPECT_EQ(e->number(TerminfoNumber::colors), 256);
    EXPECT_TRUE(e->extendedFlag("RGB"));
    EXPECT_FALSE(e->extendedFlag("Tc"));
    EXPECT_STREQ(e->stringCapability(smcup), "\x1b[?1049h");
    // Parameters come back unexpanded; only the source's \E has become the escape byte.
    EXPECT_STREQ(e->stringCapability(rep), "%p1%c\x1b[%p2%{1}%-%db");
    EXPECT_EQ(e->stringCapability(acsc), nullptr);
    // No name reaches a path outside the database.
    for (const char* name : {"", ".", "..", "q/qw-test", "../q/qw-test"}) EXPECT_FALSE(findTerminfo(name)) << name;
    ::unsetenv("TERMINFO");
    ::setenv("HOME", db.dir.path().c_str(), 1);  // ~/.terminfo is not there
    EXPECT_FALSE(findTerminfo("qw-test"));
    ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(Terminfo, BrokenFilesAreRefusedWhole) {
    OwnDatabase db;
    ASSERT_FALSE(db.entryPath.empty()) << "tic could not compile the test entry";
    const std::string good = readFile(db.entryPath);
    ASSERT_TRUE(TerminfoEntry::parse(good));
    // Every truncation either parses into bounds or is refused; none reads past
    // the end (the sanitizer build runs this too).
    for (size_t n = 0; n < good.size(); ++n) {
        const auto e = TerminfoEntry::parse(good.substr(0, n));
        if (!e) continue;
        // Asks for indexes whatever number of strings the truncated entry holds. The results are
        // dropped, since staying in bounds is all that is checked.
        for (int i = 0; i < 420; ++i) (void)e->stringCapability(static_cast<TerminfoString>(i));
        (void)e->extendedFlag("RGB");
    }
    // Overwrites bytes in place and keeps the length, so the rest of the file stays where the
    // header says it is.
    auto patched = [&](size_t at, std::string bytes) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // The header's numbers are 16 bits, low byte first: 0x34 0x05 is 0x0534, or 1332. The casts
    // keep a byte above 0x7f from being extended as negative where char is signed.
    const size_t tableSize = static_cast<uint8_t>(good[10]) | static_cast<uint8_t>(good[11]) << 8;
    // Each is refused at its byte (from 1; 0 for the file as a whole). The
    // string table's place is past the header, names and counts: after byte 12.
    const struct {
        std::string bytes;
        // SIZE_MAX marks a place that depends on the compiled entry, so the loop checks only that
        // it lies past byte 12.
        size_t at;
        const char* why;
    } broken[] = {
        {patched(0, "\x1a\x03"), 1, "not a compiled terminfo entry"},
        {patched(4, "\xff\xff"), 5, "a count is negative"},
        {patched(10, std::string{char((tableSize + 4096) & 0xff), char((tableSize + 4096) >> 8)}), SIZE_MAX,
         "a part runs past the end of the file"},
        {good.substr(0, 11), 0, "shorter than a terminfo header"},
        {good + std::string(TERMINFO_ENTRY_MAX, '\0'), 0, "larger than a terminfo entry may be"},
    };
    for (const auto& b : broken) {
        const auto e = TerminfoEntry::parse(b.bytes);
        ASSERT_FALSE(e) << b.why;
        EXPECT_EQ(e.error().why, b.why);
        if (b.at == SIZE_MAX)
            EXPECT_GT(e.error().at, 12u) << b.why;
        else
            EXPECT_EQ(e.error().at, b.at) << b.why;
    }
}

}  // namespace
