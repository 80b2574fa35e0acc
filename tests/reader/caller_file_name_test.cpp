// The name an article reaches a caller under, and the plain names a board's
// save directory takes: nothing a stranger types can steer a path.
#include <gtest/gtest.h>

#include <string>

#include "reader/caller_file_name.h"

namespace {

std::string callerName(const std::string& typed, size_t room = 256) {
    char out[256];
    callerFileName(typed.c_str(), out, room);
    return out;
}

TEST(CallerFileName, OnlyTheLastPartWithoutLeadingDotsOrControls) {
    const struct {
        std::string typed, sent;
    } cases[] = {
        {"../../etc/passwd", "passwd"},
        {"/etc/shadow", "shadow"},
        {"notes.txt", "notes.txt"},
        {".profile", "profile"},
        {"...hidden", "hidden"},
        {"a\x01"
         "b\x1b[2Jc\x7f",
         "ab[2Jc"},
        {"\xc2\x85x\xc2\x9b"
         "1m",
         "x1m"},                                 // C1 controls as UTF-8
        {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},  // other characters stay
        {"dir/", CALLER_FILE_FALLBACK},
        {"..", CALLER_FILE_FALLBACK},
        {"\x01\x02", CALLER_FILE_FALLBACK},
    };
    for (const auto& c : cases) EXPECT_EQ(callerName(c.typed), c.sent) << c.typed;
    // Cut to the room, never in the middle of a character.
    EXPECT_EQ(callerName("ab\xc3\xa9", 4), "ab");
    EXPECT_EQ(callerName("abcdef", 4), "abc");
}

TEST(CallerFileName, APlainNameHasNoSlashNoLeadingDotAndNoControls) {
    for (const char* ok : {"notes.txt", "a.b.c", "caf\xc3\xa9"}) EXPECT_TRUE(isPlainFileName(ok)) << ok;
    for (const char* bad : {"", ".", "..", ".hidden", "../x", "a/b", "/abs", "a\nb", "a\x7f", "\xc2\x85",
                            "bad\xe2\x98\xbaname",  // Ctrl-A typed: the PC's glyph of 0x01
                            "\xe2\x97\x99", "\xe2\x8c\x82", "x\xc3"})
        EXPECT_FALSE(isPlainFileName(bad)) << bad;
}

}  // namespace
