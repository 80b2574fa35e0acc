// Choosing where the console goes: a terminal, a plain stream, or memory.
// main calls openConsole once; tests and fuzzers use the memory console.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/screen_model.h"

// Picks the console by what stdin and stdout are. stdout a terminal: the screen
// model is painted onto it; otherwise stdout receives the screen stream itself.
// stdin a terminal: raw mode and the key decoder; otherwise its bytes are
// already key bytes in DOS form. Called once, before anything is written.
void openConsole();

// Thrown in memory mode where a real console would end the process: by
// quitProgram and by a key read after the last burst of keys.
struct ProgramEnded {};

// A console in memory, for tests and fuzzing. Every call starts afresh: a new
// screen model, no output, these keys. Each burst becomes readable when the
// program blocks for a key with nothing waiting, so the bytes of one burst are
// typed ahead of each other (flushTypeAhead discards the rest of the current
// burst only). When every burst is used up, a blocking read ends the program.
// streamOutput: consoleOutput() collects the screen stream as stdout would in
// stream mode; otherwise it collects the bytes painted onto a terminal.
void openMemoryConsole(std::vector<std::string> keyBursts, bool streamOutput = true);

// The memory console's screen model, its output so far, and a hook called
// each time the program blocks for a key (before the next burst is let in),
// with the number of blocking reads so far (1 for the first).
const ScreenModel& consoleModel();
std::string consoleOutput();
void setKeyReadHook(std::function<void(int blockCount)> hook);
