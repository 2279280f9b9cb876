/*
 * Builds and reads the interface's HID reports in buffers the caller provides. The keys come from
 * the latest clock report and feed a running mask that changes with each byte, so both ends must
 * step through it in the same order. Output and data reports use different mask steps and are not
 * each other's inverse.
 */
#include "core/output/polvane_codec.h"

#include <algorithm>
#include <cstring>

// The extern declaration in the header gives this constant external linkage; without it the name
// would be local to this file.
const PolvaneScramble polvane_scramble;

bool read_polvane_clock(const uint8_t* report, size_t length, PolvaneKeys& keys) {
    if (length < 8 || report[0] != polvane_clock) return false;
    keys.b = uint8_t(report[1] ^ polvane_scramble.key_b);
    keys.a = uint8_t(report[2] ^ polvane_scramble.key_a);
    keys.c = report[5];
    return true;
}

size_t build_polvane_output_report(uint8_t* out, const PolvaneKeys& keys, uint16_t offset, const uint8_t* chunk,
                                   size_t count, uint8_t random_byte) {
    std::memset(out, 0, polvane_output_report_size);
    out[0] = polvane_output;
    count = std::min(count, polvane_report_channels);
    if (chunk && count) std::memcpy(out + 1, chunk, count);
    // Bit 0 carries bit 8 of the offset and the random byte fills the rest: offset 456 with random
    // 0x15 gives 0x2A | 1 = 0x2B.
    const uint8_t g = uint8_t(((offset >> 8) & 1) | (random_byte << 1));
    out[58] = keys.c;
    out[59] = uint8_t(g ^ keys.a);
    out[60] = rotate_left8(uint8_t(g ^ (offset & 0xFF) ^ keys.b), keys.b % 8);
    // The mask starts from the finished byte 60, so that byte must be set first. The loop covers
    // bytes 1 to 57, unused zeros included.
    uint8_t u = uint8_t(keys.b + out[60] + g), v = uint8_t(g + polvane_scramble.output_step);
    for (size_t i = 1; i <= polvane_report_channels; ++i) {
        out[i] ^= u;
        u = rotate_left8(uint8_t(uint8_t((u + 57) ^ keys.a) + v), 1);
        v = uint8_t(v + g);
    }
    return polvane_output_report_size;
}

bool read_polvane_data_report(const uint8_t* report, size_t length, const PolvaneKeys& keys, uint16_t& offset,
                              uint8_t* bytes) {
    if (length < polvane_output_report_size || report[0] != polvane_data) return false;
    const uint8_t h = uint8_t(report[60] ^ keys.a);
    // A low byte of 0xC8 and a high byte of 1 give 456. The result can be as high as 65535, so
    // callers check it before using it as an index.
    offset = uint16_t(uint8_t(report[2] ^ keys.b ^ h) + 256 * uint8_t(h ^ report[1] ^ polvane_scramble.offset));
    uint8_t t = uint8_t(h + polvane_scramble.input_running), o = uint8_t(h + polvane_scramble.input_step);
    for (size_t i = 0; i < polvane_report_channels; ++i) {
        bytes[i] = uint8_t(t ^ report[3 + i]);
        t = rotate_left8(uint8_t(o + uint8_t(uint8_t(t + polvane_scramble.input_add) ^ keys.b)), 1);
        o = uint8_t(o + h);
    }
    return true;
}

size_t build_polvane_start_report(uint8_t* out) {
    std::memset(out, 0, 9);
    out[0] = polvane_start_application;
    out[1] = 0x10;
    return 9;
}

size_t build_polvane_mode_report(uint8_t* out, uint8_t mode) {
    std::memset(out, 0, 9);
    out[0] = polvane_set_mode;
    out[3] = mode;
    return 9;
}

size_t build_polvane_rdm_header(uint8_t* out, size_t length, uint8_t expect_reply) {
    std::memset(out, 0, 17);
    out[0] = polvane_rdm_header;
    out[1] = 1;
    // A request of 25 bytes is announced as 23; one below 2 gives 0 instead of wrapping.
    out[2] = uint8_t(length >= 2 ? length - 2 : 0);
    out[3] = expect_reply;
    return 17;
}
