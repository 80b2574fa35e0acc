/*
 * Collects an article's bytes in memory as the stream hands them over, and on delivery sends them
 * in one escape sequence. open() gives the stream gather() and this object's address, so the
 * object must outlive the stream's calls to it. One chunk past the limit marks the article too
 * long, and deliver() then sends nothing.
 */
#include "reader/save_to_page.h"

#include "console/web_output.h"
#include "reader/caller_file_name.h"
#include "reader/save_stream.h"

namespace {

void appendBase64(std::string& out, std::string_view bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Without the unsigned casts a byte from 0x80 up could sign-extend over its neighbours.
        // "Man" is 0x4D616E: digits 19, 22, 5, 46, so "TWFu".
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        const char group[4] = {DIGITS[v >> 18], DIGITS[v >> 12 & 63], DIGITS[v >> 6 & 63], DIGITS[v & 63]};
        out.append(group, 4);
    }
    // One or two bytes left over are padded: "M" gives "TQ==", "Ma" gives "TWE=".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0u);
        const char group[4] = {DIGITS[v >> 18], DIGITS[v >> 12 & 63], two ? DIGITS[v >> 6 & 63] : '=', '='};
        out.append(group, 4);
    }
}

// The article on its way: the typed name and the file's bytes so far.
class SaveToPage : public SaveDestination {
public:
    Saved open(SaveStream& stream, const char* name) override {
        name_ = name;
        bytes_.clear();
        tooLong_ = false;
        stream.openTo(gather, this);
        return Saved::done;
    }

    Saved deliver() override {
        // Read before discard() resets the flag.
        const bool whole = !tooLong_;
        if (whole) {
            const std::string sequence = pageDownloadSequence(name_.c_str(), bytes_);
            sendToPage(sequence.data(), sequence.size());
        }
        discard();
        return whole ? Saved::done : Saved::notSent;
    }

    void discard() override {
        name_.clear();
        bytes_.clear();
        tooLong_ = false;
    }

private:
    static void gather(void* context, const char* bytes, size_t count) {
        auto& page = *static_cast<SaveToPage*>(context);
        // bytes_ never exceeds the limit, so the subtraction cannot wrap. The flag also refuses
        // later, smaller chunks, which would otherwise leave a hole.
        if (page.tooLong_ || count > PAGE_DOWNLOAD_MAX - page.bytes_.size()) {
            page.tooLong_ = true;
            return;
        }
        page.bytes_.append(bytes, count);
    }

    std::string name_;
    std::string bytes_;
    bool tooLong_ = false;
};

}  // namespace

std::unique_ptr<SaveDestination> saveToPage() {
    return std::make_unique<SaveToPage>();
}

std::string pageDownloadSequence(const char* typedName, std::string_view bytes) {
    char name[256];
    callerFileName(typedName, name, sizeof name);
    std::string out = "\x1b]1337;File=name=";
    appendBase64(out, name);
    out += ";size=" + std::to_string(bytes.size()) + ";inline=0:";
    appendBase64(out, bytes);
    // Base64 holds no control characters, so the first BEL is this one.
    out += '\a';
    return out;
}
