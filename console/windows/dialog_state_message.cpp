/*
 * Packs a dialog's state into one flat message and reads it back without copying the text. The
 * writer and the parser apply the same length limits, and the parser fills a DialogStateMessage
 * whose text still points into the caller's buffer, so that buffer must outlive it. The two
 * readers then walk the text block from its start for each request, using the lengths the parser
 * has checked.
 */
#include "console/windows/dialog_state_message.h"

#include <cstring>

namespace {

// Built byte by byte, so it works at odd addresses and on hosts of either byte order.
uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The offset of string n in the block, or -1.
long string_offset(const DialogStateMessage& m, int n) {
    if (n < 0 || !m.text) return -1;
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
        const void* end = std::memchr(m.text + at, 0, m.text_length - at);
        if (!end) return -1;
        at = size_t(static_cast<const char*>(end) - m.text) + 1;
        // In the 7-byte block Yes, NUL, No, NUL, string 1 starts at 4; string 2 would start at 7,
        // the block's end, so there is none.
        if (at >= m.text_length) return -1;
    }
    return at < m.text_length ? long(at) : -1;
}

void write_u16(uint8_t* p, size_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}

}  // namespace

size_t write_dialog_state_message(uint8_t* out, size_t capacity, uint16_t kind, uint16_t count, uint16_t cursor,
                                  const uint8_t* bitmap, size_t bitmap_length, const char* text, size_t text_length) {
    // Checked first: within these limits both lengths fit their 16-bit fields and the sum below
    // cannot wrap.
    if (bitmap_length > dialog_state_max_bitmap || text_length > dialog_state_max_text) return 0;
    const size_t size = dialog_state_header_size + bitmap_length + text_length;
    if (!out || capacity < size) return 0;
    write_u16(out, kind);
    write_u16(out + 2, count);
    write_u16(out + 4, cursor);
    write_u16(out + 6, bitmap_length);
    write_u16(out + 8, text_length);
    if (bitmap_length) std::memcpy(out + dialog_state_header_size, bitmap, bitmap_length);
    if (text_length) std::memcpy(out + dialog_state_header_size + bitmap_length, text, text_length);
    return size;
}

int parse_dialog_state_message(const uint8_t* data, size_t size, DialogStateMessage& out) {
    if (!data || size < dialog_state_header_size) return 0;
    DialogStateMessage m;
    m.kind = read_u16(data);
    m.count = read_u16(data + 2);
    m.cursor = read_u16(data + 4);
    m.bitmap_length = read_u16(data + 6);
    m.text_length = read_u16(data + 8);
    if (m.bitmap_length > dialog_state_max_bitmap || m.text_length > dialog_state_max_text) return 0;
    // The subtraction cannot wrap, as size was checked against the header above. Extra bytes after
    // the text are accepted.
    if (size - dialog_state_header_size < size_t(m.bitmap_length) + m.text_length) return 0;
    std::memcpy(m.bitmap, data + dialog_state_header_size, m.bitmap_length);
    m.text = reinterpret_cast<const char*>(data + dialog_state_header_size + m.bitmap_length);
    out = m;
    return 1;
}

int dialog_state_string(const DialogStateMessage& message, int n, char* out, size_t out_size) {
    if (!out || out_size == 0) return -1;
    out[0] = 0;
    const long at = string_offset(message, n);
    if (at < 0) return -1;
    const size_t left = message.text_length - size_t(at);
    const void* end = std::memchr(message.text + at, 0, left);
    size_t length = end ? size_t(static_cast<const char*>(end) - (message.text + at)) : left;
    // One byte is kept for the terminator: Cancel into a 4-byte out gives Can and returns 3.
    if (length > out_size - 1) length = out_size - 1;
    std::memcpy(out, message.text + at, length);
    out[length] = 0;
    return int(length);
}

int dialog_state_option_words(const DialogStateMessage& message, int last_string, uint16_t* words, int count) {
    if (count < 0 || count > dialog_state_max_fast_options || !words) return 0;
    const long at = string_offset(message, last_string);
    if (at < 0) return 0;
    const void* end = std::memchr(message.text + at, 0, message.text_length - size_t(at));
    // The words start right after this NUL, so here, unlike in dialog_state_string(), the string
    // must be terminated.
    if (!end) return 0;
    const size_t first = size_t(static_cast<const char*>(end) - message.text) + 1;
    // For a block of Go, NUL and two words, first is 3 and the block needs at least 7 bytes.
    if (first > message.text_length || message.text_length - first < size_t(count) * 2) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(message.text + first);
    for (int i = 0; i < count; ++i) words[i] = read_u16(p + 2 * i);
    return 1;
}
