// The CSI tokenizer frames sequences as the console reads them.
#include <gtest/gtest.h>

#include <string>

#include "screen/csi_tokenizer.h"

namespace {

// Pushes the bytes and writes what came out: text bytes as themselves, a
// sequence as <final:count:values>, a foreign one as <?final>, a dropped ESC
// pair as {drop}, a break-off as {broken}.
std::string trace(const std::string& bytes) {
    CsiTokenizer t;
    std::string out;
    for (char ch : bytes) {
        const auto byte = static_cast<uint8_t>(ch);
        CsiTokenizer::Step step = t.push(byte);
        if (step == CsiTokenizer::Step::brokenOff) {
            out += "{broken}";
            step = t.push(byte);
        }
        if (step == CsiTokenizer::Step::text) out += ch;
        if (step == CsiTokenizer::Step::dropped) out += "{drop}";
        if (step != CsiTokenizer::Step::sequence) continue;
        const CsiSequence& s = t.sequence();
        out += s.foreign ? "<?" : "<";
        out += static_cast<char>(s.final);
        if (s.foreign) {
            out += '>';
            continue;
        }
        out += ":" + std::to_string(s.count);
        for (int k = 0; k < s.count && k < CSI_MAX_PARAMS; ++k)
            out += s.given[k] ? ":" + std::to_string(s.values[k]) : ":-";
        out += '>';
    }
    if (t.inSequence()) out += "{pending}";
    return out;
}

TEST(CsiTokenizer, FramesSequencesAsTheConsoleReadsThem) {
    struct Case {
        std::string bytes, frames;
    } cases[] = {
        {"a\x1b[2Jb", "a<J:1:2>b"},
        {"\x1b[H\x1b[;5H\x1b[0;m", "<H:0><H:2:-:5><m:2:0:->"},
        {"\x1b[99999999999A", "<A:1:9999>"},  // numbers stop at the bound
        {"\x1b[?25h\x1b[1 q\x1b[1:2m", "<?h><?q><?m>"},
        {"\x1b(Bx\x1b\x1b[A", "{drop}Bx{drop}[A"},  // ESC ESC: both dropped
        {"\x1b[1\nx\x1b[2\x1b[C", "{broken}\nx{broken}<C:0>"},
        {"\x1b[1;2", "{pending}"},
    };
    for (const Case& c : cases) EXPECT_EQ(trace(c.bytes), c.frames) << c.bytes;
}

TEST(CsiTokenizer, KeepsSixteenParametersAndCountsNoFurtherThanOnePast) {
    std::string many = "\x1b[";
    for (int k = 1; k <= 20; ++k) many += std::to_string(k) + ";";
    many += "m";
    CsiTokenizer t;
    CsiTokenizer::Step step = CsiTokenizer::Step::more;
    for (char ch : many) step = t.push(static_cast<uint8_t>(ch));
    ASSERT_EQ(step, CsiTokenizer::Step::sequence);
    EXPECT_EQ(t.sequence().count, CSI_MAX_PARAMS + 1);
    EXPECT_EQ(t.sequence().values[CSI_MAX_PARAMS - 1], 16);
}

}  // namespace
