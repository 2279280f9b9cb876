/*
 * Reads OSC messages and bundles in place, without copying. parse_osc_message fills an OscMessage
 * that points into the caller's buffer, which must therefore outlive it; bundles yield such
 * messages one by one. The osc_arg_ readers judge the type by the first tag and check the length
 * before touching the data. Most of them move the arguments offset on, but tags stays put, so a
 * message is meant to be read for its first argument.
 */
#include "core/remote/osc_message.h"

#include <cmath>
#include <cstring>

namespace {

uint32_t big_endian_word(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

char first_tag(const OscMessage& m) { return m.tags ? m.tags[0] : 0; }

// Reads the 4 bytes at the cursor and moves the cursor past them.
bool word_at_cursor(OscMessage& m, uint32_t& word) {
    // Too few bytes left: the cursor stays where it is.
    if (!m.start || m.arguments + 4 > m.length) return false;
    word = big_endian_word(m.start + m.arguments);
    m.arguments += 4;
    return true;
}

bool float_at_cursor(OscMessage& m, float& value) {
    uint32_t word;
    if (!word_at_cursor(m, word)) return false;
    std::memcpy(&value, &word, 4);
    return true;
}

}  // namespace

int parse_osc_message(OscMessage& message, const uint8_t* buffer, size_t length) {
    message = OscMessage{};
    // The address is skipped up to its NUL first, so a comma inside it is not taken for the start
    // of the tags.
    size_t i = 0;
    while (i < length && buffer[i] != 0) ++i;
    while (i < length && buffer[i] != ',') ++i;
    if (i >= length) return -1;
    const size_t tags = i + 1;
    i = tags;
    while (i < length && buffer[i] != 0) ++i;
    if (i >= length) return -2;
    // Steps over the NUL and its padding to the next multiple of 4. For "/pb/1" with tag f the
    // comma is at 8 and the NUL at 10, so the arguments start at (10 + 4) & ~3 = 12.
    const size_t arguments = (i + 4) & ~size_t(3);
    if (arguments > length) return -2;
    message.start = buffer;
    message.length = length;
    message.tags = reinterpret_cast<const char*>(buffer + tags);
    message.arguments = arguments;
    return 0;
}

bool is_osc_bundle(const uint8_t* buffer, size_t length) {
    return length >= 16 && std::memcmp(buffer, "#bundle", 8) == 0;
}

uint64_t osc_bundle_time_tag(const OscBundle& bundle) {
    if (bundle.length < 16) return 0;
    return uint64_t(big_endian_word(bundle.start + 8)) << 32 | big_endian_word(bundle.start + 12);
}

bool next_bundle_element(OscBundle& bundle, OscMessage& message) {
    while (bundle.cursor + 4 <= bundle.length) {
        const int32_t size = int32_t(big_endian_word(bundle.start + bundle.cursor));
        const size_t body = bundle.cursor + 4;
        // Nothing after a wrong size can be located, so the bundle ends here; an element that
        // merely fails to parse is skipped.
        if (size < 0 || size_t(size) > bundle.length - body) {
            bundle.cursor = bundle.length;
            return false;
        }
        bundle.cursor = body + size_t(size);
        if (parse_osc_message(message, bundle.start + body, size_t(size)) == 0) return true;
    }
    bundle.cursor = bundle.length;
    return false;
}

// Integers are percent and floats a fraction of 1: integer 1 gives 1, float 1.0 gives 100. -1
// means no usable number.
int osc_arg_level100(OscMessage& m) {
    const char tag = first_tag(m);
    if (tag == 'i') {
        uint32_t word;
        if (!word_at_cursor(m, word)) return -1;
        const int32_t v = int32_t(word);
        return v < 0 ? 0 : v > 100 ? 100 : v;
    }
    if (tag == 'f') {
        float v;
        if (!float_at_cursor(m, v)) return -1;
        if (std::isnan(v) || v < 0) return 0;
        if (v > 1) return 100;
        return int(v * 100);
    }
    return -1;
}

int32_t osc_arg_int(OscMessage& m) {
    if (!m.tags) return -1;
    const char tag = first_tag(m);
    if (tag == 'i') {
        uint32_t word;
        return word_at_cursor(m, word) ? int32_t(word) : 0;
    }
    if (tag == 'f') {
        float v;
        if (!float_at_cursor(m, v) || std::isnan(v)) return 0;
        // Converting a float outside the int32 range is undefined, so both ends are clamped first.
        if (v >= 2147483647.0f) return INT32_MAX;
        if (v <= -2147483648.0f) return INT32_MIN;
        return int32_t(v);
    }
    return 0;
}

bool osc_arg_bool(OscMessage& m) {
    const char tag = first_tag(m);
    // No argument at all means on; a string or other type means off.
    if (tag == 0) return true;
    if (tag == 'i') {
        uint32_t word;
        return word_at_cursor(m, word) && word != 0;
    }
    if (tag == 'f') {
        float v;
        return float_at_cursor(m, v) && v != 0;   // a NaN is true
    }
    return false;
}

bool osc_arg_numeric(const OscMessage& m) { return first_tag(m) == 'i' || first_tag(m) == 'f'; }

const char* osc_next_string(OscMessage& m) {
    if (first_tag(m) != 's' || !m.start) return nullptr;
    const size_t begin = m.arguments;
    size_t end = begin;
    while (end < m.length && m.start[end] != 0) ++end;
    // A string without its NUL inside the message is refused and the cursor stays.
    if (end >= m.length) return nullptr;
    m.arguments = (end + 4) & ~size_t(3);
    return reinterpret_cast<const char*>(m.start + begin);
}

// Leaves the cursor in place, unlike the other readers.
bool osc_arg_midi(const OscMessage& m, uint8_t (&bytes)[4]) {
    if (!m.start || m.arguments + 4 > m.length) return false;
    std::memcpy(bytes, m.start + m.arguments, 4);
    return true;
}
