// The terminal key decoder fed arbitrary bytes.
//
// Input: one byte of mode, then the bytes. Mode bit 0 clear: the bytes go to
// the decoder as they are, fed in pieces whose sizes the mode's upper bits
// choose, with a timeout (the ESC wait running out) wherever a piece ends on
// a pending prefix. Mode bit 0 set: the bytes are read as a list of tokens, a
// printable character or a whole escape sequence built from them, so that
// what each sequence gives can be checked on its own.
//
// What must hold: every byte is taken (nothing pending after the last
// timeout); the keys are DOS key bytes, every zero byte followed by a scan
// code (a DOORWAY terminal sends any) and never last; the same bytes give the
// same keys however they are split on a caller's line, with no timeout
// between; and a whole CSI sequence never leaks a byte of itself as a key: it
// gives one extended key a terminal can send, or nothing (unknown sequences
// and terminal replies are swallowed whole), or, as the keyboard
// enhancement's CSI code ; modifiers u, one key byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/key_decoder.h"

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "fuzz_keys: %s\n", what);
    std::abort();
}

bool knownScan(uint8_t scan) {
    return (scan >= SCAN_F1 && scan <= SCAN_F1 + 9) || scan == SCAN_F11 || scan == SCAN_F12 ||
           scan == SCAN_HOME || scan == SCAN_UP || scan == SCAN_PGUP || scan == SCAN_LEFT ||
           scan == SCAN_RIGHT || scan == SCAN_END || scan == SCAN_DOWN || scan == SCAN_PGDN ||
           scan == SCAN_INSERT || scan == SCAN_DELETE || scan == SCAN_CTRL_AT || scan == SCAN_UNKNOWN;
}

void checkDosForm(const std::string& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '\0') continue;
        if (i + 1 == keys.size()) finding("a zero key byte without its scan code");
        if (keys[i + 1] == '\0') finding("an extended key with a zero scan code");
        ++i;
    }
}

std::string decodeWhole(const uint8_t* data, size_t size) {
    KeyDecoder d;
    std::string out;
    d.feed(reinterpret_cast<const char*>(data), size, out);
    d.timeout(out);
    if (d.pending()) finding("a byte is still pending after the wait ran out");
    return out;
}

void rawBytes(uint8_t mode, const uint8_t* data, size_t size) {
    const std::string whole = decodeWhole(data, size);
    checkDosForm(whole);

    // The same bytes one at a time and in pieces: the same keys, on a
    // caller's line, where how the bytes were read means nothing (from a
    // terminal an ESC and a key in one read are an Alt combination, in two
    // reads two keys).
    KeyDecoder caller(HighBytes::utf8, KeyLine::caller), d(HighBytes::utf8, KeyLine::caller);
    std::string once, split;
    caller.feed(reinterpret_cast<const char*>(data), size, once);
    caller.timeout(once);
    const size_t piece = 1 + (mode >> 1) % 7;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = at + piece <= size ? piece : size - at;
        d.feed(reinterpret_cast<const char*>(data + at), n, split);
    }
    d.timeout(split);
    if (split != once) finding("split input decodes differently");

    // A timeout at the end of every piece: still DOS form, nothing left.
    KeyDecoder t;
    std::string waited;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = at + piece <= size ? piece : size - at;
        t.feed(reinterpret_cast<const char*>(data + at), n, waited);
        if (t.pending()) t.timeout(waited);
        if (t.pending()) finding("a timeout left a prefix pending");
    }
    checkDosForm(waited);
}

// Tokens: a byte below 0x60 is a printable character (0x20 + it, ESC and
// DEL excluded); otherwise a CSI sequence of (byte - 0x60) % 8 parameter
// bytes taken from the input, then a final byte from the input.
void tokens(const uint8_t* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        const uint8_t t = data[i++];
        KeyDecoder d;
        std::string out;
        if (t < 0x5F) {
            const char c = static_cast<char>(0x20 + t);
            d.feed(static_cast<uint8_t>(c), out);
            if (d.pending() || out != std::string(1, c))
                finding("a printable key did not come through as itself");
            continue;
        }
        std::string seq = "\x1b[";
        for (int n = (t - 0x60) % 8; n > 0 && i < size; --n)
            seq += static_cast<char>(0x30 + data[i++] % 0x10);  // 0-9 : ; < = > ?
        const uint8_t final = static_cast<uint8_t>(0x40 + (i < size ? data[i++] : 0) % 0x3F);  // @ to ~
        seq += static_cast<char>(final);
        d.feed(seq.data(), seq.size(), out);
        if (seq.size() == 3 && final == '[') {
            // ESC [ [ starts the Linux console's F1-F5: one byte more ends it.
            d.feed('A', out);
        }
        if (d.pending()) finding("a whole CSI sequence left the decoder waiting");
        // The keyboard enhancement's keys (CSI code ; modifiers u) are any key,
        // ESC and Enter among them, as one byte.
        const bool enhanced = final == 'u' && out.size() == 1 && out[0] != '\0';
        if (!out.empty() && !enhanced &&
            (out.size() != 2 || out[0] != '\0' || !knownScan(static_cast<uint8_t>(out[1]))))
            finding("a CSI sequence gave something other than one terminal key or nothing");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        tokens(data + 1, size - 1);
    else
        rawBytes(data[0], data + 1, size - 1);
    return 0;
}
