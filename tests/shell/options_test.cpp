// The command line: /0 first, our own options with their values, everything
// else ignored, and a bad option refused with a message naming it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/options.h"

namespace {

struct Parsed {
    bool ok;
    Settings settings;
    std::string error;
};

Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quillwire");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    Parsed p;
    p.ok = parseCommandLine(static_cast<int>(argv.size()), argv.data(), p.settings, p.error);
    return p;
}

TEST(Options, OlderCommandLinesBehaveAsBefore) {
    EXPECT_TRUE(parse({"/0"}).settings.bare);
    EXPECT_FALSE(parse({"x", "/0"}).settings.bare);  // only as the first argument
    const Parsed p = parse({"/0", "whatever", "-x", "--unknown"});
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.settings.bare);
    EXPECT_FALSE(p.settings.door);
}

TEST(Options, DoorOptionsTakeTheNextArgumentAsTheirValue) {
    const Parsed p =
        parse({"/0", "--door", "--dropfile", "/tmp/door32.sys", "--save-dir", "/srv/saves", "--idle", "2.5"});
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.settings.bare);
    EXPECT_TRUE(p.settings.door);
    EXPECT_FALSE(p.settings.telnet);
    EXPECT_EQ(p.settings.dropFile, "/tmp/door32.sys");
    EXPECT_EQ(p.settings.saveDir, "/srv/saves");
    EXPECT_EQ(p.settings.idleMs, 150000);
    // A value that looks like an option is still the value.
    EXPECT_EQ(parse({"--dropfile", "--door"}).settings.dropFile, "--door");
    EXPECT_TRUE(parse({"--dropfile", "door32.sys"}).settings.door);  // a drop file means a door
    EXPECT_FALSE(parse({"--save-dir", "/srv", "--idle", "3"}).settings.door);
    EXPECT_TRUE(parse({"--zmodem"}).settings.zmodem);
    EXPECT_TRUE(parse({"--terminal-palette"}).settings.terminalPalette);
    EXPECT_FALSE(parse({"--zmodem"}).settings.terminalPalette);
    EXPECT_FALSE(parse({"--zmodem"}).settings.door);
    const Parsed t = parse({"--telnet"});
    EXPECT_TRUE(t.settings.telnet && t.settings.door);
    EXPECT_EQ(parse({"--door"}).settings.idleMs, -1);  // the mode's default
    EXPECT_EQ(parse({"--idle", "0"}).settings.idleMs, 0);
    EXPECT_EQ(parse({"--idle", "1440"}).settings.idleMs, 1440L * 60000);
    EXPECT_EQ(parse({"--idle", "0.01"}).settings.idleMs, 600);
    EXPECT_EQ(parse({"--door"}).settings.escWaitMs, -1);  // the default
    EXPECT_EQ(parse({"--esc-wait", "250"}).settings.escWaitMs, 250);
    EXPECT_EQ(parse({"--esc-wait", "10"}).settings.escWaitMs, 10);
    EXPECT_EQ(parse({"--esc-wait", "5000"}).settings.escWaitMs, 5000);
    EXPECT_EQ(parse({"--door"}).settings.stallMs, -1);  // the default
    EXPECT_EQ(parse({"--stall", "1"}).settings.stallMs, 1000);
    EXPECT_EQ(parse({"--stall", "3600"}).settings.stallMs, 3600000);
    const Parsed c = parse({"--caller", "--zmodem"});
    EXPECT_TRUE(c.settings.caller && c.settings.servesCaller());
    EXPECT_FALSE(c.settings.door);
    EXPECT_TRUE(parse({"--telnet"}).settings.servesCaller());
    EXPECT_FALSE(parse({"--zmodem"}).settings.servesCaller());
}

TEST(Options, AMissingOrBadValueIsRefusedByName) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--door", "--dropfile"}, "--dropfile needs a value: --dropfile PATH"},
        {{"--save-dir"}, "--save-dir needs a value: --save-dir DIR"},
        {{"--idle"}, "--idle needs a value: --idle MINUTES"},
        {{"--idle", "ten"}, "--idle ten: not a number of minutes from 0 to 1440"},
        {{"--idle", "-1"}, "--idle -1: not a number of minutes from 0 to 1440"},
        {{"--idle", "1441"}, "--idle 1441: not a number of minutes from 0 to 1440"},
        {{"--idle", "99999999999999999999"},
         "--idle 99999999999999999999: not a number of minutes from 0 to 1440"},
        {{"--idle", "1."}, "--idle 1.: not a number of minutes from 0 to 1440"},
        {{"--idle", "1e3"}, "--idle 1e3: not a number of minutes from 0 to 1440"},
        {{"--dropfile", ""}, "--dropfile : an empty path"},
        {{"--esc-wait"}, "--esc-wait needs a value: --esc-wait MS"},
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
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << c.error;
        EXPECT_EQ(p.error, c.error);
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
        const Parsed p = parse(c.args);
        ASSERT_TRUE(p.ok) << p.error;
        std::string error;
        const bool ok = optionsApply(p.settings, c.sshSession, error);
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
