// Finding the reader below a daemon that started it (telnetd, sshd), and
// collecting it when the daemon has gone: the test becomes the subreaper of
// everything it starts.
#pragma once

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// Orphans of the test's children become the test's children, so their exit
// status can be read.
inline void becomeSubreaper() {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

inline pid_t parentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    char state;
    long ppid = -1;
    std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid);
    return static_cast<pid_t>(ppid);
}

inline std::string exeOf(pid_t pid) {
    char buffer[PATH_MAX];
    const ssize_t n =
        ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Every live process running the program at exe whose ancestors include root.
inline std::vector<pid_t> descendantsRunning(pid_t root, const std::string& exe) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (dirent* e = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
        if (pid <= 0 || exeOf(pid) != exe) continue;
        for (pid_t p = parentOf(pid); p > 1; p = parentOf(p)) {
            if (p == root) {
                found.push_back(pid);
                break;
            }
        }
    }
    ::closedir(proc);
    return found;
}
