// The command line: /0 first, our own options with their values, an unknown
// --option refused, everything else ignored, and a bad option refused with a
// message naming it.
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
    const Parsed p = parse({"/0", "whatever", "-x", "-", "/0", "--door", "extra"});
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.settings.bare);
    EXPECT_TRUE(p.settings.door);  // an option of ours after ignored arguments still counts
    EXPECT_TRUE(parse({"/0", "extra"}).settings.bare);
}

// A mistyped option is never dropped: anything beginning with two dashes
// that is none of ours is refused by name, with the usage; --help asks for it.
TEST(Options, AnUnknownDoubleDashOptionIsRefusedWithTheUsage) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--sav-dir", "/srv/board"},
                                                 {"/0", "--save-dir", "x", "--Door"},
                                                 {"x", "--"},
                                                 {"--save-dir=x"}}) {
        const Parsed p = parse(args);
        EXPECT_FALSE(p.ok);
        const std::string& bad = args[args.size() == 2 && args[0] == "--sav-dir" ? 0 : args.size() - 1];
        EXPECT_EQ(p.error.rfind("unknown option " + bad + "\n", 0), 0u) << p.error;
        EXPECT_NE(p.error.find("usage: quillwire [/0]"), std::string::npos) << p.error;
        EXPECT_NE(p.error.find("  --save-dir DIR\n"), std::string::npos) << p.error;
    }
    EXPECT_TRUE(parse({"--help"}).settings.help);
    EXPECT_TRUE(parse({"/0", "--help"}).ok);
    EXPECT_FALSE(parse({"/0"}).settings.help);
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
    };
    for (const auto& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
}

}  // namespace
