// The PC's key bytes, the one home of their names. An ordinary key is one
// byte; a function or cursor key is KEY_EXTENDED and then its scan code.
#pragma once

#include <cstdint>

// Key bytes the reader's loops act on by value.
constexpr uint8_t KEY_EXTENDED = 0x00;  // first byte of an extended key
constexpr uint8_t KEY_BACKSPACE = 0x08;
constexpr uint8_t KEY_ENTER = 0x0D;
constexpr uint8_t KEY_ESC = 0x1B;
constexpr uint8_t KEY_SPACE = 0x20;  // what bare mode makes of every extended key
constexpr uint8_t KEY_DEL = 0x7F;    // what many terminals send for Backspace

// Scan codes, the second byte of an extended key.
constexpr uint8_t SCAN_CTRL_AT = 0x03;  // Ctrl-@ (a NUL from the terminal), never a loose zero byte
constexpr uint8_t SCAN_F1 = 0x3B;       // F1..F10 are 0x3B..0x44
constexpr uint8_t SCAN_F2 = 0x3C;
constexpr uint8_t SCAN_F3 = 0x3D;
constexpr uint8_t SCAN_F4 = 0x3E;
constexpr uint8_t SCAN_F5 = 0x3F;
constexpr uint8_t SCAN_F6 = 0x40;
constexpr uint8_t SCAN_F7 = 0x41;
constexpr uint8_t SCAN_F8 = 0x42;
constexpr uint8_t SCAN_F9 = 0x43;
constexpr uint8_t SCAN_F10 = 0x44;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PGUP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PGDN = 0x51;
constexpr uint8_t SCAN_INSERT = 0x52;
constexpr uint8_t SCAN_DELETE = 0x53;
constexpr uint8_t SCAN_F11 = 0x85;
constexpr uint8_t SCAN_F12 = 0x86;
// A sequence nobody understands: an extended key that nothing acts on.
constexpr uint8_t SCAN_UNKNOWN = 0x01;
