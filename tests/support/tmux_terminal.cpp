/*
 * Drives a tmux server by running the tmux command line as a child process each time and reading
 * its output back. One socket name per object goes with each call, so start, the key calls, rows
 * and kill reach the same server. start comes first; until then kill does nothing.
 */
#include "tests/support/tmux_terminal.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <sstream>

std::string runProgram(const std::vector<std::string>& argv, int* status) {
    int out[2];
    // Both ends close when the child executes its program; only the copy that dup2 puts on
    // descriptor 1 stays open there.
    if (::pipe2(out, O_CLOEXEC) != 0) return "";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    // Reading to the end comes before waitpid: a child that fills the pipe would block, and
    // waiting for it first would never end.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (status) *status = st;
    return text;
}

TmuxTerminal::TmuxTerminal() {
    static std::atomic<int> count{0};
    socket_ = "qwtest-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
}

TmuxTerminal::~TmuxTerminal() {
    kill();
}

void TmuxTerminal::start(const std::vector<std::string>& command) {
    std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null", "new-session",
                                     "-d",   "-x", "80",    "-y", "25"};
    argv.insert(argv.end(), command.begin(), command.end());
    // Each ";" is an argument of its own, by which tmux separates commands. remain-on-exit keeps
    // the pane's last text readable after the command ends.
    argv.insert(argv.end(), {";", "set", "-g", "status", "off", ";", "set", "-g", "remain-on-exit", "on"});
    runProgram(argv);
    started_ = true;
}

void TmuxTerminal::pressKeys(const std::vector<std::string>& names) {
    std::vector<std::string> argv = {"tmux", "-L", socket_, "send-keys", "-t", "0"};
    argv.insert(argv.end(), names.begin(), names.end());
    runProgram(argv);
}

void TmuxTerminal::typeText(const std::string& text) {
    runProgram({"tmux", "-L", socket_, "send-keys", "-t", "0", "-l", text});
}

std::vector<std::string> TmuxTerminal::rows() const {
    std::istringstream in(runProgram({"tmux", "-L", socket_, "capture-pane", "-p", "-t", "0"}));
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        rows.push_back(line);
    }
    rows.resize(25);
    return rows;
}

void TmuxTerminal::kill() {
    if (!started_) return;
    started_ = false;
    runProgram({"tmux", "-L", socket_, "kill-server"});
}
