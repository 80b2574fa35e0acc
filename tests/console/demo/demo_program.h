// A small program over the console for the pseudo-terminal tests: a code-page-
// 437 screen in colour, and a few keys. The tests run it on a terminal and, to
// know what it should show, in the memory console.
//   p  pops a box up over the screen; the next key closes it and puts back
//      every cell
//   k  shows the bytes of the next key on row 24 (0 then the scan code for an
//      extended key)
//   w  shows on row 23 whether another key is typed ahead
//   q and Enter end by returning from main, as does the end of input
#pragma once

#include <cstdio>
#include <string>

#include "console/console.h"

inline const char* const DEMO_SCREEN =
    "\x1b[2J\x1b[1;37;44m\xC9\xCD\xCD\xCD Console demo \xCD\xCD\xCD\xBB\x1b[0m\n"
    "\x1b[1;33mYellow\x1b[0m \x1b[33mbrown\x1b[0m \x1b[1;30mdark grey\x1b[0m \x1b[5;31;47mblinking "
    "red\x1b[0m\n"
    "\x01\x02\x03\x04\x05\x06 \x0E\x0F\x10\x11 \x15 \x1E\x1F \x7F \xB0\xB1\xB2\xDB \xE0\xE1\xE2 "
    "\x9B\x9C\x9D\n"
    "\x1b[44m\x1b[12;1H"
    "0123456789012345678901234567890123456789012345678901234567890123456789012345678\xB3"
    "\x1b[25;1H\x1b[32mbottom row\x1b[25;75Hend\x1b[0m\x1b[5;1H";

// A key byte, or -1 once the keys have ended; a resize is painted afresh.
inline int demoKey() {
    for (;;) {
        const KeyRead read = readKeyNoEcho();
        if (read.event == KeyEvent::key) return read.key;
        if (read.event != KeyEvent::resized) return -1;
        repaintScreen();
    }
}

inline int runDemo() {
    putText(DEMO_SCREEN);
    unsigned char saved[40 * 10 * 2];
    for (;;) {
        const int key = demoKey();
        if (key == 'q' || key == '\r' || key < 0) return 0;
        if (key == 'p') {
            saveRect(21, 8, 60, 17, saved);
            setTextColor(14);
            setTextBackground(1);
            setWindow(21, 8, 60, 17);
            clearWindow();
            windowWrite("\xDA\xC4\xC4 A box \xC4\xC4\xBF\r\n\xB3 over the screen\r\n");
            setTextColor(15 | 0x80);
            windowWrite("blinks");
            demoKey();
            restoreRect(21, 8, 60, 17, saved);
        }
        if (key == 'k') {
            std::string line = "\x1b[24;1H\x1b[0mkey:";
            char hex[8];
            const int b = demoKey();
            std::snprintf(hex, sizeof hex, " %02X", b);
            line += hex;
            if (b == 0) {
                std::snprintf(hex, sizeof hex, " %02X", demoKey());
                line += hex;
            }
            line += "        ";
            putText(line.c_str());
        }
        if (key == 'w') putText(keyWaiting() ? "\x1b[23;1HWAITING" : "\x1b[23;1HIDLE   ");
    }
}
