#include "core/remote/osc_text.h"

#include <cstring>
#include <string>

#include "core/programmer/osc_encode.h"
#include "core/remote/osc_output.h"

namespace {

bool printable(char c) { return c >= 0x20 && c <= 0x7e; }

bool address_char(char c) { return printable(c) && !std::strchr(" \"#*,?[\\]{}", c); }

// One argument token from position p; false when there is none or it fails: ended by a control
// character other than the text's end, or by a lone trailing backslash.
bool next_osc_text_token(const char* text, size_t& p, std::string& token) {
    token.clear();
    while (text[p] == ' ') ++p;
    while (text[p] == ',') ++p;
    while (text[p] && text[p] != ',' && printable(text[p])) {
        if (text[p] == '\\') {
            if (!text[p + 1]) return false;
            token += text[p++];
        }
        token += text[p++];
    }
    if (text[p] && text[p] != ',') return false;
    if (text[p]) ++p;
    while (!token.empty() && token.back() == ' ') token.pop_back();
    return !token.empty();
}

bool only_of(const std::string& s, const char* allowed) {
    for (char c : s)
        if (!std::strchr(allowed, c)) return false;
    return true;
}

}  // namespace

size_t build_osc_text_message(const char* whole, uint8_t* out, size_t capacity) {
    if (!whole) return 0;
    // The text is taken up to its first osc_text_max characters.
    char text[osc_text_max + 1];
    std::strncpy(text, whole, osc_text_max);
    text[osc_text_max] = 0;
    size_t p = 0;
    while (text[p] == ' ') ++p;
    if (text[p] != '/') return 0;
    std::string address;
    while (address_char(text[p])) address += text[p++];
    // The character ending the address is its separator; after blanks, the character following
    // them is (so "/x ,5" and "/x,5" carry 5, "/x 5" nothing).
    if (text[p] == ' ') {
        while (text[p] == ' ') ++p;
        if (text[p]) ++p;
    } else if (text[p]) {
        ++p;
    }

    std::string tags;
    std::string strings[osc_text_max];
    OscSlot slots[2 * osc_text_max];
    size_t slot = 0, string_count = 0;
    std::string token;
    // A token that fails ends the arguments; those before it stay.
    while (next_osc_text_token(text, p, token)) {
        const bool negative = token.find('-') != std::string::npos;
        if (only_of(token, "0123456789-")) {
            int64_t v = 0;
            bool fits = true;
            for (size_t i = 0; i < token.size() && fits; ++i)
                if (token[i] != '-' && (v = v * 10 + (token[i] - '0')) > int64_t(INT32_MAX) + negative) fits = false;
            if (!fits) break;   // no 32-bit integer: taken as a failing token
            tags += 'i';
            slots[slot++].word = uint32_t(negative ? -v : v);
        } else if (only_of(token, "0123456789-.")) {
            double whole_part = 0, fraction = 0, scale = 0;
            for (char c : token) {
                if (c == '.') {
                    scale = 0.1;   // a further point starts the tenths again
                } else if (c != '-') {
                    if (scale == 0) {
                        whole_part = whole_part * 10 + (c - '0');
                    } else {
                        fraction += (c - '0') * scale;
                        scale /= 10;
                    }
                }
            }
            double d = whole_part + fraction;
            if (negative) d = -d;
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            tags += 'f';
            slots[slot++].word = uint32_t(bits);
            slots[slot++].word = uint32_t(bits >> 32);
        } else {
            std::string& s = strings[string_count++];
            for (size_t i = 0; i < token.size(); ++i) {
                if (token[i] == '\\' && i + 1 < token.size() && token[i + 1] == ',') ++i;
                s += token[i];
            }
            tags += 's';
            slots[slot++].pointer = s.c_str();
        }
    }
    const int n = osc_encode_message(out, capacity, address.c_str(), tags.c_str(), slots);
    return n > 0 ? size_t(n) : 0;
}

OscTextMessage::OscTextMessage(const char* from) {
    std::strncpy(text, from ? from : "", osc_text_max);
    text[osc_text_max] = 0;
}

bool OscTextMessage::build(bool build_only) {
    if (!build_only && !osc_transmit_enabled()) return false;
    uint8_t bytes[512];
    const size_t n = build_osc_text_message(text, bytes, sizeof bytes);
    if (!n) return false;
    built = std::make_unique<uint8_t[]>(n);
    std::memcpy(built.get(), bytes, n);
    built_length = n;
    if (build_only) return true;
    osc_socket().send(built.get(), built_length);
    built.reset();
    built_length = 0;
    return true;
}
