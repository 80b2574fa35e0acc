#include "reader/save_path.h"

// Alone in its file, so that a definition of the fuzzer's own replaces it.
void adjustSavePath(char*) {}
