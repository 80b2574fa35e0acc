// Code page 437: the glyph of every byte as a Unicode code point, and back.
#pragma once

#include <cstdint>
#include <string>

// The glyph the PC draws for a byte; 0x00 is a blank, the control range shows
// its pictures (0x01 is U+263A), 0xFF is a no-break space.
char32_t cp437ToUnicode(uint8_t byte);

// The byte whose glyph is this code point, or -1 where code page 437 has none.
// U+0020 maps to 0x20, never to 0x00.
int unicodeToCp437(char32_t codePoint);

// Appends the UTF-8 form of a code point to out; returns the byte count (1-4).
int appendUtf8(char32_t codePoint, char* out);

// Decodes UTF-8 text into code points; false on a malformed sequence.
bool decodeUtf8(const std::string& text, std::u32string& out);

// Whole texts, each character as its glyph; a character with no code-page-437
// byte (or malformed UTF-8) becomes `missing`.
std::string cp437ToUtf8(const std::string& cp437);
std::string utf8ToCp437(const std::string& utf8, char missing);
