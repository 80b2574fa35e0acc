// Drop files as boards write them, and files that cannot be one, refused with
// the line at fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/drop_file.h"
#include "tests/support/scratch_files.h"

namespace {

// Builds drop file texts line by line, parses them and checks either the values found or the line
// number and words of the refusal. door32 and doorSys return the lines of a good file with a few
// parameters a test can spoil, and lines joins them with the chosen line end. Most tests stay in
// memory through parse; the last one goes through readDropFile, which takes a path and names it in
// its message. Error lines count from 1, and 0 means the file as a whole.
std::string lines(const std::vector<std::string>& ls, const char* end = "\r\n") {
    std::string s;
    for (const std::string& l : ls) s += l + end;
    return s;
}

std::vector<std::string> door32(const std::string& comm = "2", const std::string& handle = "5",
                                const std::string& minutes = "45", const std::string& emulation = "1") {
    return {comm,  handle, "38400", "Mystic 1.12 A48", "1", "Ada Tinker",
            "ada", "20",   minutes, emulation,         "1"};
}

std::vector<std::string> doorSys(size_t count, const std::string& seconds = "2700",
                                 const std::string& minutes = "45", const std::string& graphics = "GR") {
    std::vector<std::string> l(count, "0");
    l[0] = "COM0:";
    l[1] = "38400";
    l[9] = "Ada Tinker";
    l[17] = seconds;
    l[18] = minutes;
    l[19] = graphics;
    l[20] = "25";
    return l;
}

Parsed<DropFile> parse(const std::string& text) {
    return parseDropFile(text);
}

TEST(DropFile, Door32SysGivesTheConnectionTimeAndEmulation) {
    for (const char* end : {"\r\n", "\n"}) {
        const auto r = parse(lines(door32(), end) + "\r\n");  // a trailing blank line is fine
        ASSERT_TRUE(r) << r.error().why;
        EXPECT_EQ(r->kind, DropFile::Kind::door32);
        EXPECT_TRUE(r->telnet);
        EXPECT_EQ(r->handle, 5);
        // The file gives minutes and the result holds seconds.
        EXPECT_EQ(r->secondsLeft, 45 * 60);
        EXPECT_TRUE(r->ansi);
        EXPECT_EQ(r->userName, "Ada Tinker");
    }
    EXPECT_FALSE(parse(lines(door32("0", "0", "10", "0")))->ansi);
    EXPECT_FALSE(parse(lines(door32("0", "0", "10", "0")))->telnet);
    EXPECT_TRUE(parse(lines(door32("1", "0", "10", "2")))->ansi);  // Avatar shows ANSI too
    EXPECT_TRUE(parse(lines(door32(" 2 ", "5 ", " 45", "1"))));    // spaces around values
}

TEST(DropFile, DoorSysInBothLengthsPrefersTheSeconds) {
    for (size_t count : {31u, 52u}) {
        // 90 seconds and 2 minutes disagree on purpose: a result of 90 and not 120 shows which
        // line was used.
        const auto r = parse(lines(doorSys(count, "90", "2")));
        ASSERT_TRUE(r) << r.error().why;
        EXPECT_EQ(r->kind, DropFile::Kind::doorSys);
        EXPECT_FALSE(r->telnet);
        EXPECT_EQ(r->secondsLeft, 90);
        EXPECT_TRUE(r->ansi);
        EXPECT_EQ(r->userName, "Ada Tinker");
    }
    EXPECT_EQ(parse(lines(doorSys(31, "soon", "3")))->secondsLeft, 180);  // minutes when seconds are bad
    EXPECT_FALSE(parse(lines(doorSys(31, "60", "1", "NG")))->ansi);
    EXPECT_TRUE(parse(lines(doorSys(31, "60", "1", "gr")))->ansi);
    std::vector<std::string> com3 = doorSys(31);
    // The port is accepted without its colon too.
    com3[0] = "COM3";
    EXPECT_TRUE(parse(lines(com3)));
}

// A board that writes a time left of -1 means the caller has none: the
// time is up at once, never "no limit".
TEST(DropFile, ANegativeTimeLeftIsNone) {
    // The last case has a word for the seconds, so the negative minutes are what the parser falls
    // back on.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"DOOR32.SYS minutes", lines(door32("2", "5", "-1"))},
        {"DOOR.SYS seconds and minutes", lines(doorSys(31, "-1", "-1"))},
        {"DOOR.SYS minutes", lines(doorSys(52, "soon", "-1"))},
    };
    for (const auto& c : cases) {
        const auto r = parse(c.text);
        ASSERT_TRUE(r) << c.name << ": " << r.error().why;
        EXPECT_EQ(r->secondsLeft, 0) << c.name;
    }
}

TEST(DropFile, WhatCannotBeADropFileIsRefusedAtItsLine) {
    std::vector<std::string> tenLines = door32();
    tenLines.pop_back();
    std::vector<std::string> badName = door32();
    // The ESC here begins a clear screen sequence, which a terminal would obey if the name were
    // shown.
    badName[5] = "Ada\x1b[2JTinker";
    // The first line settles which format the rest is held to: "3" counts as a DOOR32.SYS with a
    // bad comm type, "COM0:" as a DOOR.SYS and "hello" as neither. The zero byte case gives its
    // length of 6, since without it the string would end at that byte.
    const struct {
        std::string text;
        size_t line;
        std::string why;
    } cases[] = {
        {"", 0, "empty"},
        {"hello\r\nworld\r\n", 1, "neither a DOOR32.SYS comm type nor a DOOR.SYS port"},
        {lines(tenLines), 0, "DOOR32.SYS has 11 lines, this has 10"},
        {lines(door32("3")), 1, "the comm type is not 0, 1 or 2"},
        {lines(door32("2", "five")), 2, "the comm handle is not a number"},
        {lines(door32("2", "5", "lots")), 9, "the time left is not a number of minutes"},
        {lines(door32("2", "5", "99999999999")), 9, "the time left is not a number of minutes"},
        {lines(door32("2", "5", "45", "7")), 10, "the emulation is not 0 to 4"},
        {lines(badName), 6, "the user's name holds control bytes"},
        {lines(doorSys(40)), 0, "DOOR.SYS has 31 or 52 lines, this has 40"},
        {lines(doorSys(31, "60", "x")), 19, "the minutes left are not a number"},
        {lines(doorSys(31, "60", "1", "RIP")), 20, "the graphics mode is not GR, NG or 7E"},
        {std::string("2\n5\n\0\n", 6), 3, "a zero byte"},
        {std::string(DROP_FILE_MAX + 1, '\n'), 0, "too large for a drop file"},
    };
    for (const auto& c : cases) {
        const auto r = parse(c.text);
        EXPECT_FALSE(r) << c.why;
        EXPECT_EQ(r.error().at, c.line) << c.why;
        EXPECT_EQ(r.error().why, c.why);
    }
}

TEST(DropFile, ReadingNamesTheFileAndTheLine) {
    ScratchDir dir;
    const std::string path = dir.write("door32.sys", lines(door32("2", "5", "ages")));
    DropFile drop;
    std::string error;
    EXPECT_FALSE(readDropFile(path, drop, error));
    // The line number stands between the path and the reason. A file that cannot be opened has no
    // line, so there the system's error text follows the path directly.
    EXPECT_EQ(error, path + ": line 9: the time left is not a number of minutes");
    EXPECT_FALSE(readDropFile(path + ".missing", drop, error));
    EXPECT_EQ(error, path + ".missing: No such file or directory");
    // The same path now holds a good file, so the first refusal came from the contents alone.
    writeFile(path, lines(door32()));
    EXPECT_TRUE(readDropFile(path, drop, error)) << error;
}

}  // namespace
