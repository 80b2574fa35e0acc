// qwshot: runs the real reader in a memory console, types the given keys, and
// renders the screen it is waiting on to a PNG. The README's pictures come from it.
//
//   qwshot OUT.png [--bare] BURST...
//     Each BURST is typed when the reader waits for a key; \e is ESC, \0 the
//     zero byte of an extended key, \xNN any byte (F1 is \0\x3b).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: qwshot OUT.png [--bare] BURST...\n";
        return 2;
    }
    std::string out = argv[1];
    std::vector<std::string> bursts;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--bare") {
            bareMode = true;
        } else {
            bursts.push_back(unescape(a));
        }
    }
    openMemoryConsole(bursts);
    try {
        startReader();
    } catch (const ProgramEnded&) {
    }
    std::string error = renderPng(consoleModel().frame(), out);
    if (!error.empty()) {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}
