// A real terminal for a real client: a detached tmux server of its own with
// one 80x25 pane running the command (telnet, ssh). Keys go in as tmux key
// names, as a person's terminal would send them; the pane's text comes back.
#pragma once

#include <string>
#include <vector>

class TmuxTerminal {
public:
    TmuxTerminal();
    ~TmuxTerminal();  // the server and its client go
    TmuxTerminal(const TmuxTerminal&) = delete;
    TmuxTerminal& operator=(const TmuxTerminal&) = delete;

    void start(const std::vector<std::string>& command);
    void pressKeys(const std::vector<std::string>& names);  // "PageDown", "F1", "w"
    void typeText(const std::string& text);                 // literally
    std::vector<std::string> rows() const;                  // 25 rows, trailing blanks dropped
    // Ends the server, the pane's client with it: the connection drops.
    void kill();

private:
    std::string socket_;
    bool started_ = false;
};

// Runs a program (PATH lookup, no shell) and returns its standard output.
std::string runProgram(const std::vector<std::string>& argv, int* status = nullptr);
