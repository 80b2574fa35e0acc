// The command line: /0 first, our own options with their values, an unknown
// --option refused, everything else ignored, and a bad option refused with a
// message naming it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/options.h"

namespace {

Parsed<Settings> parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quillwire");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, OlderCommandLinesBehaveAsBefore) {
    EXPECT_TRUE(parse({"/0"})->bare);
    EXPECT_FALSE(parse({"x", "/0"})->bare);  // only as the first argument
    const auto p = parse({"/0", "whatever", "-x", "-", "/0", "--door", "extra"});
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->bare);
    EXPECT_TRUE(p->door);  // an option of ours after ignored arguments still counts
    EXPECT_TRUE(parse({"/0", "extra"})->bare);
}

// A mistyped option is never dropped: anything beginning with two dashes
// that is none of ours is refused by name, with the usage; --help asks for it.
TEST(Options, AnUnknownDoubleDashOptionIsRefusedWithTheUsage) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--sav-dir", "/srv/board"},
                                                 {"/0", "--save-dir", "x", "--Door"},
                                                 {"x", "--"},
                                                 {"--save-dir=x"}}) {
        const auto p = parse(args);
        ASSERT_FALSE(p);
        const std::string& bad = args[args.size() == 2 && args[0] == "--sav-dir" ? 0 : args.size() - 1];
        EXPECT_EQ(p.error().why.rfind("unknown option " + bad + "\n", 0), 0u) << p.error().why;
        EXPECT_NE(p.error().why.find("usage: quillwire [/0]"), std::string::npos) << p.error().why;
        EXPECT_NE(p.error().why.find("  --save-dir DIR\n"), std::string::npos) << p.error().why;
    }
    EXPECT_TRUE(parse({"--help"})->help);
    EXPECT_TRUE(parse({"/0", "--help"}));
    EXPECT_FALSE(parse({"/0"})->help);
}

TEST(Options, DoorOptionsTakeTheNextArgumentAsTheirValue) {
    const auto p =
        parse({"/0", "--door", "--dropfile", "/tmp/door32.sys", "--save-dir", "/srv/saves", "--idle", "2.5"});
    ASSERT_TRUE(p) << p.error().why;
    EXPECT_TRUE(p->bare);
    EXPECT_TRUE(p->door);
    EXPECT_FALSE(p->telnet);
    EXPECT_EQ(p->dropFile, "/tmp/door32.sys");
    EXPECT_EQ(p->saveDir, "/srv/saves");
    EXPECT_EQ(p->idleMs, 150000);
    // A value that looks like an option is still the value.
    EXPECT_EQ(parse({"--dropfile", "--door"})->dropFile, "--door");
    EXPECT_TRUE(parse({"--dropfile", "door32.sys"})->door);  // a drop file means a door
    EXPECT_FALSE(parse({"--save-dir", "/srv", "--idle", "3"})->door);
    EXPECT_TRUE(parse({"--zmodem"})->zmodem);
    EXPECT_TRUE(parse({"--terminal-palette"})->terminalPalette);
    EXPECT_FALSE(parse({"--zmodem"})->terminalPalette);
    EXPECT_FALSE(parse({"--zmodem"})->door);
    const auto t = parse({"--telnet"});
    EXPECT_TRUE(t->telnet && t->door);
    EXPECT_EQ(parse({"--door"})->idleMs, -1);  // the mode's default
    EXPECT_EQ(parse({"--idle", "0"})->idleMs, 0);
    EXPECT_EQ(parse({"--idle", "1440"})->idleMs, 1440L * 60000);
    EXPECT_EQ(parse({"--idle", "0.01"})->idleMs, 600);
    EXPECT_EQ(parse({"--door"})->escWaitMs, -1);  // the default
    EXPECT_EQ(parse({"--esc-wait", "250"})->escWaitMs, 250);
    EXPECT_EQ(parse({"--esc-wait", "10"})->escWaitMs, 10);
    EXPECT_EQ(parse({"--esc-wait", "5000"})->escWaitMs, 5000);
    EXPECT_EQ(parse({"--door"})->stallMs, -1);  // the default
    EXPECT_EQ(parse({"--stall", "1"})->stallMs, 1000);
    EXPECT_EQ(parse({"--stall", "3600"})->stallMs, 3600000);
    const auto c = parse({"--caller", "--zmodem"});
    EXPECT_TRUE(c->caller && c->servesCaller());
    EXPECT_FALSE(c->door);
    EXPECT_TRUE(parse({"--telnet"})->servesCaller());
    EXPECT_FALSE(parse({"--zmodem"})->servesCaller());
}

TEST(Options, AMissingOrBadValueIsRefusedByName) {
    // The place is the argument at fault: the option without its value, or the value.
    const struct {
        std::vector<std::string> args;
        std::string error;
        size_t at = 2;
    } cases[] = {
        {{"--door", "--dropfile"}, "--dropfile needs a value: --dropfile PATH", 2},
        {{"--save-dir"}, "--save-dir needs a value: --save-dir DIR", 1},
        {{"--idle"}, "--idle needs a value: --idle MINUTES", 1},
        {{"--idle", "ten"}, "--idle ten: not a number of minutes from 0 to 1440"},
        {{"--idle", "-1"}, "--idle -1: not a number of minutes from 0 to 1440"},
        {{"--idle", "1441"}, "--idle 1441: not a number of minutes from 0 to 1440"},
        {{"--idle", "99999999999999999999"},
         "--idle 99999999999999999999: not a number of minutes from 0 to 1440"},
        {{"--idle", "1."}, "--idle 1.: not a number of minutes from 0 to 1440"},
        {{"--idle", "1e3"}, "--idle 1e3: not a number of minutes from 0 to 1440"},
        {{"--dropfile", ""}, "--dropfile : an empty path"},
        {{"--esc-wait"}, "--esc-wait needs a value: --esc-wait MS", 1},
        {{"--esc-wait", "9"}, "--esc-wait 9: not a number of milliseconds from 10 to 5000"},
        {{"--esc-wait", "5001"}, "--esc-wait 5001: not a number of milliseconds from 10 to 5000"},
        {{"--esc-wait", "0.5"}, "--esc-wait 0.5: not a number of milliseconds from 10 to 5000"},
        {{"--esc-wait", "-400"}, "--esc-wait -400: not a number of milliseconds from 10 to 5000"},
        {{"--esc-wait", "99999999999999999999"},
         "--esc-wait 99999999999999999999: not a number of milliseconds from 10 to 5000"},
        {{"--stall", "0"}, "--stall 0: not a number of seconds from 1 to 3600"},
        {{"--stall", "3601"}, "--stall 3601: not a number of seconds from 1 to 3600"},
        {{"--stall", "1.5"}, "--stall 1.5: not a number of seconds from 1 to 3600"},
    };
    for (const auto& c : cases) {
        const auto p = parse(c.args);
        ASSERT_FALSE(p) << c.error;
        EXPECT_EQ(p.error().why, c.error);
        EXPECT_EQ(p.error().at, c.at) << c.error;
    }
}

// Each option where it can apply and where it cannot: a local terminal, an
// SSH session, a caller on a terminal, a door, a browser's reader.
TEST(Options, AnOptionWhereItCannotApplyIsRefusedByName) {
    const struct {
        std::vector<std::string> args;
        bool sshSession;
        const char* refused;  // the option named, or nullptr: accepted
    } cases[] = {
        {{"--zmodem", "--terminal-palette", "--save-dir", "/srv"}, false, nullptr},
        {{"--idle", "5"}, false, "--idle"},
        {{"--idle", "5"}, true, "--idle"},  // someone who logged in has no idle limit
        {{"--caller", "--idle", "5", "--esc-wait", "300", "--stall", "20"}, false, nullptr},
        {{"--door", "--idle", "5", "--esc-wait", "300", "--stall", "20", "--zmodem"}, false, nullptr},
        {{"--telnet", "--terminal-palette"}, false, nullptr},
        {{"--esc-wait", "300"}, false, "--esc-wait"},
        {{"--esc-wait", "300", "--stall", "20"}, true, nullptr},
        {{"--stall", "20"}, false, "--stall"},
        {{"--caller", "--door"}, false, "--caller"},
        {{"--caller", "--dropfile", "door32.sys"}, false, "--caller"},
        {{"--web", "--door"}, false, "--web"},
        {{"--web", "--caller"}, false, "--web"},
        {{"--web", "--idle", "5"}, false, "--idle"},
        {{"--web", "--esc-wait", "300"}, true, "--esc-wait"},
        {{"--web", "--zmodem"}, false, "--zmodem"},
        {{"--web", "--terminal-palette"}, false, "--terminal-palette"},
        {{"--web", "--save-dir", "/srv"}, false, nullptr},
    };
    for (const auto& c : cases) {
        const auto p = parse(c.args);
        ASSERT_TRUE(p) << p.error().why;
        std::string error;
        const bool ok = optionsApply(*p, c.sshSession, error);
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line + (c.sshSession ? "(SSH)" : ""));
        EXPECT_EQ(ok, c.refused == nullptr) << error;
        if (c.refused) {
            EXPECT_EQ(error.rfind(std::string(c.refused) + " does not apply here: ", 0), 0u) << error;
        }
    }
}

}  // namespace
