// The SAUCE record that ends an ANSI art file: the art's bytes, the end-of-file
// byte, an optional comment block, then 128 bytes of credits and display hints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr char SAUCE_EOF = 0x1A;
constexpr size_t SAUCE_SIZE = 128;
constexpr uint32_t SAUCE_ICE_COLOURS = 0x01;  // blink off, sixteen backgrounds
constexpr uint32_t SAUCE_SPACING_8PX = 0x02;  // letter spacing bits 1-2: 01

// Text fields hold code-page-437 bytes without their padding.
struct Sauce {
    std::string title, author, group;
    std::string date;  // CCYYMMDD
    uint32_t fileSize = 0;
    uint32_t dataType = 1;  // character
    uint32_t fileType = 1;  // ANSi
    uint32_t width = 80;
    uint32_t lines = 0;
    uint32_t comments = 0;
    uint32_t flags = 0;
    std::string font = "IBM VGA";
};

// The 128 bytes of the record.
std::string sauceRecord(const Sauce& sauce);

// The record at the end of a file, if the file ends with one.
std::optional<Sauce> readSauce(std::string_view file);

// The art's bytes: everything before the first end-of-file byte.
std::string_view sauceArt(std::string_view file);
