/*
 * Turns operator text into comparable or storable forms, working byte by byte on null-terminated
 * strings. Names are reduced to letters, digits and non-ASCII bytes or have their path characters
 * replaced, and dotted addresses become 32-bit words by a lenient or a strict reader.
 */
#include "core/programmer/text_helpers.h"

#include "core/input/formatting_settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool is_ascii_punctuation_or_blank(unsigned char c) {
    return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

}  // namespace

// out needs room for the whole text and its terminator. "Spot-1 L" gives "spot1l"; null returns 0
// and leaves out untouched.
int name_match_key(char* out, const char* text) {
    if (!text) return 0;
    size_t w = 0;
    for (const char* p = text; *p; ++p)
        if (!is_ascii_punctuation_or_blank(static_cast<unsigned char>(*p))) out[w++] = lower(*p);
    out[w] = 0;
    return 1;
}

int dashes_for_path_chars(char* text) {
    if (!text) return 0;
    for (char* p = text; *p; ++p)
        if (*p == '*' || *p == '\\' || *p == '/' || *p == '_') *p = '-';
    return 1;
}

// Characters other than digits and dots are skipped, and null or empty text gives 0. The shift
// guard ignores numbers after the fourth, since shifting a 32-bit word by 32 is undefined.
uint32_t parse_ip_address(const char* text) {
    uint32_t result = 0, number = 0;
    int shift = 0;
    for (const char* p = text; p && *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            number = number * 10 + uint32_t(*p - '0');
        } else if (*p == '.') {
            if (shift < 32) result |= (number & 0xFF) << shift;
            shift += 8;
            number = 0;
        }
    }
    if (shift < 32) result |= (number & 0xFF) << shift;
    return result;
}

bool parse_ipv4_strict(const char* text, uint32_t* address) {
    if (!text) return false;
    uint32_t result = 0;
    const char* p = text;
    for (int octet = 0; octet < 4; ++octet) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        int value = 0, digits = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            value = value * 10 + (*p++ - '0');
            // Checked after each digit, so value cannot overflow however long the text is.
            if (++digits > 3 || value > 255) return false;
        }
        result |= uint32_t(value) << (8 * octet);
        // The fourth octet does not advance p here, which leaves trailing text for the check
        // below.
        if (octet < 3 && *p++ != '.') return false;
    }
    if (*p) return false;
    *address = result;
    return true;
}
