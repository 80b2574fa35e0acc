// An ANSI art file, untrusted, as the issue compiler reads it.
//
// Input: the file's bytes.
//
// What must hold: no crash and no sanitizer report; every fault is named by
// its byte, row and column; and a file the compiler takes whose cursor ends on
// row 24 or above goes out again as a .ans that the compiler takes too and
// that leaves the console in the same state: the same cells, cursor and colours.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "screen/screen_model.h"
#include "tests/support/screen_frame.h"
#include "tools/ans_export.h"
#include "tools/ans_import.h"
#include "tools/content_source.h"

namespace {

[[noreturn]] void finding(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz_ans: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MAX_ART_FILE) return 0;
    std::string_view file(reinterpret_cast<const char*>(data), size);
    Problems problems;
    SourcePage page = artPage("fuzz.ans", file, problems);
    if (problems.empty()) checkScreen(page, nullptr, problems);
    for (const std::string& m : problems.messages)
        if (m.rfind("fuzz.ans: byte ", 0) != 0 && m.rfind("fuzz.ans: and more", 0) != 0)
            finding("a fault not named by its place", m);
    if (!problems.empty()) return 0;

    ScreenModel was = modelOf(page.bytes);
    if (was.frame().cursorRow > SCREEN_ROWS - 2) return 0;
    std::string out, error;
    if (!exportScreen(page, out, error)) finding("a Screen the compiler takes can't be exported", error);
    Problems again;
    SourcePage back = artPage("fuzz.ans", out, again);
    if (again.empty()) checkScreen(back, nullptr, again);
    if (!again.empty()) finding("the export is refused", again.messages.front());
    ScreenModel is = modelOf(back.bytes);
    if (!(is.frame() == was.frame()) || is.streamAttr() != was.streamAttr())
        finding("the export leaves another screen");
    return 0;
}
