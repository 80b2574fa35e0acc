// The real program inside real terminal emulators, GNU screen and tmux, whose
// screens an independent emulator (libvterm) then shows as a person would see
// them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "console/screen_model.h"
#include "issue/catalogue.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_files.h"

namespace {

using std::string;

Frame frameOf(const char* screen) {
    ScreenModel model;
    model.feed(screen, std::strlen(screen));
    model.feed("\n", 1);
    return model.frame();
}

// GNU screen without defbce: an erase shows the terminal's own background,
// which on PageOne was a white sky and striped boxes.
TEST(RealTerminals, GnuScreenWithoutBackColourEraseShowsEveryColour) {
    ScratchDir dir;
    ::chmod(dir.path().c_str(), 0700);
    writeFile(dir.file("screenrc"), "startup_message off\ndefbce off\n");
    PtyHarness h;
    h.setEnv("SCREENDIR", dir.path());
    h.start("/usr/bin/screen", {"-c", dir.file("screenrc"), "-S", "qw", QW_QUILLWIRE, "/0"});
    const Frame want = frameOf(pageOneScreen);
    const bool shown =
        h.waitForScreen([&](const VtScreen& vt) { return frameMismatches(vt, want, false).empty(); }, 10000);
    EXPECT_TRUE(shown) << frameMismatches(h.screen(), want, false, 20);
    h.sendKeys("I");
    ASSERT_TRUE(h.waitForExit());
}

}  // namespace
