#pragma once
// The console-link message: a 10-byte header ("KLCV", the sender's protocol version, a 24-bit
// length counting the whole message, the type) and a type-specific payload, all little-endian.
// Pure functions over byte buffers; the links (comms_links.h) frame and send them.
#include <cstddef>
#include <cstdint>

constexpr size_t comms_header_size = 10;
constexpr uint8_t comms_protocol_version = 10;
constexpr uint16_t comms_link_port = 4911;
constexpr uint16_t comms_request_port = 4910;
constexpr size_t comms_link_request_size = 28;
constexpr uint16_t comms_highest_type = 47;

// Message types the console builds or reads.
enum CommsType : uint16_t {
    comms_link_hello = 1, comms_channel_word_request = 2, comms_channel_words = 3, comms_link_flags = 6,
    comms_window_state = 7, comms_window_cell = 8, comms_window_title = 9, comms_window_list = 10,
    comms_window_action = 11, comms_client_window_size = 12, comms_window_open_state = 13,
    comms_button_texts = 14, comms_status_texts = 15, comms_remote_input = 16, comms_remote_dialog = 17,
    comms_key_lamps = 18, comms_main_fader_levels = 19, comms_calibration_end = 21, comms_console_closing = 26,
    comms_media_server_list = 27, comms_window_extras = 28, comms_item_sync = 29, comms_channel_ownership = 30,
    comms_consistency_table = 31, comms_item_command = 32, comms_vis_view = 35, comms_universe_setup = 36,
    comms_snapshot_request = 37, comms_snapshot_done = 38, comms_channel_action = 39, comms_selection = 40,
    comms_selection_object = 41, comms_layout_item_move = 42, comms_selection_copy = 43, comms_focus_line = 44,
    comms_programmer_sync = 45, comms_wing_lamps = 46, comms_builtin_wing_lamps = 47,
};

// Link-flags word bits.
enum LinkFlag : uint16_t {
    link_full_remote = 0x0001, link_block_size_mask = 0x000e, link_windows_only = 0x0010, link_muted = 0x0020,
    link_keyboard_mode = 0x0040, link_show_sync = 0x0080, link_follow_screens = 0x0100, link_visualiser = 0x0200,
    link_single_window = 0x0400, link_own_numbering = 0x0800,
};
constexpr uint16_t link_not_console_mask = link_visualiser | link_single_window;

inline uint16_t get_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t get_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline void put_u16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The length a header announces: the u16 at offset 6, plus byte 5 as bits 16-23 from version 7 on.
uint32_t comms_header_length(const uint8_t* header);
// A header is valid with the magic and a length above 9 and below the limit.
bool comms_header_valid(const uint8_t* header, uint32_t limit);
uint16_t comms_message_type(const uint8_t* message);
// Magic, version 10 and the length (bytes 0-7); the builder fills the type and payload.
void stamp_comms_header(uint8_t* message, uint32_t length);
// 60000 bytes up to 18 universes, else ten times the channel count.
uint32_t comms_message_limit_for(int universes);

// Builders write the type and payload from offset 8 and return the message length.
size_t build_link_hello(uint8_t* out, uint16_t hello_flags);
size_t build_link_flags(uint8_t* out, uint16_t link_flags);
size_t build_console_closing(uint8_t* out, uint16_t kind);
// The whole 28-byte UDP request, header included (the type field is left 0).
size_t build_link_request(uint8_t* out, uint16_t link_flags, const char* identity);

// The flags a link request carries; false when the datagram is no link request at all (no
// magic, or more than 12 bytes with type 22).
bool read_link_request(const uint8_t* data, size_t length, uint16_t& flags);
// The flags of a type-6 message of the given length (10 bytes: no flags, read as 0).
uint16_t read_link_flags(const uint8_t* message, uint32_t length);
