// Page files: the pages of one issue source file (*.qw), in UTF-8, turned
// into the code-page-437 bytes the program holds, and the problems found.
#pragma once

#include <string>
#include <vector>

struct SourcePage {
    std::string bytes;  // code page 437, as the program will hold it
    std::string file;   // for messages
    int number = 0;     // 1-based page number in its file
    int firstLine = 0;  // file line of the page's first line
    bool scrollsAllowed = false;
    bool unfilled = false;  // its lines are broken by hand (a poem, a form): not held to a measure
    bool art = false;       // read from a .ans file: places are byte offsets and cells
};

// Problems found while reading or checking, each "file:line: page N: what";
// warnings do not stop the build.
struct Problems {
    std::vector<std::string> messages;
    std::vector<std::string> warnings;
    void add(const std::string& where, const std::string& what) { messages.push_back(where + ": " + what); }
    void warn(const std::string& where, const std::string& what) { warnings.push_back(where + ": " + what); }
    bool empty() const { return messages.empty(); }
};

// Reads one page file: every page in it.
std::vector<SourcePage> readPageFile(const std::string& path, Problems& problems);

// "file:line: page N", for messages (page 0: none).
std::string where(const std::string& file, int line, int page = 0);

// The words of a line, split at blanks.
std::vector<std::string> words(const std::string& line);
