#include "console/telnet_codec.h"

namespace telnet {
namespace {

// The options the reader takes part in; every other one is refused.
struct OptionRow {
    uint8_t option;
    bool ours;    // we WILL it
    bool theirs;  // they may WILL it: we answer DO
};

constexpr OptionRow OPTION_ROWS[] = {
    {OPT_BINARY, true, true},  // code page 437 passes 8-bit clean both ways
    {OPT_ECHO, true, false},   // the reader draws what is typed; the caller must not echo
    {OPT_SGA, true, true},     // a character at a time
};

const OptionRow* rowFor(uint8_t option) {
    for (const OptionRow& r : OPTION_ROWS)
        if (r.option == option) return &r;
    return nullptr;
}

bool acceptOurs(uint8_t option) {
    const OptionRow* r = rowFor(option);
    return r && r->ours;
}

bool acceptTheirs(uint8_t option) {
    const OptionRow* r = rowFor(option);
    return r && r->theirs;
}

void say(std::string& out, uint8_t verb, uint8_t option) {
    out += static_cast<char>(IAC);
    out += static_cast<char>(verb);
    out += static_cast<char>(option);
}

constexpr char GREETING[] = {'\xff', '\xfb', '\x01',   // IAC WILL ECHO
                             '\xff', '\xfb', '\x03',   // IAC WILL SGA
                             '\xff', '\xfb', '\x00',   // IAC WILL BINARY
                             '\xff', '\xfd', '\x00'};  // IAC DO BINARY

}  // namespace

std::string_view greeting() {
    return {GREETING, sizeof GREETING};
}

void escape(const char* bytes, size_t count, std::string& out) {
    for (size_t i = 0; i < count; ++i) {
        if (static_cast<uint8_t>(bytes[i]) == IAC) out += static_cast<char>(IAC);
        out += bytes[i];
    }
}

Codec::Codec() {
    for (int i = 0; i < 256; ++i) ours_[i] = theirs_[i] = askedOurs_[i] = askedTheirs_[i] = false;
    // The greeting has asked for these.
    askedOurs_[OPT_ECHO] = askedOurs_[OPT_SGA] = askedOurs_[OPT_BINARY] = true;
    askedTheirs_[OPT_BINARY] = true;
}

void Codec::receive(const char* bytes, size_t count, std::string& data, std::string& reply) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = static_cast<uint8_t>(bytes[i]);
        switch (state_) {
            case State::data:
            case State::cr:
                onData(byte, data);
                break;
            case State::iac:
                onIac(byte, data);
                break;
            case State::verb:
                onVerb(byte, reply);
                break;
            case State::sb:
                onSb(byte);
                break;
            case State::sbIac:
                onSbIac(byte);
                break;
        }
    }
}

void Codec::onData(uint8_t byte, std::string& data) {
    const bool afterCr = state_ == State::cr;
    state_ = State::data;
    if (byte == IAC) {
        state_ = State::iac;
        return;
    }
    // CR NUL is a CR; in binary mode the caller's bytes are data as they are.
    if (afterCr && byte == 0 && !theirs_[OPT_BINARY]) return;
    data += static_cast<char>(byte);
    if (byte == '\r') state_ = State::cr;
}

void Codec::onIac(uint8_t byte, std::string& data) {
    state_ = State::data;
    if (byte == IAC) {
        data += static_cast<char>(IAC);  // the data byte 255
    } else if (byte >= WILL) {
        verb_ = byte;  // WILL, WONT, DO, DONT: the option follows
        state_ = State::verb;
    } else if (byte == SB) {
        sbLength_ = 0;
        state_ = State::sb;
    }
    // NOP, AYT, break and the other commands carry nothing for the reader.
}

void Codec::onVerb(uint8_t option, std::string& reply) {
    state_ = State::data;
    switch (verb_) {
        case DO:
            if (acceptOurs(option)) {
                if (!ours_[option] && !askedOurs_[option]) say(reply, WILL, option);
                ours_[option] = true;
            } else {
                say(reply, WONT, option);
            }
            askedOurs_[option] = false;
            break;
        case DONT:
            if (ours_[option]) say(reply, WONT, option);  // agreed; a refusal of our offer needs no answer
            ours_[option] = false;
            askedOurs_[option] = false;
            break;
        case WILL:
            if (acceptTheirs(option)) {
                if (!theirs_[option] && !askedTheirs_[option]) say(reply, DO, option);
                theirs_[option] = true;
            } else {
                say(reply, DONT, option);
                theirs_[option] = false;
            }
            askedTheirs_[option] = false;
            break;
        case WONT:
            if (theirs_[option]) say(reply, DONT, option);
            theirs_[option] = false;
            askedTheirs_[option] = false;
            break;
    }
}

void Codec::onSb(uint8_t byte) {
    if (byte == IAC) {
        state_ = State::sbIac;
    } else if (++sbLength_ > SUBNEGOTIATION_MAX) {
        state_ = State::data;  // no end in sight: back to the caller's keys
    }
}

void Codec::onSbIac(uint8_t byte) {
    // IAC SE ends it; IAC IAC is a data byte inside it; nothing else belongs there.
    if (byte == SE) {
        state_ = State::data;
    } else {
        state_ = State::sb;
        if (++sbLength_ > SUBNEGOTIATION_MAX) state_ = State::data;
    }
}

}  // namespace telnet
