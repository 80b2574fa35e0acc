// Runs inside a real terminal (xterm, st): leaves the modes as a shell might
// (the cursor hidden, autowrap on, Alt not sent as ESC) and sets a theme of
// the user's own over three colours, starts the reader on the terminal, ends
// it with a signal once it waits for a key, and asks the terminal how each
// mode stands (DECRQM; "modes" only: st has none) and what its sixteen
// colours are (OSC 4), before and after. Writes both to OUT.
//
//   xterm_probe OUT QUILLWIRE SIGNAL modes|palette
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

// The terminal's answer to a question, up to the byte that ends it ("" if
// none came within five seconds).
std::string ask(int tty, const std::string& question, char last) {
    if (::write(tty, question.data(), question.size()) != static_cast<ssize_t>(question.size())) return "";
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reply.empty() || reply.back() != last) {
        pollfd p{tty, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 100) < 0) return "";
        char c;
        if ((p.revents & POLLIN) && ::read(tty, &c, 1) == 1) reply += c;
    }
    return reply;
}

// DECRQM for a private mode: CSI ? mode ; state $ y (1 set, 2 reset).
std::string modeState(int tty, int mode) {
    const std::string reply = ask(tty, "\x1b[?" + std::to_string(mode) + "$p", 'y');
    const size_t semi = reply.rfind(';');
    return semi == std::string::npos ? "?" : reply.substr(semi + 1, 1);
}

// OSC 4 ; n ; ? answered as OSC 4 ; n ; rgb:... BEL: the rgb part.
std::string colour(int tty, int n) {
    const std::string reply = ask(tty, "\x1b]4;" + std::to_string(n) + ";?\a", '\a');
    const size_t rgb = reply.find("rgb:");
    return rgb == std::string::npos ? "?" : reply.substr(rgb, reply.size() - rgb - 1);
}

std::string states(int tty, bool modes) {
    std::string s;
    for (int mode : MODES)
        if (modes) s += std::to_string(mode) + ":" + modeState(tty, mode) + " ";
    for (int n = 0; n < 16; ++n) s += std::to_string(n) + "=" + colour(tty, n) + " ";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const bool modes = std::string(argv[4]) == "modes";
    const int tty = ::open("/dev/tty", O_RDWR);
    termios cooked{};
    ::tcgetattr(tty, &cooked);
    termios raw = cooked;
    ::cfmakeraw(&raw);
    ::tcsetattr(tty, TCSANOW, &raw);
    const char set[] =
        "\x1b[?25l\x1b[?7h\x1b[?1036l"
        "\x1b]4;1;rgb:12/34/56\a\x1b]4;3;rgb:65/43/21\a\x1b]4;12;rgb:0a/0b/0c\a";
    if (::write(tty, set, sizeof set - 1) < 0) return 1;
    const std::string before = states(tty, modes);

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
    const std::string after = states(tty, modes);
    ::tcsetattr(tty, TCSANOW, &cooked);
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fprintf(out, "%s\n%s\n", before.c_str(), after.c_str());
    std::fclose(out);
    return 0;
}
