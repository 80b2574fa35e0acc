// quillwire: the Quillwire Magazine's December 1994 holiday issue, the whole
// issue inside the program, read from the keyboard on an 80x25 text screen.
#include "console/console_setup.h"
#include "shell/page_one.h"

int main(int argc, char** argv) {
    readSwitches(argc, argv);
    openConsole();
    startReader();
}
