// qwpreview: shows one Screen of the issue as the console draws it, on this
// terminal (until a key is pressed), as an 80x25 PNG, or as a .ans with SAUCE.
//
//   qwpreview [--png OUT | --ans OUT] [--prompt] FILE.qw|FILE.ans [PAGE]
//   qwpreview [--png OUT | --ans OUT] [--prompt] --unit DIR NAME [PAGE]
//     NAME is a declared name (introArtScreen), "menu", or an item letter.
//     --ans writes the Screen alone, without the prompt.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_setup.h"
#include "screen/screen_model.h"
#include "issue/catalogue.h"
#include "tools/ans_export.h"
#include "tools/ans_import.h"
#include "tools/content_source.h"
#include "tools/png_render.h"

namespace {

int usage() {
    std::cerr << "usage: qwpreview [--png OUT | --ans OUT] [--prompt] FILE.qw|FILE.ans [PAGE]\n"
                 "       qwpreview [--png OUT | --ans OUT] [--prompt] --unit DIR NAME [PAGE]\n";
    return 2;
}

int writeAns(const SourcePage& page, const std::string& path) {
    std::string file, error;
    if (!exportScreen(page, file, error)) {
        std::cerr << page.file << ": page " << page.number << ": " << error << "\n";
        return 1;
    }
    std::ofstream out(path, std::ios::binary);
    out << file;
    if (!out.flush()) {
        std::cerr << path << ": can't be written\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string png, ans, unitDir, name, file;
    bool prompt = false;
    int page = 1;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--png" && i + 1 < argc) {
            png = argv[++i];
        } else if (a == "--ans" && i + 1 < argc) {
            ans = argv[++i];
        } else if (a == "--prompt") {
            prompt = true;
        } else if (a == "--unit" && i + 2 < argc) {
            unitDir = argv[++i];
            name = argv[++i];
        } else {
            rest.push_back(a);
        }
    }
    if (unitDir.empty()) {
        if (rest.empty()) return usage();
        file = rest[0];
        rest.erase(rest.begin());
    }
    if (rest.size() > 1) return usage();
    if (!rest.empty()) page = std::atoi(rest[0].c_str());

    Problems problems;
    std::vector<SourcePage> pages;
    if (unitDir.empty()) {
        pages = readScreenFile(file, problems);
    } else {
        Unit unit = readUnit(unitDir, problems);
        for (const Declaration& d : unit.declarations) {
            bool match = d.name == name || (name == "menu" && d.kind == DeclKind::menu) ||
                         (d.kind == DeclKind::item && name.size() == 1 && d.letter == name[0]);
            if (match) pages = d.pages;
        }
        if (pages.empty()) problems.add(unitDir, "has no page named " + name);
    }
    if (page < 1 || page > static_cast<int>(pages.size()))
        problems.add(file + unitDir, "has no page " + std::to_string(page));
    for (auto& w : problems.warnings) std::cerr << "warning: " << w << "\n";
    for (auto& m : problems.messages) std::cerr << m << "\n";
    if (!problems.empty()) return 1;

    const SourcePage& p = pages[page - 1];
    if (!ans.empty()) return writeAns(p, ans);
    Problems layout;
    checkScreen(p, prompt ? navPromptText : nullptr, layout);
    for (auto& m : layout.messages) std::cerr << "warning: " << m << "\n";

    ScreenModel model;
    model.feed(p.bytes.data(), p.bytes.size());
    model.feed("\n", 1);
    if (prompt) model.feed(navPromptText, std::strlen(navPromptText));
    if (!png.empty()) {
        std::string error = renderPng(model.frame(), png);
        if (!error.empty()) {
            std::cerr << error << "\n";
            return 1;
        }
        return 0;
    }
    // On this terminal, through the reader's own console: the Screen as the
    // reader shows it, until a key is pressed.
    openConsole();
    putScreen(p.bytes.c_str());
    if (prompt) putText(navPromptText);
    readKeyNoEcho();
    closeConsole();
    return 0;
}
