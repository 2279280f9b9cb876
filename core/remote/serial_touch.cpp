#include "core/remote/serial_touch.h"

#include "core/input/setup_options.h"
#include "core/input/touch_input.h"
#include "core/output/serial_ports.h"

namespace {

constexpr int elo_packets_per_call = 20;

struct FiveByteState {
    uint8_t packet[5] = {};
    int state = 0;
} five;

struct EloState {
    uint8_t packet[10] = {};
    int count = 0;
    uint8_t checksum = 0xaa;
    int last_read = 0;   // bytes the last read gave, below 1 when the port had none or failed
} elo;

// The last touch reported, per packet family; it starts as an untouched screen at 0, 0.
struct LastTouch {
    TouchReport touch;
} last_five, last_elo;

// The monitor the touch handler is told: the setting (0 "Monitor 1" ... 4 "Monitor 1 Duplicate"),
// one further on while the console core's monitor offset is set.
uint32_t touch_monitor() { return setup_value(opt_serial_touch_monitor) + (monitor_offset_flag ? 1 : 0); }

void report(LastTouch& last, const TouchReport& t, bool keep_pressed) {
    if (last.touch.x == t.x && last.touch.y == t.y && last.touch.pressed == t.pressed) return;
    handle_touch(touch_monitor(), t.x, t.y, t.pressed ? 1 : 0);
    const bool pressed = keep_pressed ? last.touch.pressed : t.pressed;
    last.touch = {t.x, t.y, pressed};
}

// An 11-bit value of the "Ideal" controller from its high and low bytes.
uint32_t ideal_value(uint8_t high, uint8_t low) { return uint32_t(high & 0x7f) * 16 + (low >> 3); }

void take_elo_packet() {
    const uint8_t* p = elo.packet;
    if (p[1] != 'T') return;
    TouchReport t;
    t.x = uint32_t(p[3] | p[4] << 8);
    t.y = uint32_t(p[5] | p[6] << 8);
    t.pressed = (p[2] & 4) == 0;
    // A stream packet (bit 1) moves the touch without changing what is held.
    report(last_elo, t, (p[2] & 2) != 0);
}

}  // namespace

bool decode_five_byte_touch(uint32_t type, const uint8_t p[5], TouchReport* out) {
    switch (type) {
    case touch_a1:
        out->pressed = p[0] & 1;
        out->x = p[1] * 128u + p[2];
        out->y = p[3] * 128u + p[4];
        return true;
    case touch_halm:
        out->pressed = p[0] & 1;
        out->x = p[3] * 128u + p[4];
        out->y = 2048 - (p[1] * 128u + p[2]);
        return true;
    case touch_ideal: {
        const bool swapped = p[0] & 0x10;
        const uint32_t x = swapped ? ideal_value(p[2], p[1]) : ideal_value(p[1], p[2]);
        const uint32_t y = swapped ? ideal_value(p[4], p[3]) : ideal_value(p[3], p[4]);
        out->pressed = p[0] & 0x40;
        out->x = (2 * x) >> 4;
        out->y = (4096 - 2 * y) >> 4;
        return true;
    }
    default: return false;
    }
}

void feed_five_byte_touch(uint32_t type, const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        // A start byte begins a packet, also in the middle of one: the cut packet is dropped.
        if (b & 0x80) {
            five.packet[0] = b;
            five.state = 1;
            continue;
        }
        if (five.state == 0) continue;
        five.packet[five.state++] = b;
        if (five.state < 5) continue;
        five.state = 0;
        TouchReport t;
        if (decode_five_byte_touch(type, five.packet, &t)) report(last_five, t, false);
    }
}

namespace {

// One byte towards the next ten-byte packet; true when it completes a valid one.
bool feed_elo_byte(uint8_t b) {
    if (elo.count == 0 && b != 'U') return false;
    if (elo.count < 9) elo.checksum = uint8_t(elo.checksum + b);
    elo.packet[elo.count++] = b;
    if (elo.count < 10) return false;
    const bool valid = elo.packet[9] == elo.checksum;
    elo.count = 0;
    elo.checksum = 0xaa;
    return valid;
}

}  // namespace

int feed_elo_touch(const uint8_t* bytes, size_t length) {
    int packets = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!feed_elo_byte(bytes[i])) continue;
        ++packets;
        take_elo_packet();
    }
    return packets;
}

bool read_elo_packet() {
    uint8_t bytes[10];
    elo.last_read = serial_port_read(nullptr, bytes, 10 - elo.count);
    bool complete = false;
    for (int i = 0; i < elo.last_read; ++i) complete = feed_elo_byte(bytes[i]);
    return complete;
}

// Touch controllers read the port through the serial operations, which never see injected bytes:
// injection tests the text protocols, and a stray test string must not become a touch.
int poll_five_byte_touch(uint32_t type) {
    if (!serial_port_ready()) return 0;
    uint8_t bytes[255];
    const int n = serial_port_read(nullptr, bytes, sizeof bytes);
    if (n > 0) feed_five_byte_touch(type, bytes, size_t(n));
    return n > 0 ? 1 : 0;
}

int poll_elo_touch() {
    // Each read completes at most one packet, so no byte past the last packet taken is read.
    if (!serial_port_ready()) return 0;
    int read = 0, packets = 0;
    while (packets < elo_packets_per_call) {
        if (read_elo_packet()) {
            ++packets;
            take_elo_packet();
        }
        if (elo.last_read <= 0) break;
        read += elo.last_read;
    }
    return read > 0 ? 1 : 0;
}

void reset_serial_touch() {
    five = FiveByteState{};
    elo = EloState{};
    last_five = LastTouch{};
    last_elo = LastTouch{};
}

int usb_touch_hook() { return 0; }

int reset_usb_touch_monitors() { return 1; }
