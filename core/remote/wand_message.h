#pragma once
// The wand's datagrams: a 22-byte header ("KLVD", version 2, sequence, type, payload length,
// little-endian) and a payload, the whole message scrambled with a rolling XOR key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/net/comms_message.h"   // get_u16, put_u16, put_u32: the one little-endian byte reader

constexpr uint16_t wand_port = 4920;
constexpr size_t wand_header_size = 22;
// The window list is the longest message the console sends.
constexpr size_t wand_payload_capacity = 1310;
constexpr size_t wand_receive_capacity = 1500;

enum WandMessageType : uint16_t {
    wand_hello = 1, wand_key = 2, wand_encoder = 3, wand_exec_button = 4, wand_colour = 5, wand_exec_page_request = 6,
    wand_attribute_names_request = 7, wand_window_request = 8, wand_window_items_request = 9, wand_window_list_request = 10,
    wand_window_select_message = 11, wand_window_command_message = 12, wand_exec_bitmaps_request = 13, wand_exec_fader = 14,
    wand_exec_encoder = 15,
    wand_hello_answer = 0x8001, wand_status = 0x8002, wand_exec_page = 0x8003, wand_exec_names = 0x8004,
    wand_attribute_names = 0x8005, wand_window_state = 0x8006, wand_window_items = 0x8007, wand_window_columns = 0x8008,
    wand_window_list = 0x8009, wand_exec_bitmaps = 0x800B,
};

struct WandMessage {
    uint16_t type = 0;
    uint16_t sequence = 0;
    const uint8_t* payload = nullptr;
    size_t payload_length = 0;   // never past the datagram's end
};

// Scrambles n bytes in place with the first key byte; unscramble recovers the key from the magic.
void scramble_wand_message(uint8_t* bytes, size_t n, uint8_t key);
void unscramble_wand_message(uint8_t* bytes, size_t n);
// Unscrambles the datagram in place and reads its header: false for anything that is not a whole
// wand message (short, wrong magic or version, a payload length past the end).
bool decode_wand_message(uint8_t* bytes, size_t n, WandMessage* out);
// Writes the header for a payload of n bytes already in place at bytes + 22.
void fill_wand_header(uint8_t* bytes, uint16_t type, uint16_t sequence, uint16_t n);

// Little-endian payload words; 0 past the payload's end.
uint16_t wand_word(const WandMessage& m, size_t offset);
// The NUL-terminated text from offset, never read past the payload's end.
std::string wand_text(const WandMessage& m, size_t offset);
