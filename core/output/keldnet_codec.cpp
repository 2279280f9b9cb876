#include "core/output/keldnet_codec.h"

#include <cstring>

// Both key sets are shared with the nodes' firmware.
const KeldnetKey keldnet_console_key{0x5A3C, 0xA55A, 0x1D27, 5};
const KeldnetKey keldnet_node_key{0x3C96, 0x6E91, 0x0B53, 7};

namespace {

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint16_t rotate_right(uint16_t v, unsigned n) {
    n &= 15;
    return n == 0 ? v : uint16_t(v >> n | v << (16 - n));
}
uint16_t next_state(uint16_t travelled, size_t index, const KeldnetKey& key) {
    return uint16_t(rotate_right(uint16_t(travelled ^ key.mask), unsigned(index * key.step % 16)) - key.subtrahend);
}

const KeldnetKindInfo kinds[] = {
    {KeldnetKind::eight_port, 8, 8, 0, 0, {3, 3, 3, 3, 3, 3, 3, 3}},
    {KeldnetKind::five_port, 5, 4, 1, 1, {3, 3, 3, 3, 2}},
    {KeldnetKind::four_port, 4, 4, 0, 0, {3, 3, 3, 3}},
    {KeldnetKind::three_port, 3, 2, 1, 1, {}},
    {KeldnetKind::two_output, 2, 2, 0, 0, {1, 1}},
    {KeldnetKind::output_and_input, 2, 1, 1, 1, {1, 2}},
    {KeldnetKind::other, 0, 4, 0, 0, {}},
};

}  // namespace

void keldnet_encode(uint8_t* data, size_t length, const KeldnetKey& key) {
    uint16_t s = key.initial;
    for (size_t i = 0; i < length / 2; ++i) {
        const uint16_t scrambled = uint16_t(get16(data + 2 * i) ^ s);
        put16(data + 2 * i, scrambled);
        s = next_state(scrambled, i, key);
    }
}

void keldnet_decode(uint8_t* data, size_t length, const KeldnetKey& key) {
    uint16_t s = key.initial;
    for (size_t i = 0; i < length / 2; ++i) {
        const uint16_t received = get16(data + 2 * i);
        put16(data + 2 * i, uint16_t(received ^ s));
        s = next_state(received, i, key);
    }
}

void keldnet_scramble(uint8_t* data, size_t length) { keldnet_encode(data, length, keldnet_console_key); }
void keldnet_unscramble(uint8_t* data, size_t length) { keldnet_decode(data, length, keldnet_node_key); }

size_t build_keldnet_datagram(uint8_t* out, uint16_t random_word, uint16_t command, const uint8_t* payload,
                              size_t payload_length) {
    if (payload_length > keldnet_max_datagram - keldnet_header_size) payload_length = 0;
    std::memset(out, 0, keldnet_header_size);
    put16(out, random_word);
    std::memcpy(out + 4, "TOWZ", 4);
    put16(out + 8, command);
    put16(out + 10, 2);
    put16(out + 12, uint16_t(payload_length));
    if (payload_length) std::memcpy(out + keldnet_header_size, payload, payload_length);
    return keldnet_header_size + payload_length;
}

bool read_keldnet_datagram(const uint8_t* data, size_t length, KeldnetDatagram& d) {
    if (length < keldnet_header_size || std::memcmp(data + 4, "TOWZ", 4) != 0) return false;
    d.command = get16(data + 8);
    d.payload_length = get16(data + 12);
    if (d.payload_length > length - keldnet_header_size) return false;
    d.payload = data + keldnet_header_size;
    return true;
}

const KeldnetKindInfo& keldnet_kind_of(uint16_t product) {
    switch (product) {
    case keldnet_product_eight_port: return kinds[0];
    case keldnet_product_five_port: return kinds[1];
    case keldnet_product_four_port: return kinds[2];
    case keldnet_product_three_port: return kinds[3];
    case keldnet_product_two_output: return kinds[4];
    case keldnet_product_output_and_input: return kinds[5];
    default: return kinds[6];
    }
}
