// A console in memory, for tests, fuzzing, the benchmark and screenshots; the
// program itself does not link it (library qw_memory_console).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "screen/painter.h"
#include "screen/screen_model.h"

// Every call starts afresh: a new screen model, no output, these keys. Each
// burst becomes readable when the program blocks for a key with nothing
// waiting, so the bytes of one burst are typed ahead of each other
// (flushTypeAhead discards the rest of the current burst only). When every
// burst is used up, a blocking read reports the end of input, as a real
// console's does.
// streamOutput: consoleOutput() collects the screen stream as stdout would in
// stream mode; otherwise it collects the bytes painted onto a terminal of
// exactly 80x25.
void openMemoryConsole(std::vector<std::string> keyBursts, bool streamOutput = true);
// Painted, with these options, on a terminal of exactly 80x25.
void openMemoryConsole(std::vector<std::string> keyBursts, const PaintOptions& painted);

// The memory console's screen model, its output so far, and a hook called
// each time the program blocks for a key (before the next burst is let in),
// with the number of blocking reads so far (1 for the first).
const ScreenModel& consoleModel();
std::string consoleOutput();
void setKeyReadHook(std::function<void(int blockCount)> hook);
