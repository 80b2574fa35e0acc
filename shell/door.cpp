#include "shell/door.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/door_console.h"
#include "issue/catalogue.h"
#include "reader/dialog_box.h"
#include "shell/drop_file.h"

namespace {

// The default idle limit for a caller.
constexpr long DOOR_IDLE_MS = 10 * 60 * 1000;
// How long the closing box stays before the door ends.
constexpr int CLOSING_BOX_MS = 2500;

[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "quillwire: %s\n", message.c_str());
    std::exit(2);
}

// The box over whatever is on screen, a moment to read it, and the end.
[[noreturn]] void closeWithBox(const char* text) {
    drawDialogBox();
    windowWrite(text);
    setWindow(FULL_SCREEN);
    pauseForCaller(CLOSING_BOX_MS);
    quitProgram();
}

void onIdle() {
    closeWithBox(doorIdleText);
}

void onTimeUp() {
    closeWithBox(doorTimeUpText);
}

// DOOR32.SYS's telnet socket becomes stdin and stdout.
void takeSocket(int fd) {
    if (fd != STDIN_FILENO) ::dup2(fd, STDIN_FILENO);
    if (fd != STDOUT_FILENO) ::dup2(fd, STDOUT_FILENO);
    if (fd > STDERR_FILENO) ::close(fd);
}

}  // namespace

void openDoor(const Settings& settings) {
    DoorConsoleSetup setup;
    setup.telnet = settings.telnet;
    setup.idleMs = settings.idleMs >= 0 ? settings.idleMs : DOOR_IDLE_MS;
    setup.idle = onIdle;
    setup.timeUp = onTimeUp;
    bool ansi = true;
    if (!settings.dropFile.empty()) {
        DropFile drop;
        std::string error;
        if (!readDropFile(settings.dropFile, drop, error)) refuse(error);
        if (!checkDropFileSocket(settings.dropFile, drop, error)) refuse(error);
        if (drop.telnet) {
            takeSocket(drop.handle);
            setup.telnet = true;
        }
        setup.timeLeftMs = drop.secondsLeft * 1000;
        ansi = drop.ansi;
    }
    openDoorConsole(setup);
    if (!ansi) {
        putText(doorNeedsAnsiText);
        quitProgram();
    }
}
