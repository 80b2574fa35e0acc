// Reading the source folders: the unit manifest and its page files, in
// UTF-8, turned into code-page-437 Screens, each checked against the layout rules
// by running it through the console's own screen model.
#pragma once

#include <string>
#include <vector>

#include "issue/content.h"
#include "tools/page_file.h"

enum class DeclKind { section, menu, item, notice, screen, intro, popup, text, entry };

struct Declaration {
    DeclKind kind;
    std::string name;   // C++ name (section, notice, screen, intro, popup, text)
    std::string label;  // section: its PageOne label
    char letter = 0;    // item
    ItemKind itemKind = ItemKind::article;
    std::string subMenu;  // item of type subMenu: the Section's C++ name; entry: what it opens
    bool notices = false;  // entry: subMenu names a notice run, not a Section
    std::vector<SourcePage> pages;
    int line = 0;  // manifest line
};

struct Unit {
    std::string dir;
    std::string name;  // folder name
    std::vector<Declaration> declarations;
};

// What running a page through the console model showed.
struct PageFacts {
    bool picture = false;       // it moves the cursor: laid out by position
    int lines = 0;              // text lines (LF-ended, or a last unended one)
    int endRow = 0;             // 1-based row of the cursor after the page
    int rows = 0;               // rows the page takes on screen
    int scrollsWithPrompt = 0;  // with the newline and the navigator's prompt
};

// Reads a unit folder's manifest and every file it names.
Unit readUnit(const std::string& dir, Problems& problems);

// Checks one Screen against the layout rules; prompt, for article and notice
// pages, is the line the navigator writes under them (nullptr for none).
PageFacts checkScreen(const SourcePage& page, const char* prompt, Problems& problems);

// Checks every declaration of a unit; prompt as for checkScreen.
void checkUnit(const Unit& unit, const std::string& prompt, Problems& problems);

// The prompt line the navigator writes under every article and notice page, as
// the main unit's interface texts hold it (its text navPromptText).
std::string readNavPrompt(const std::string& mainDir, Problems& problems);

// The main unit's folder, beside the given unit folder of the issue.
std::string mainUnitBeside(const std::string& unitDir);
