// qwshot: runs the real reader in a memory console, types the given keys, and
// renders the screen it is waiting on to a PNG. The README's pictures come from it.
//
//   qwshot OUT.png [--bare] BURST...
//     Each BURST is typed when the reader waits for a key; \e is ESC, \0 the
//     zero byte of an extended key, \xNN any byte (F1 is \0\x3b).
//   qwshot OUT.txt [--bare] BURST...
//     The same screen as text (the browser tests compare with it): 25 lines of
//     its glyphs in UTF-8, then 25 lines of its attributes, two hex digits a cell.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "console/memory_console.h"
#include "input/keys.h"
#include "shell/page_one.h"
#include "tools/png_render.h"

namespace {

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'e') {
            out += '\x1b';
        } else if (c == '0') {
            out += '\0';
        } else if (c == 'x' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string screenText(const Frame& frame) {
    std::string text;
    char glyph[4];
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int col = 0; col < SCREEN_COLS; ++col)
            text.append(glyph, static_cast<size_t>(appendUtf8(cp437ToUnicode(frame.at(row, col).ch), glyph)));
        text += '\n';
    }
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int col = 0; col < SCREEN_COLS; ++col) {
            text += HEX[frame.at(row, col).attr >> 4];
            text += HEX[frame.at(row, col).attr & 15];
        }
        text += '\n';
    }
    return text;
}

bool endsWith(const std::string& s, const char* suffix) {
    const std::string tail = suffix;
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: qwshot OUT.png [--bare] BURST...\n";
        return 2;
    }
    std::string out = argv[1];
    std::vector<std::string> bursts;
    ReaderOptions options;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--bare") {
            options.bareMode = true;
        } else {
            bursts.push_back(unescape(a));
        }
    }
    openMemoryConsole(bursts);
    // The screen as the reader waits for the key after the last burst.
    Frame shown;
    setKeyReadHook([&](int) { shown = consoleModel().frame(); });
    startReader(options);
    setKeyReadHook(nullptr);
    if (endsWith(out, ".txt")) {
        std::FILE* file = std::fopen(out.c_str(), "w");
        const std::string text = screenText(shown);
        if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
            std::fclose(file) != 0) {
            std::perror(out.c_str());
            return 1;
        }
        return 0;
    }
    std::string error = renderPng(shown, out);
    if (!error.empty()) {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}
