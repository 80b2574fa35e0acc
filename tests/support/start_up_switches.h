// The start-up switches and whether each gives bare mode: only an exact "/0"
// as the first argument does. The arguments follow the program name.
#pragma once

#include <string>
#include <vector>

struct StartUpCase {
    std::vector<std::string> args;
    bool bare;
};

inline const std::vector<StartUpCase>& startUpCases() {
    static const std::vector<StartUpCase> cases = {
        {{}, false},     {{"/0"}, true}, {{"/0", "x"}, true}, {{"/00"}, false}, {{"/O"}, false},
        {{"-0"}, false}, {{"0"}, false}, {{"/"}, false},      {{""}, false},    {{"x", "/0"}, false},
    };
    return cases;
}

// The arguments as a trace line.
inline std::string describeArgs(const std::vector<std::string>& args) {
    if (args.empty()) return "(none)";
    std::string out;
    for (const std::string& a : args) out += (out.empty() ? "\"" : " \"") + a + "\"";
    return out;
}
