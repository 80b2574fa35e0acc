// Runs inside a real xterm: leaves the modes as a shell might (the cursor
// hidden, autowrap on, Alt not sent as ESC), starts the reader on the
// terminal, ends it with a signal once it waits for a key, and asks xterm
// (DECRQM) how each mode stands before and after. Writes both to OUT.
//
//   xterm_probe OUT QUILLWIRE SIGNAL
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/process_state.h"

namespace {

constexpr int MODES[] = {25, 7, 1036};  // cursor shown, autowrap, Alt sends ESC

// DECRQM for a private mode: xterm answers CSI ? mode ; state $ y (1 set, 2 reset).
std::string modeState(int tty, int mode) {
    const std::string ask = "\x1b[?" + std::to_string(mode) + "$p";
    if (::write(tty, ask.data(), ask.size()) != static_cast<ssize_t>(ask.size())) return "?";
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reply.empty() || reply.back() != 'y') {
        pollfd p{tty, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 100) < 0) return "?";
        char c;
        if ((p.revents & POLLIN) && ::read(tty, &c, 1) == 1) reply += c;
    }
    const size_t semi = reply.rfind(';');
    return semi == std::string::npos ? "?" : reply.substr(semi + 1, 1);
}

std::string states(int tty) {
    std::string s;
    for (int mode : MODES) s += std::to_string(mode) + ":" + modeState(tty, mode) + " ";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int tty = ::open("/dev/tty", O_RDWR);
    termios cooked{};
    ::tcgetattr(tty, &cooked);
    termios raw = cooked;
    ::cfmakeraw(&raw);
    ::tcsetattr(tty, TCSANOW, &raw);
    const char set[] = "\x1b[?25l\x1b[?7h\x1b[?1036l";
    if (::write(tty, set, sizeof set - 1) < 0) return 1;
    const std::string before = states(tty);

    ::tcsetattr(tty, TCSANOW, &cooked);
    const pid_t reader = ::fork();
    if (reader == 0) {
        ::execl(argv[2], argv[2], "/0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Once it waits for a key (the screen is up), the signal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(blockedOnKeyRead(reader) && voluntarySwitches(reader) > 0) &&
           std::chrono::steady_clock::now() < deadline)
        ::poll(nullptr, 0, 10);  // looking at another process, not waiting on time
    ::kill(reader, std::atoi(argv[3]));
    int status = 0;
    ::waitpid(reader, &status, 0);

    ::tcsetattr(tty, TCSANOW, &raw);
    const std::string after = states(tty);
    ::tcsetattr(tty, TCSANOW, &cooked);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fprintf(out, "%s\n%s\n", before.c_str(), after.c_str());
    std::fclose(out);
    return 0;
}
