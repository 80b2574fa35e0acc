/*
 * Builds and reads the fixed-size record at the end of an ANSI art file, and cuts out the art that
 * stands before it. One table of offsets and member pointers drives both the writer and the
 * reader, so a change to a row changes both alike. Bytes that no row covers are written as zero
 * and ignored on reading.
 */
#include "tools/sauce.h"

namespace {

constexpr std::string_view SAUCE_ID = "SAUCE00";

// One field of the record: a padded text or a little-endian number.
struct Field {
    // One of the two pointers is set and the other null, which decides how the field is handled;
    // pad matters for text only.
    size_t offset, size;
    std::string Sauce::*text;
    uint32_t Sauce::*number;
    char pad;
};

constexpr Field FIELDS[] = {
    {7, 35, &Sauce::title, nullptr, ' '},   {42, 20, &Sauce::author, nullptr, ' '},
    {62, 20, &Sauce::group, nullptr, ' '},  {82, 8, &Sauce::date, nullptr, ' '},
    {90, 4, nullptr, &Sauce::fileSize, 0},  {94, 1, nullptr, &Sauce::dataType, 0},
    {95, 1, nullptr, &Sauce::fileType, 0},  {96, 2, nullptr, &Sauce::width, 0},  // TInfo1
    {98, 2, nullptr, &Sauce::lines, 0},  // TInfo2; TInfo3 and TInfo4 stay zero
    {104, 1, nullptr, &Sauce::comments, 0}, {105, 1, nullptr, &Sauce::flags, 0},
    {106, 22, &Sauce::font, nullptr, '\0'},  // TInfoS
};

}  // namespace

std::string sauceRecord(const Sauce& sauce) {
    std::string record(SAUCE_SIZE, '\0');
    record.replace(0, SAUCE_ID.size(), SAUCE_ID);
    for (const Field& f : FIELDS) {
        if (f.text) {
            // Longer text is cut to the field without notice.
            std::string text = (sauce.*f.text).substr(0, f.size);
            text.resize(f.size, f.pad);
            record.replace(f.offset, f.size, text);
        } else {
            uint32_t v = sauce.*f.number;
            // Lowest byte first: a width of 80 is stored as 50 00 in hex. Bits beyond the field's
            // size are lost.
            for (size_t k = 0; k < f.size; ++k)
                record[f.offset + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
        }
    }
    return record;
}

std::optional<Sauce> readSauce(std::string_view file) {
    if (file.size() < SAUCE_SIZE) return std::nullopt;
    std::string_view record = file.substr(file.size() - SAUCE_SIZE);
    // Compares the five letters only, so a record with other version digits is accepted.
    if (record.substr(0, 5) != SAUCE_ID.substr(0, 5)) return std::nullopt;
    Sauce sauce;
    for (const Field& f : FIELDS) {
        std::string_view raw = record.substr(f.offset, f.size);
        if (f.text) {
            // Strips both kinds of padding from any text field. The length 2 is needed because the
            // set contains a zero byte.
            size_t end = raw.find_last_not_of(std::string_view(" \0", 2));
            sauce.*f.text = std::string(raw.substr(0, end == std::string_view::npos ? 0 : end + 1));
        } else {
            uint32_t v = 0;
            for (size_t k = 0; k < f.size; ++k)
                v |= static_cast<uint32_t>(static_cast<uint8_t>(raw[k])) << (8 * k);
            sauce.*f.number = v;
        }
    }
    return sauce;
}

std::string_view sauceArt(std::string_view file) {
    // Without an end-of-file byte find gives npos, and the whole file is returned.
    return file.substr(0, file.find(SAUCE_EOF));
}
