// The demo program on the real console: a terminal, a pipe or a file.
#include "console/console_setup.h"
#include "tests/console/demo/demo_program.h"

int main() {
    openConsole();
    const int status = runDemo();
    closeConsole();
    return status;
}
