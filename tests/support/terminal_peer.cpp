#include "tests/support/terminal_peer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// xterm's own sixteen.
constexpr uint32_t XTERM_COLOURS[16] = {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd,
                                        0x00cdcd, 0xe5e5e5, 0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00,
                                        0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff};

// Numbers of a parameter string split at ';' (empty ones as 0).
std::vector<int> numbers(std::string_view params) {
    std::vector<int> out;
    std::string current;
    for (char c : params) {
        if (c == ';') {
            out.push_back(std::atoi(current.c_str()));
            current.clear();
        } else {
            current += c;
        }
    }
    out.push_back(std::atoi(current.c_str()));
    return out;
}

std::vector<std::string_view> fields(std::string_view body) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i <= body.size(); ++i)
        if (i == body.size() || body[i] == ';') {
            out.push_back(body.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// rgb:R/G/B with 1 to 4 hex digits a component, as 0xRRGGBB.
bool parseColour(std::string_view text, uint32_t& rgb) {
    if (text.substr(0, 4) != "rgb:") return false;
    text.remove_prefix(4);
    rgb = 0;
    for (int c = 0; c < 3; ++c) {
        const size_t slash = text.find('/');
        const std::string hex(text.substr(0, slash));
        if (hex.empty() || hex.size() > 4) return false;
        unsigned v = static_cast<unsigned>(std::strtoul(hex.c_str(), nullptr, 16));
        const unsigned max = (1u << (4 * hex.size())) - 1;
        v = (v * 255 + max / 2) / max;
        rgb = rgb << 8 | v;
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    }
    return true;
}

}  // namespace

TerminalPeer::TerminalPeer(PeerKind kind) : kind_(kind) {
    for (int n = 0; n < 16; ++n) palette_[n] = XTERM_COLOURS[n];
    modes_ = {{7, true}, {25, true}, {1036, false}};
}

uint32_t TerminalPeer::configured(int n) {
    return XTERM_COLOURS[n & 15];
}

bool TerminalPeer::mode(int mode) const {
    const auto m = modes_.find(mode);
    return m != modes_.end() && m->second;
}

std::string TerminalPeer::take(std::string_view written) {
    std::string answers;
    for (char c : written) {
        if (pending_.empty()) {
            if (c == '\x1b') pending_ = c;
            continue;
        }
        pending_ += c;
        control(answers);
    }
    return answers;
}

// pending_ holds an escape sequence so far: acted on once it is whole.
void TerminalPeer::control(std::string& answers) {
    const std::string& s = pending_;
    if (s.size() < 2) return;
    if (s[1] == ']') {
        const bool bel = s.back() == '\a', st = s.size() >= 4 && s.compare(s.size() - 2, 2, "\x1b\\") == 0;
        if (!bel && !st) return;
        const std::string body = s.substr(2, s.size() - 2 - (bel ? 1 : 2));
        osc(body, bel ? "\a" : "\x1b\\", answers);
        pending_.clear();
        return;
    }
    if (s[1] != '[') {
        // ESC and an intermediate wait for the final; any other pair is whole.
        if (s.size() == 2 && s[1] >= 0x20 && s[1] <= 0x2f) return;
        pending_.clear();
        return;
    }
    const unsigned char final = static_cast<unsigned char>(s.back());
    if (s.size() < 3 || final < 0x40 || final > 0x7e) return;
    std::string_view params(s);
    params = params.substr(2, params.size() - 3);
    const bool priv = !params.empty() && params[0] == '?';
    const bool dollar = !params.empty() && params.back() == '$';
    if (priv && dollar && final == 'p') {  // DECRQM
        const int mode = std::atoi(std::string(params.substr(1)).c_str());
        const auto m = modes_.find(mode);
        const int state = m == modes_.end() ? 0 : m->second ? 1 : 2;
        answers += "\x1b[?" + std::to_string(mode) + ";" + std::to_string(state) + "$y";
    } else if (priv && (final == 'h' || final == 'l')) {
        for (int mode : numbers(params.substr(1))) modes_[mode] = final == 'h';
    } else if (priv && (final == 's' || final == 'r') && kind_.savesModes) {
        for (int mode : numbers(params.substr(1))) {
            if (final == 's')
                saved_[mode] = this->mode(mode);
            else if (saved_.count(mode))
                modes_[mode] = saved_[mode];
        }
    } else if (final == 'c' && !params.empty() && params[0] == '>') {
        if (kind_.identity) answers += kind_.identity;
    } else if (final == 'c' && (params.empty() || params == "0")) {
        answers += "\x1b[?62;22c";
    }
    pending_.clear();
}

void TerminalPeer::osc(std::string_view body, std::string_view end, std::string& answers) {
    const std::vector<std::string_view> f = fields(body);
    if (f[0] == "4") {
        for (size_t i = 1; i + 1 < f.size(); i += 2) {
            const int n = std::atoi(std::string(f[i]).c_str());
            if (n < 0 || n > 15) continue;
            if (f[i + 1] == "?" && kind_.answersPalette) {
                char text[64];
                const uint32_t c = palette_[n];
                std::snprintf(text, sizeof text, "\x1b]4;%d;rgb:%02x%02x/%02x%02x/%02x%02x", n, c >> 16,
                              c >> 16, c >> 8 & 0xff, c >> 8 & 0xff, c & 0xff, c & 0xff);
                answers += text;
                answers += end;
            } else if (f[i + 1] != "?") {
                parseColour(f[i + 1], palette_[n]);
            }
            if (kind_.listTakesFirstOnly) break;
        }
    } else if (f[0] == "104") {
        if (f.size() == 1 && kind_.bareResetWorks)
            for (int n = 0; n < 16; ++n) palette_[n] = XTERM_COLOURS[n];
        for (size_t i = 1; i < f.size(); ++i) {
            const int n = std::atoi(std::string(f[i]).c_str());
            if (n >= 0 && n < 16) palette_[n] = XTERM_COLOURS[n];
            if (kind_.listTakesFirstOnly) break;
        }
    }
}
