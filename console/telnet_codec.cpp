#include "console/telnet_codec.h"

#include <algorithm>
#include <array>

namespace telnet {
namespace {

// The options the reader takes part in; every other one is refused. What is
// offered and asked is said in the greeting, in this order.
struct OptionRow {
    uint8_t option;
    bool ours;    // we WILL it
    bool theirs;  // they may WILL it: we answer DO
    bool offer;   // the greeting says WILL
    bool ask;     // the greeting says DO
};

constexpr OptionRow OPTION_ROWS[] = {
    {OPT_ECHO, true, false, true, false},   // the reader draws what is typed; the caller must not echo
    {OPT_SGA, true, true, true, false},     // a character at a time
    {OPT_BINARY, true, true, true, true},   // code page 437 passes 8-bit clean both ways
    {OPT_TTYPE, false, true, false, true},  // which screen the client shows
    {OPT_NAWS, false, true, false, true},   // how big it is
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

constexpr size_t greetingLength() {
    size_t n = 0;
    for (const OptionRow& r : OPTION_ROWS) n += 3 * (r.offer + r.ask);
    return n;
}

constexpr std::array<char, greetingLength()> makeGreeting() {
    std::array<char, greetingLength()> g{};
    size_t at = 0;
    const auto put = [&](uint8_t verb, uint8_t option) {
        g[at++] = static_cast<char>(IAC);
        g[at++] = static_cast<char>(verb);
        g[at++] = static_cast<char>(option);
    };
    for (const OptionRow& r : OPTION_ROWS) {
        if (r.offer) put(WILL, r.option);
        if (r.ask) put(DO, r.option);
    }
    return g;
}

constexpr std::array<char, greetingLength()> GREETING = makeGreeting();

// IAC SB TERMINAL-TYPE SEND IAC SE: the next name, please.
constexpr char SEND_NAME[] = {'\xff', '\xfa', OPT_TTYPE, TTYPE_SEND, '\xff', '\xf0'};

// A terminal-type name's bytes (RFC 1091 names are letters, digits and a few
// marks); anything else is no name.
bool nameByte(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
           ch == '.' || ch == '/' || ch == '_' || ch == '+';
}

char lower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

int side(uint8_t high, uint8_t low) {
    return high << 8 | low;
}

}  // namespace

std::string_view greeting() {
    return {GREETING.data(), GREETING.size()};
}

void escape(const char* bytes, size_t count, std::string& out) {
    for (size_t i = 0; i < count; ++i) {
        if (static_cast<uint8_t>(bytes[i]) == IAC) out += static_cast<char>(IAC);
        out += bytes[i];
    }
}

Codec::Codec() {
    for (int i = 0; i < 256; ++i) ours_[i] = theirs_[i] = askedOurs_[i] = askedTheirs_[i] = false;
    for (const OptionRow& r : OPTION_ROWS) {  // the greeting has asked for these
        askedOurs_[r.option] = r.offer;
        askedTheirs_[r.option] = r.ask;
    }
}

std::string_view Codec::terminalType(int index) const {
    if (index < 0 || index >= nameCount_) return {};
    return {names_[index], static_cast<size_t>(nameLengths_[index])};
}

Heard Codec::receive(const char* bytes, size_t count, std::string& data, std::string& reply) {
    heard_ = Heard{};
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
                onSbIac(byte, reply);
                break;
        }
    }
    return heard_;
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
        sbOverlong_ = false;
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
                if (!theirs_[option]) theirsOn(option, reply);
            } else {
                say(reply, DONT, option);
                theirs_[option] = false;
            }
            askedTheirs_[option] = false;
            break;
        case WONT:
            if (theirs_[option]) say(reply, DONT, option);
            theirsOff(option);
            askedTheirs_[option] = false;
            break;
    }
}

// The client has begun one of its options: the terminal type is asked for.
void Codec::theirsOn(uint8_t option, std::string& reply) {
    theirs_[option] = true;
    if (option == OPT_TTYPE && !namesSettled_ && !nameAsked_) {
        reply.append(SEND_NAME, sizeof SEND_NAME);
        nameAsked_ = true;
    }
}

// The client will not, or no longer, do an option: no more names come.
void Codec::theirsOff(uint8_t option) {
    const bool was = theirs_[option] || askedTheirs_[option];
    theirs_[option] = false;
    if (option == OPT_TTYPE && was && !namesSettled_) {
        nameAsked_ = false;
        namesSettled_ = heard_.terminalTypes = true;
    }
}

// The bytes between IAC SB and IAC SE: the first few kept, the rest counted
// past, however many; only IAC SE ends it.
void Codec::onSb(uint8_t byte) {
    if (byte == IAC)
        state_ = State::sbIac;
    else
        keep(byte);
}

void Codec::keep(uint8_t byte) {
    if (sbLength_ < SUBNEGOTIATION_KEPT)
        sb_[sbLength_++] = static_cast<char>(byte);
    else
        sbOverlong_ = true;
}

void Codec::onSbIac(uint8_t byte, std::string& reply) {
    // IAC SE ends it; IAC IAC is a data byte inside it; nothing else belongs
    // there and is passed over.
    state_ = State::sb;
    if (byte == SE) {
        state_ = State::data;
        if (!sbOverlong_) subnegotiation(reply);
    } else if (byte == IAC) {
        keep(IAC);
    }
}

// A whole subnegotiation of a sensible length: a terminal-type or window-size
// answer is read; anything else is not the reader's business.
void Codec::subnegotiation(std::string& reply) {
    if (sbLength_ < 1) return;
    const std::string_view rest(sb_ + 1, static_cast<size_t>(sbLength_ - 1));
    const uint8_t option = static_cast<uint8_t>(sb_[0]);
    if (!theirs_[option]) return;  // an answer to nothing we agreed on
    if (option == OPT_TTYPE && !rest.empty() && static_cast<uint8_t>(rest[0]) == TTYPE_IS)
        terminalTypeAnswer(rest.substr(1), reply);
    else if (option == OPT_NAWS)
        windowAnswer(rest);
}

// One name answered to our SEND: kept and the next asked for, until a name
// comes again (the client's list is over), the list is full, or the answer
// is no name.
void Codec::terminalTypeAnswer(std::string_view name, std::string& reply) {
    if (!nameAsked_ || namesSettled_) return;  // only answers to our question
    nameAsked_ = false;
    bool valid = !name.empty() && name.size() <= static_cast<size_t>(TERMINAL_NAME_MAX);
    for (char ch : name) valid = valid && nameByte(ch);
    bool again = false;
    if (valid) {
        char low[TERMINAL_NAME_MAX];
        for (size_t i = 0; i < name.size(); ++i) low[i] = lower(name[i]);
        const std::string_view lowered(low, name.size());
        for (int i = 0; i < nameCount_; ++i) again = again || terminalType(i) == lowered;
        if (!again) {
            std::copy(lowered.begin(), lowered.end(), names_[nameCount_]);
            nameLengths_[nameCount_++] = static_cast<int>(lowered.size());
        }
    }
    if (!valid || again || nameCount_ == TERMINAL_NAMES_MAX) {
        namesSettled_ = heard_.terminalTypes = true;
        return;
    }
    reply.append(SEND_NAME, sizeof SEND_NAME);
    nameAsked_ = true;
}

// W1 W0 H1 H0: both sides from 1 to WINDOW_SIDE_MAX, or the report is not believed.
void Codec::windowAnswer(std::string_view size) {
    if (size.size() != 4) return;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(size[i]); };
    const int columns = side(byte(0), byte(1)), rows = side(byte(2), byte(3));
    if (columns < 1 || columns > WINDOW_SIDE_MAX || rows < 1 || rows > WINDOW_SIDE_MAX) return;
    window_ = WindowSize{columns, rows};
    heard_.window = true;
}

}  // namespace telnet
