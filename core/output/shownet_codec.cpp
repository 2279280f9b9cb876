#include "core/output/shownet_codec.h"

#include <algorithm>
#include <cstring>

namespace {

void put16le(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint16_t get16le(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint16_t first_index_block = 11;

}  // namespace

size_t encode_shownet_runs(const uint8_t* v, int n, uint8_t (&out)[512]) {
    const int limit = 512;
    int p = 0;
    int i = 0;
    while (i < n && p < limit) {
        int run = 1;
        while (i + run < n && run < 127 && v[i + run] == v[i]) ++run;
        if (run >= 3) {
            if (p + 2 > limit) break;
            out[p++] = uint8_t(0x80 + run);
            out[p++] = v[i];
            i += run;
            continue;
        }
        int k = i + 1;
        while (k < n - 2 && k - i < 127 && !(v[k] == v[k + 1] && v[k + 1] == v[k + 2])) ++k;
        const int length = k - i;
        if (p + 1 + length > limit) break;
        out[p++] = uint8_t(length);
        std::memcpy(out + p, v + i, size_t(length));
        p += length;
        i = k;
    }
    // A form as long as the slot count reads as raw data at the receiver.
    if (i < n || p >= shownet_slot_count) return 0;
    return size_t(p);
}

size_t build_shownet_dmx(uint8_t* out, uint32_t source, uint16_t port_address, uint16_t sequence,
                         const uint8_t* values) {
    if (port_address >= shownet_address_limit) return 0;
    std::memset(out, 0, shownet_datagram_size);
    out[0] = 0x80;
    out[1] = 0x8F;
    std::memcpy(out + 2, &source, 4);
    put16le(out + 6, uint16_t(port_address * 512 + 1));
    put16le(out + 14, shownet_slot_count);
    uint8_t runs[512];
    size_t encoded = encode_shownet_runs(values, shownet_slot_count, runs);
    if (encoded != 0)
        std::memcpy(out + shownet_data_offset, runs, encoded);
    else {
        encoded = shownet_slot_count;
        std::memcpy(out + shownet_data_offset, values, encoded);
    }
    put16le(out + 22, first_index_block);
    put16le(out + 24, uint16_t(first_index_block + encoded));
    out[32] = uint8_t(sequence >> 8);
    out[33] = uint8_t(sequence);
    out[36] = 0x90;
    out[37] = 1;
    std::memcpy(out + 38, "console1", 9);
    return shownet_datagram_size;
}

bool decode_shownet_datagram(const uint8_t* data, size_t length, ShownetDmx& dmx) {
    if (length < shownet_data_offset || data[0] != 0x80) return false;
    const uint16_t first = get16le(data + 6);
    if (first % 512 == 0) return false;
    const int encoded = int(get16le(data + 24)) - int(get16le(data + 22));
    if (encoded < 0 || size_t(encoded) > length - shownet_data_offset) return false;
    std::memcpy(&dmx.source, data + 2, 4);
    dmx.universe = uint16_t(first / 512);
    dmx.offset = first % 512 - 1;
    std::memset(dmx.image, 0, sizeof dmx.image);
    const int room = 512 - dmx.offset;
    const uint8_t* in = data + shownet_data_offset;
    uint8_t* to = dmx.image + dmx.offset;
    if (encoded == get16le(data + 14)) {
        dmx.count = std::min(encoded, room);
        std::memcpy(to, in, size_t(dmx.count));
        return true;
    }
    int used = 0;
    int made = 0;
    while (used < encoded && made < room) {
        const uint8_t code = in[used++];
        if (code & 0x80) {
            if (used >= encoded) break;
            const int n = std::min<int>(code & 0x7F, room - made);
            std::memset(to + made, in[used++], size_t(n));
            made += n;
        } else {
            const int n = std::min<int>({code, room - made, encoded - used});
            std::memcpy(to + made, in + used, size_t(n));
            made += n;
            used += code;
        }
    }
    dmx.count = made;
    return true;
}
