#include "core/remote/wand_message.h"

#include <cstring>

namespace {

constexpr uint8_t magic[4] = {'K', 'L', 'V', 'D'};
// The protocol's fixed constant of the key sequence.
constexpr uint8_t key_constant = 0x5a;

uint8_t next_key(uint8_t key, uint8_t plain, size_t i) {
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
    const size_t length = size_t(bytes[20] | bytes[21] << 8);
    if (length > n - wand_header_size) return false;
    out->sequence = uint16_t(bytes[6] | bytes[7] << 8);
    out->type = uint16_t(bytes[18] | bytes[19] << 8);
    out->payload = bytes + wand_header_size;
    out->payload_length = length;
    return true;
}

void fill_wand_header(uint8_t* bytes, uint16_t type, uint16_t sequence, uint16_t n) {
    std::memset(bytes, 0, wand_header_size);
    std::memcpy(bytes, magic, 4);
    bytes[4] = 2;
    put_wand_word(bytes + 6, sequence);
    put_wand_word(bytes + 18, type);
    put_wand_word(bytes + 20, n);
}

uint16_t wand_word(const WandMessage& m, size_t offset) {
    if (offset + 2 > m.payload_length) return 0;
    return uint16_t(m.payload[offset] | m.payload[offset + 1] << 8);
}

std::string wand_text(const WandMessage& m, size_t offset) {
    if (offset >= m.payload_length) return {};
    const char* text = reinterpret_cast<const char*>(m.payload + offset);
    return std::string(text, strnlen(text, m.payload_length - offset));
}

void put_wand_word(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put_wand_long(uint8_t* p, uint32_t v) {
    put_wand_word(p, uint16_t(v));
    put_wand_word(p + 2, uint16_t(v >> 16));
}
