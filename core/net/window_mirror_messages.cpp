/*
 * Turns window, button, status and lamp state into message payloads and reads several of them
 * back. Fixed fields sit at set offsets; in the cell, title, button and status messages the texts
 * follow one another, so where each starts depends on those before it. put_text and take_text walk
 * these runs, and a builder and its reader must agree on offsets, order and text sizes. Builders
 * do not check the room in out, so the caller provides enough for the largest message.
 */
#include "core/net/window_mirror_messages.h"

#include "core/net/comms_message.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies a NUL-terminated text of at most size - 1 characters to out; the bytes written.
size_t put_text(uint8_t* out, const char* text, size_t size) {
    // Stopping at size - 1 keeps the read within a field of size bytes even when the field holds
    // no NUL.
    size_t n = strnlen(text, size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
    return n + 1;
}

// Reads the next NUL-terminated text at m[at] (before end) into out, cut to size - 1; false when
// the text runs past the end of the message.
bool take_text(const uint8_t* m, uint32_t end, uint32_t& at, char* out, size_t size) {
    const uint8_t* start = m + at;
    // The at < end test comes first because end - at is unsigned and would wrap to a huge search
    // length. On failure neither at nor out changes.
    const void* nul = at < end ? std::memchr(start, 0, end - at) : nullptr;
    if (!nul) return false;
    const size_t n = size_t(static_cast<const uint8_t*>(nul) - start);
    const size_t kept = std::min(n, size - 1);
    std::memcpy(out, start, kept);
    out[kept] = 0;
    // at moves past the whole text, not just the kept part, so the next one is still found: 50
    // characters read into a 40-byte field keep 39 and move at by 51.
    at += uint32_t(n + 1);
    return true;
}

}  // namespace

size_t build_window_state(uint8_t* out, const WindowStateMessage& state) {
    put_u16(out + 8, comms_window_state);
    for (int i = 0; i < window_state_words; ++i) put_u16(out + 10 + 2 * i, state.words[i]);
    return window_state_size;
}

bool read_window_state(const uint8_t* m, uint32_t length, WindowStateMessage& out) {
    if (length < window_state_size) return false;
    for (int i = 0; i < window_state_words; ++i) out.words[i] = get_u16(m + 10 + 2 * i);
    return true;
}

size_t build_window_cell(uint8_t* out, const WindowCellMessage& c) {
    put_u16(out + 8, comms_window_cell);
    put_u16(out + 10, c.window);
    put_u16(out + 12, c.position);
    put_u16(out + 14, c.word1);
    put_u16(out + 16, c.word2);
    put_u16(out + 18, 0);
    put_u32(out + 20, c.dword1);
    put_u32(out + 24, c.dword2);
    size_t at = 28;
    for (const char* t : c.text) at += put_text(out + at, t, mirrored_cell_text);
    // has_values decides the 0x40 bit, whatever flags holds, so the bit and the values agree in
    // the message: flags 0x41 without values goes out as 0x01.
    const uint16_t flags = uint16_t(c.has_values ? (c.flags | cell_values_flag) : (c.flags & ~cell_values_flag));
    put_u16(out + at, flags);
    at += 2;
    if (c.has_values)
        for (uint32_t v : c.values) {
            put_u32(out + at, v);
            at += 4;
        }
    // Three spare bytes close the cell (36 + the texts, 76 with the values).
    std::memset(out + at, 0, 3);
    return at + 3;
}

bool read_window_cell(const uint8_t* m, uint32_t length, bool with_flags, WindowCellMessage& out) {
    if (length < 31) return false;
    WindowCellMessage c;
    c.window = get_u16(m + 10);
    c.position = get_u16(m + 12);
    c.word1 = get_u16(m + 14);
    c.word2 = get_u16(m + 16);
    c.dword1 = get_u32(m + 20);
    c.dword2 = get_u32(m + 24);
    uint32_t at = 28;
    for (char* t : c.text)
        if (!take_text(m, length, at, t, mirrored_cell_text)) return false;
    // A cell that ends after its texts is still accepted, with flags 0. When the bit is set but
    // fewer than 40 bytes remain, has_values stays false while flags keeps the bit, so has_values
    // is the one to test before using values.
    if (with_flags && at + 2 <= length) {
        c.flags = get_u16(m + at);
        at += 2;
        if ((c.flags & cell_values_flag) && at + 40 <= length) {
            c.has_values = true;
            for (uint32_t& v : c.values) {
                v = get_u32(m + at);
                at += 4;
            }
        }
    }
    out = c;
    return true;
}

size_t build_window_title(uint8_t* out, const WindowTitleMessage& t) {
    put_u16(out + 8, comms_window_title);
    // The count written is the cut one, so it matches the headings that follow. The largest title
    // message takes 14 + 200 + 128 * 40 = 5334 bytes.
    const uint16_t count = std::min<uint16_t>(t.heading_count, mirrored_headings);
    put_u16(out + 10, t.window);
    put_u16(out + 12, count);
    size_t at = 14;
    at += put_text(out + at, t.title, sizeof t.title);
    for (int i = 0; i < count; ++i) at += put_text(out + at, t.headings[i], sizeof t.headings[i]);
    return at;
}

bool read_window_title(const uint8_t* m, uint32_t length, WindowTitleMessage& out) {
    if (length < 15) return false;
    WindowTitleMessage t;
    t.window = get_u16(m + 10);
    uint32_t at = 14;
    if (!take_text(m, length, at, t.title, sizeof t.title)) return false;
    // The count is the peer's word: only the headings that came are taken.
    const int count = std::min<int>(get_u16(m + 12), mirrored_headings);
    // Reading stops at the first heading that does not end within the message, and what came
    // before it is kept: a count of 10 with four whole headings gives heading_count 4.
    int taken = 0;
    while (taken < count && take_text(m, length, at, t.headings[taken], sizeof t.headings[taken])) ++taken;
    t.heading_count = uint16_t(taken);
    out = t;
    return true;
}

size_t build_window_list(uint8_t* out, const WindowListMessage& l) {
    // Clearing first sends the entries past count as zeros: with 36 entries, bytes 84 to 97 of the
    // states and 170 to 183 of the ids stay 0.
    std::memset(out + 8, 0, window_list_size - 8);
    put_u16(out + 8, comms_window_list);
    const int count = std::min<int>(l.count, window_list_entries);
    put_u16(out + 10, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        put_u16(out + 12 + 2 * i, l.states[i]);
        put_u16(out + 98 + 2 * i, l.open_ids[i]);
    }
    return window_list_size;
}

bool read_window_list(const uint8_t* m, uint32_t length, WindowListMessage& out) {
    if (length < 12) return false;
    WindowListMessage l;
    int count = std::min<int>(get_u16(m + 10), window_list_entries);
    // The state words end where the id list begins.
    count = std::min<int>(count, int((std::min<uint32_t>(length, 98) - 12) / 2));
    l.count = uint16_t(count);
    for (int i = 0; i < count; ++i) l.states[i] = get_u16(m + 12 + 2 * i);
    // The ids are bounded by the length alone, not by count, so entries past count may be filled
    // too.
    for (int i = 0; i < window_list_entries && 98 + 2 * uint32_t(i) + 2 <= length; ++i)
        l.open_ids[i] = get_u16(m + 98 + 2 * i);
    out = l;
    return true;
}

size_t build_client_window_size(uint8_t* out, uint16_t window, uint16_t content_height, uint16_t content_width) {
    put_u16(out + 8, comms_client_window_size);
    put_u16(out + 10, window);
    put_u16(out + 12, content_height);
    put_u16(out + 14, content_width);
    return 16;
}

bool read_client_window_size(const uint8_t* m, uint32_t length, uint16_t& window, uint16_t& height, uint16_t& width) {
    if (length < 16) return false;
    window = get_u16(m + 10);
    height = get_u16(m + 12);
    width = get_u16(m + 14);
    return true;
}

size_t build_button_texts(uint8_t* out, const ButtonTextsMessage& b) {
    put_u16(out + 8, comms_button_texts);
    put_u16(out + 10, b.button);
    put_u16(out + 12, b.kind);
    put_u16(out + 14, 0);
    put_u16(out + 16, 0);
    put_u16(out + 18, 0);
    put_u32(out + 20, b.value1);
    put_u32(out + 24, b.value2);
    size_t at = 28;
    // kind alone sets how many texts are sent; text_count is not consulted here.
    const int count = b.kind == 2 ? 5 : 3;
    for (int i = 0; i < count; ++i) at += put_text(out + at, b.texts[i], sizeof b.texts[i]);
    return at;
}

bool read_button_texts(const uint8_t* m, uint32_t length, ButtonTextsMessage& out) {
    if (length < 31) return false;
    ButtonTextsMessage b;
    b.button = get_u16(m + 10);
    b.kind = get_u16(m + 12);
    b.value1 = get_u32(m + 20);
    b.value2 = get_u32(m + 24);
    uint32_t at = 28;
    // The 31-byte test covers the NULs of three empty texts; for kind 2, take_text rejects a
    // message that lacks the other two.
    const int count = b.kind == 2 ? 5 : 3;
    for (int i = 0; i < count; ++i)
        if (!take_text(m, length, at, b.texts[i], sizeof b.texts[i])) return false;
    b.text_count = count;
    out = b;
    return true;
}

size_t build_status_texts(uint8_t* out, const StatusTextsMessage& s) {
    std::memset(out + 8, 0, 28);
    put_u16(out + 8, comms_status_texts);
    put_u16(out + 10, s.colour_scheme);
    put_u32(out + 12, s.status_flags);
    put_u16(out + 16, s.focused_window);
    size_t at = 36;
    for (const char* t : s.texts) at += put_text(out + at, t, status_text_size);
    return at;
}

bool read_status_texts(const uint8_t* m, uint32_t length, StatusTextsMessage& out) {
    if (length < 40) return false;
    StatusTextsMessage s;
    s.colour_scheme = get_u16(m + 10);
    s.status_flags = get_u32(m + 12);
    s.focused_window = get_u16(m + 16);
    uint32_t at = 36;
    for (char* t : s.texts)
        if (!take_text(m, length, at, t, status_text_size)) return false;
    out = s;
    return true;
}

size_t build_key_lamps(uint8_t* out, const uint8_t* lamps) {
    put_u16(out + 8, comms_key_lamps);
    put_u16(out + 10, mirrored_key_lamps);
    // Only the low seven bits travel, so 0x85 goes out as 0x05; lamps must hold 64 entries.
    for (int i = 0; i < mirrored_key_lamps; ++i) out[12 + i] = lamps[i] & 0x7f;
    return 76;
}

size_t build_main_fader_levels(uint8_t* out, const uint8_t* levels) {
    put_u16(out + 8, comms_main_fader_levels);
    put_u16(out + 10, mirrored_main_faders);
    std::memcpy(out + 12, levels, mirrored_main_faders);
    std::memset(out + 12 + mirrored_main_faders, 0, 3);
    return 28;
}

size_t build_wing_lamps(uint8_t* out, int wing, const uint8_t* lamps) {
    put_u16(out + 8, comms_wing_lamps);
    put_u16(out + 10, uint16_t(wing));
    put_u16(out + 12, mirrored_wing_lamps);
    for (int i = 0; i < mirrored_wing_lamps; ++i) out[14 + i] = lamps[i] & 0x7f;
    // Three zero bytes take the message from 14 + 119 = 133 up to the returned length of 136.
    out[14 + mirrored_wing_lamps] = 0;
    out[15 + mirrored_wing_lamps] = 0;
    out[16 + mirrored_wing_lamps] = 0;
    return 136;
}

size_t build_builtin_wing_lamps(uint8_t* out, const uint8_t* lamps) {
    put_u16(out + 8, comms_builtin_wing_lamps);
    put_u16(out + 10, mirrored_wing_lamps);
    for (int i = 0; i < mirrored_wing_lamps; ++i) out[12 + i] = lamps[i] & 0x7f;
    out[12 + mirrored_wing_lamps] = 0;
    return 132;
}

size_t build_window_extras(uint8_t* out, const WindowExtrasMessage& e) {
    std::memset(out + 8, 0, window_extras_size - 8);
    put_u16(out + 8, comms_window_extras);
    put_u16(out + 10, e.window);
    put_u16(out + 12, window_extras_slots);
    put_u16(out + 14, e.count);
    for (int i = 0; i < window_extras_slots; ++i) {
        put_u32(out + 16 + 4 * i, e.values[i]);
        std::memcpy(out + 96 + 40 * i, e.texts[i], strnlen(e.texts[i], 39));
    }
    return window_extras_size;
}

bool read_window_extras(const uint8_t* m, uint32_t length, WindowExtrasMessage& out) {
    if (length < window_extras_size) return false;
    // Clearing out only after the length test leaves it alone on a short message. It also puts a 0
    // in the 40th byte of each text, which the 39-byte copies below do not touch, so a slot filled
    // to its end is still terminated.
    out = WindowExtrasMessage{};
    out.window = get_u16(m + 10);
    out.count = std::min<uint16_t>(get_u16(m + 14), window_extras_slots);
    for (int i = 0; i < window_extras_slots; ++i) {
        out.values[i] = get_u32(m + 16 + 4 * i);
        std::memcpy(out.texts[i], m + 96 + 40 * i, 39);
    }
    return true;
}

// out needs 24 + length_a + length_b bytes, and each length has to fit the 16-bit word that
// carries it. A block of length 0 is not read, so its pointer may be null.
size_t build_remote_dialog(uint8_t* out, uint16_t kind, uint16_t value_a, uint16_t value_b, const uint8_t* block_a,
                           size_t length_a, const uint8_t* block_b, size_t length_b) {
    put_u16(out + 8, comms_remote_dialog);
    put_u16(out + 10, kind);
    put_u16(out + 12, value_a);
    put_u16(out + 14, value_b);
    put_u16(out + 16, uint16_t(length_a));
    put_u16(out + 18, uint16_t(length_b));
    if (length_a) std::memcpy(out + 20, block_a, length_a);
    if (length_b) std::memcpy(out + 20 + length_a, block_b, length_b);
    // Four spare bytes after the two blocks (24 + both block lengths).
    std::memset(out + 20 + length_a + length_b, 0, 4);
    return 24 + length_a + length_b;
}

int read_lamp_states(const uint8_t* m, uint32_t length, size_t count_offset, uint8_t* out, int capacity) {
    if (length < count_offset + 2) return 0;
    int count = std::min<int>(get_u16(m + count_offset), capacity);
    // The states start right after the count word. A wing message cut to 30 bytes and read with
    // count_offset 12 gives 30 - 14 = 16 lamps even if it names 119; the length test above keeps
    // this difference from wrapping.
    count = std::min<int>(count, int(length - (count_offset + 2)));
    for (int i = 0; i < count; ++i) out[i] = m[count_offset + 2 + i] & 0x7f;
    return count;
}
