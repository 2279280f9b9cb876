#pragma once
// The dialog state a remote-controlled console sends about its keyboard, confirm, select and fast
// dialogs, and its reading on the console that mirrors them. The message comes off the network:
// every length and count is checked against the bytes that arrived before anything is read.
//
// Layout (16-bit fields little-endian): kind, count, cursor, bitmap length, text length, then the
// bitmap bytes and the text block of NUL-terminated strings (the fast dialog's block ends with
// one 16-bit state word per option).
#include <cstddef>
#include <cstdint>

inline constexpr size_t dialog_state_header_size = 10;
inline constexpr size_t dialog_state_max_bitmap = 20;
inline constexpr size_t dialog_state_max_text = 9999;
inline constexpr int dialog_state_max_fast_options = 10;

// Kind: the low 3 bits the dialog, bit 8 open.
inline constexpr uint16_t dialog_state_keyboard = 0, dialog_state_keypad = 1, dialog_state_confirm = 2,
                          dialog_state_select = 3, dialog_state_fast = 4;
inline constexpr uint16_t dialog_state_open_flag = 0x8;
inline constexpr uint16_t dialog_state_dialog_mask = 0x7;

struct DialogStateMessage {
    uint16_t kind = 0, count = 0, cursor = 0;
    uint8_t bitmap[dialog_state_max_bitmap] = {};
    uint16_t bitmap_length = 0;
    const char* text = nullptr;   // points into the received bytes
    uint16_t text_length = 0;
};

// Writes a message into out; its size, or 0 when a length passes its limit or out is too small.
size_t write_dialog_state_message(uint8_t* out, size_t capacity, uint16_t kind, uint16_t count, uint16_t cursor,
                                  const uint8_t* bitmap, size_t bitmap_length, const char* text, size_t text_length);
// 1 when the bytes hold a whole message whose lengths stay within their limits and the bytes
// that came; 0 (and out untouched) otherwise.
int parse_dialog_state_message(const uint8_t* data, size_t size, DialogStateMessage& out);
// Copies string n of the text block (cut to fit out, always terminated); the length copied, or -1
// when the block has no string n. An unterminated last string ends at the block's end.
int dialog_state_string(const DialogStateMessage& message, int n, char* out, size_t out_size);
// The fast dialog's option states after string last_string: 1 when all count words (at most ten)
// lie inside the block.
int dialog_state_option_words(const DialogStateMessage& message, int last_string, uint16_t* words, int count);
