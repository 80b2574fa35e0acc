// The whole reader driven by arbitrary key bytes through the memory console.
//
// Input: one byte of mode (bit 0: bare mode, as "/0" gives; bit 1: the console
// paints a terminal instead of writing the stream), then bursts of key bytes
// separated by LF (0x0A); DLE (0x10) takes the next byte literally, so every
// byte can be typed. A burst is typed ahead as one: it arrives when the reader
// blocks for a key.
//
// What must hold for every input: no crash and no sanitizer report; the screen
// model keeps its cursor on the 80x25 screen; the program ends only by running
// out of keys, by the instant-quit key (nothing more written) or after the
// closing sequence (the farewell Screen on screen); and the only files are the
// complete saves of finished save dialogs. Saves go to a directory of this
// process's own, its working directory, and a typed name is kept inside it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "console/memory_console.h"
#include "screen/screen_model.h"
#include "input/keys.h"
#include "issue/catalogue.h"
#include "reader/save_path.h"
#include "shell/page_one.h"
#include "tests/support/saved_article.h"
#include "tests/support/scratch_files.h"

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "fuzz_program: %s\n", what);
    std::abort();
}

std::string workDir;
std::vector<std::string> savedNames;  // names of the finished dialogs of this input

}  // namespace

// The fuzzer's own definition of the program's seam: no typed name leaves the
// working directory. '/' becomes '_', and "." and ".." become underscores too.
void adjustSavePath(char* path) {
    for (char* p = path; *p; ++p)
        if (*p == '/') *p = '_';
    if (std::strcmp(path, ".") == 0 || std::strcmp(path, "..") == 0)
        std::memset(path, '_', std::strlen(path));
    savedNames.push_back(path);
}

namespace {

std::set<std::string> completeSaves;

void collectSaves(const Section& section) {
    for (int i = 0; i < section.itemCount; ++i) {
        const SectionItem& item = section.items[i];
        if (item.kind == ItemKind::article)
            completeSaves.insert(expectedSavedFile(*item.article));
        else if (item.kind == ItemKind::subMenu)
            collectSaves(*item.subMenu);
    }
}

// The screen after the closing sequence: the farewell Screen clears the screen
// and sets its colours first, so what was there before does not show. PageOne
// writes the reset line once more than a menu does.
Frame closingFrame(int resets) {
    ScreenModel model;
    model.feed(farewellScreen, std::strlen(farewellScreen));
    model.feed("\n", 1);
    for (int i = 0; i < resets; ++i) model.feed("\x1b[0;m\n", 6);
    return model.frame();
}
Frame afterQuitFromMenu, afterQuitFromPageOne;

// Checks the working directory against the finished dialogs, then empties it.
void checkAndClearFiles() {
    DIR* dir = ::opendir(".");
    if (!dir) finding("the working directory cannot be read");
    std::vector<std::string> names;
    while (dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(dir);
    for (const std::string& n : names) {
        bool fromDialog = false;
        for (const std::string& s : savedNames) fromDialog |= s == n;
        if (!fromDialog) finding("a file was written that no finished save dialog named");
        if (!completeSaves.count(readFile(n))) finding("a saved file is not a whole article");
    }
    for (const std::string& s : savedNames) {
        struct stat st;
        if (::stat(s.c_str(), &st) != 0) finding("a finished save dialog left no file");
    }
    for (const std::string& n : names) ::unlink(n.c_str());
}

void setUp() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qw-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()) || ::chdir(buffer.data()) != 0)
        finding("no private directory for the saves");
    workDir = buffer.data();
    std::atexit([] {
        if (::chdir(workDir.c_str()) == 0) {
            savedNames.clear();
            if (DIR* dir = ::opendir(".")) {
                while (dirent* e = ::readdir(dir))
                    if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) ::unlink(e->d_name);
                ::closedir(dir);
            }
            if (::chdir("/") == 0) ::rmdir(workDir.c_str());
        }
    });
    for (const Section* s : {&sectionEditors, &sectionViews, &sectionFillers, &sectionReviews, &sectionAds,
                             &sectionHumor, &sectionRoundabout, &sectionWriters})
        collectSaves(*s);
    afterQuitFromMenu = closingFrame(1);
    afterQuitFromPageOne = closingFrame(2);
}

std::vector<std::string> splitBursts(const uint8_t* data, size_t size) {
    std::vector<std::string> bursts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0x10 && i + 1 < size)
            bursts.back() += static_cast<char>(data[++i]);
        else if (data[i] == '\n')
            bursts.emplace_back();
        else
            bursts.back() += static_cast<char>(data[i]);
    }
    return bursts;
}

void checkCursor(const Frame& f) {
    if (f.cursorRow < 0 || f.cursorRow >= SCREEN_ROWS || f.cursorCol < 0 || f.cursorCol >= SCREEN_COLS)
        finding("the cursor left the 80x25 screen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (setUp(), true);
    (void)ready;
    if (size == 0) return 0;
    ReaderOptions options;
    options.bareMode = (data[0] & 1) != 0;
    const bool painted = (data[0] & 2) != 0;
    const std::vector<std::string> bursts = splitBursts(data + 1, size - 1);
    savedNames.clear();

    openMemoryConsole(bursts, !painted);
    bool outOfKeys = false;
    Frame atLastBlock{};
    long scrollsAtLastBlock = 0;
    int lastBlock = 0;
    setKeyReadHook([&](int blockCount) {
        checkCursor(consoleModel().frame());
        atLastBlock = consoleModel().frame();
        scrollsAtLastBlock = consoleModel().scrollCount();
        lastBlock = blockCount;
        if (static_cast<size_t>(blockCount) > bursts.size()) outOfKeys = true;
    });
    startReader(options);
    setKeyReadHook(nullptr);

    const Frame& last = consoleModel().frame();
    checkCursor(last);
    if (!outOfKeys) {
        // Ended by a quit: the instant-quit key, read first after a wait
        // (every menu throws type-ahead away), writes nothing more; the quit
        // key ends with the closing sequence on screen. A zero typed last
        // before the wait is an extended key whose scan code is the first
        // byte after it, across bursts that brought nothing: then the key is
        // the second.
        const std::string& typed = bursts[static_cast<size_t>(lastBlock) - 1];
        size_t before = static_cast<size_t>(lastBlock) - 1;
        while (before > 0 && bursts[before - 1].empty()) --before;
        const bool afterZero = before > 0 && bursts[before - 1].back() == '\0';
        auto quitAt = [&](size_t i) { return typed.size() > i && (typed[i] == 'I' || typed[i] == 'i'); };
        const bool instant = last == atLastBlock && consoleModel().scrollCount() == scrollsAtLastBlock &&
                             (quitAt(0) || (afterZero && quitAt(1)));
        if (!instant && last != afterQuitFromMenu && last != afterQuitFromPageOne)
            finding("the program ended where it may not");
    }
    checkAndClearFiles();
    return 0;
}
