#include "shell/door.h"

#include <fcntl.h>
#include <unistd.h>

#include "console/console.h"
#include "console/door_console.h"
#include "issue/catalogue.h"
#include "reader/dialog_box.h"
#include "shell/drop_file.h"

namespace {

// How long the closing box stays before the door ends.
constexpr int CLOSING_BOX_MS = 2500;

// DOOR32.SYS's telnet socket becomes stdin and stdout.
void takeSocket(int fd) {
    if (fd != STDIN_FILENO) ::dup2(fd, STDIN_FILENO);
    if (fd != STDOUT_FILENO) ::dup2(fd, STDOUT_FILENO);
    if (fd > STDERR_FILENO) ::close(fd);
}

// The box over whatever is on screen, and a moment to read it.
void showClosingBox(const char* text) {
    drawDialogBox();
    windowWrite(text);
    setWindow(FULL_SCREEN);
    pauseForReader(CLOSING_BOX_MS);
}

}  // namespace

bool openDoor(const Settings& settings, bool& ansi, std::string& error) {
    DoorConsoleSetup setup;
    setup.telnet = settings.telnet;
    setup.idleMs = settings.idleMs >= 0 ? settings.idleMs : CALLER_IDLE_MS;
    if (settings.escWaitMs >= 0) setup.escWaitMs = settings.escWaitMs;
    if (settings.stallMs >= 0) setup.stallMs = settings.stallMs;
    setup.ownPalette = settings.terminalPalette;
    ansi = true;
    if (!settings.dropFile.empty()) {
        DropFile drop;
        if (!readDropFile(settings.dropFile, drop, error)) return false;
        if (!checkDropFileSocket(settings.dropFile, drop, error)) return false;
        if (drop.telnet) {
            takeSocket(drop.handle);
            setup.telnet = true;
        }
        setup.timeLeftMs = drop.secondsLeft * 1000;
        ansi = drop.ansi;
    }
    openDoorConsole(setup);
    if (!ansi) putText(doorNeedsAnsiText);
    return true;
}

void tellWhyTheCallerLeft() {
    switch (readingEnded()) {
        case KeyEvent::idle:
            showClosingBox(doorIdleText);
            break;
        case KeyEvent::timeUp:
            showClosingBox(doorTimeUpText);
            break;
        default:
            break;  // a hang-up or a caller who takes nothing: nobody to tell
    }
}
