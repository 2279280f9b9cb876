#pragma once
// The capture of the serial traffic between the console and its front panel and wings: a ring the
// panel I/O appends to while capture is on, framed into messages (a command byte with bit 7 clear,
// then data bytes with bit 7 set) and decoded into lines for the board test's DEBUG view.
#include <cstddef>
#include <cstdint>

inline constexpr int panel_traffic_size = 10000;

struct PanelTrafficRing {
    uint8_t bytes[panel_traffic_size] = {};
    int32_t write_pos = 0;
    bool capture = true;
    bool auto_refresh = false;
    bool wide_hex = false;
    uint16_t first_start = 0;
    int32_t span = 0;       // bytes from first_start to the write position
    int32_t current = -1;   // ring position of the current message, -1 for none
    int32_t current_offset = 0;
    uint16_t current_number = 0;
    uint16_t current_length = 0;
    uint8_t message[255] = {};
};
extern PanelTrafficRing panel_traffic_ring;

// Appends a block while capture is on, wrapping at the ring's end.
void append_panel_traffic(const uint8_t* bytes, int length);
// Zeroes the ring (RESET).
void reset_panel_traffic();
// The length in bytes of the message whose command byte is at position, command byte included.
int panel_message_length(int position);
// The text of one message (at least 2 bytes of room for the data); 1 when the console sends such
// a message (Tx), 0 when the panel sends it (Rx).
int decode_panel_message(char* out, size_t size, const uint8_t* message, int length);
// Copies the message at position into the message buffer and returns its length.
int fetch_panel_message(int position);
// Frames the ring from its oldest whole message: firstStart, and the number of messages.
int frame_panel_traffic();
// Makes message n current (-1 when n lies beyond the captured messages).
void seek_panel_message(uint16_t n);
