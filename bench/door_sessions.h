// Many callers at once: door sessions of the real program, each on a socket
// pair of its own, driven through the tour side by side.
#pragma once

#include <string>
#include <vector>

// Runs sessions door sessions of program through the tour (keys in DOS form,
// one a key read) and prints their memory, CPU time and answer times.
int doorSessionsReport(const std::string& program, const std::vector<std::string>& tourKeys, int sessions);
