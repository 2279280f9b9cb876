#pragma once
// Touch screens whose controller talks over the console's serial port: five-byte packets ("Ideal",
// "A1" and "Halm" touch) and ten-byte checksummed packets ("ELO touch"). Every position that
// differs from the last one reported becomes a touch on the monitor "Serial touch monitor" names.
// GUI thread only (the "serial ports" stage).
#include <cstddef>
#include <cstdint>

constexpr uint32_t touch_ideal = 4, touch_a1 = 8, touch_halm = 12, touch_elo = 16;

struct TouchReport {
    uint32_t x = 0, y = 0;
    bool pressed = false;
};

// type: 4, 8 or 12; bytes as they came from the port.
void feed_five_byte_touch(uint32_t type, const uint8_t* bytes, size_t length);
// One complete five-byte packet decoded; false for a type that has no five-byte packets.
bool decode_five_byte_touch(uint32_t type, const uint8_t packet[5], TouchReport* out);
// Ten-byte packets, bytes as they came; how many valid packets they completed.
int feed_elo_touch(const uint8_t* bytes, size_t length);

// Reads what the port has and feeds it to the reader of the protocol's type; the ten-byte reader
// takes at most 20 packets a call and leaves the rest waiting on the port.
int poll_five_byte_touch(uint32_t type);
int poll_elo_touch();
// Reads towards the next ten-byte packet; true when one is complete and valid.
bool read_elo_packet();

void reset_serial_touch();
// Touch monitors on USB are plain pointer devices here: there is nothing of theirs to read or
// reset ("usb touch" stage and the reset action).
int usb_touch_hook();
int reset_usb_touch_monitors();
