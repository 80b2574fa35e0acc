// The name an article reaches a caller under: the last path component of what
// they typed, with nothing in it that could steer a path or a terminal.
#pragma once

#include <cstddef>

// The name used when nothing of the typed one is left.
constexpr char CALLER_FILE_FALLBACK[] = "ARTICLE.TXT";

// name is the typed name in UTF-8; out gets at most room - 1 bytes and a NUL:
// after the last slash, leading dots dropped, control bytes (C0, DEL, C1)
// dropped. Never empty.
void callerFileName(const char* name, char* out, size_t room);

// A plain name for a board's save directory: valid UTF-8, not empty, no
// slash, not starting with a dot, no control characters: neither control
// bytes nor the PC's pictures of them (a typed Ctrl-A reaches the name as
// U+263A, the glyph of byte 0x01).
bool isPlainFileName(const char* name);
