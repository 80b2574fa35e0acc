// Small fixtures for the reader's loops: articles and notice runs whose pages
// say which page they are.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

// The pages written to the stream, in order, by their marks "<P0>", "<P1>"...
inline std::vector<int> pagesShown(const std::string& out) {
    std::vector<int> pages;
    for (size_t at = out.find("<P"); at != std::string::npos; at = out.find("<P", at + 1))
        pages.push_back(std::atoi(out.c_str() + at + 2));
    return pages;
}
