/*
 * Encodes and decodes the header and the scrambling of wand messages. Both directions step the
 * same key sequence, in which each key byte depends on the previous key, the plain byte and its
 * index, so a message must be processed whole and from byte 0. A decoded payload points into the
 * caller's buffer, which must outlive it.
 */
#include "core/remote/wand_message.h"

#include <cstring>

namespace {

constexpr uint8_t magic[4] = {'K', 'L', 'V', 'D'};
// The protocol's fixed constant of the key sequence.
constexpr uint8_t key_constant = 0x5a;

uint8_t next_key(uint8_t key, uint8_t plain, size_t i) {
    // The sum wraps at 8 bits and is rotated left by 2: key 0, plain 0x4b, index 0 give 0xf1, then
    // 0xc7.
    const uint8_t k = uint8_t(key + plain + i - key_constant);
    return uint8_t((k << 2) | (k >> 6));
}

}  // namespace

void scramble_wand_message(uint8_t* bytes, size_t n, uint8_t key) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t plain = bytes[i];
        bytes[i] = plain ^ key;
        key = next_key(key, plain, i);
    }
}

void unscramble_wand_message(uint8_t* bytes, size_t n) {
    if (n == 0) return;
    // Byte 0 therefore comes out as 'K' for any input; the other magic bytes decide the match.
    uint8_t key = bytes[0] ^ magic[0];
    for (size_t i = 0; i < n; ++i) {
        const uint8_t plain = bytes[i] ^ key;
        bytes[i] = plain;
        key = next_key(key, plain, i);
    }
}

bool decode_wand_message(uint8_t* bytes, size_t n, WandMessage* out) {
    if (n < wand_header_size) return false;
    unscramble_wand_message(bytes, n);
    if (std::memcmp(bytes, magic, 4) != 0 || bytes[4] != 2) return false;
    const size_t length = size_t(get_u16(bytes + 20));
    // The size test above keeps this subtraction from wrapping; bytes after the stated length are
    // ignored.
    if (length > n - wand_header_size) return false;
    out->sequence = get_u16(bytes + 6);
    out->type = get_u16(bytes + 18);
    out->payload = bytes + wand_header_size;
    out->payload_length = length;
    return true;
}

void fill_wand_header(uint8_t* bytes, uint16_t type, uint16_t sequence, uint16_t n) {
    std::memset(bytes, 0, wand_header_size);
    std::memcpy(bytes, magic, 4);
    bytes[4] = 2;
    put_u16(bytes + 6, sequence);
    put_u16(bytes + 18, type);
    put_u16(bytes + 20, n);
}

uint16_t wand_word(const WandMessage& m, size_t offset) {
    // A word only half inside the payload also reads as 0.
    if (offset + 2 > m.payload_length) return 0;
    return get_u16(m.payload + offset);
}

std::string wand_text(const WandMessage& m, size_t offset) {
    if (offset >= m.payload_length) return {};
    const char* text = reinterpret_cast<const char*>(m.payload + offset);
    return std::string(text, strnlen(text, m.payload_length - offset));
}

