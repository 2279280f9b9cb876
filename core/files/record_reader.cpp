#include "core/files/record_reader.h"

#include "core/files/record_scramble.h"
#include "core/files/record_writer.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

uint16_t last_read_record_version = 0;

namespace {

constexpr int field_max_chars = record_field_capacity - 1;

bool is_line_character(char c) { return c == '\r' || c == '\n'; }
bool is_dropped(char c) { return c == '\r' || c == '\n' || c == '\t' || c == 0; }

void unscramble_line(RecordReader& r) {
    for (int i = 0; i < r.line_length; ++i) {
        char& c = r.line[i];
        if (is_line_character(c)) continue;
        c = char((uint8_t(c) & 0x7F) ^ r.key);
        r.key = next_scramble_key(r.key);
    }
}

// Appends bytes of [from, from + available) to the line, up to and including an LF; true when
// the LF ended the line.
bool take_line_bytes(RecordReader& r, const char* from, size_t available, size_t& taken) {
    const size_t room = size_t(record_line_capacity - r.line_length);
    const size_t span = std::min(available, room);
    const void* lf = std::memchr(from, '\n', span);
    taken = lf ? size_t(static_cast<const char*>(lf) - from) + 1 : span;
    std::memcpy(r.line + r.line_length, from, taken);
    r.line_length += int(taken);
    return lf != nullptr;
}

// Reads one line (up to and including LF, at most record_line_capacity characters).
bool fetch_line(RecordReader& r) {
    r.line_length = 0;
    r.position = 0;
    size_t taken = 0;
    if (r.file) {
        while (r.line_length < record_line_capacity) {
            if (r.block_position >= r.block_length) {
                r.block_position = 0;
                r.block_length = int(std::fread(r.block, 1, sizeof r.block, r.file));
                if (r.block_length <= 0) {
                    r.block_length = 0;
                    break;
                }
                r.block_bytes_read += uint64_t(r.block_length);
            }
            const bool ended = take_line_bytes(r, r.block + r.block_position,
                                               size_t(r.block_length - r.block_position), taken);
            r.block_position += int(taken);
            if (ended) break;
        }
    } else if (r.memory && r.memory_offset < r.memory_length) {
        take_line_bytes(r, r.memory + r.memory_offset, r.memory_length - r.memory_offset, taken);
        r.memory_offset += taken;
    }
    r.line[r.line_length] = 0;
    return r.line_length > 0;
}

// Moves to the next line; false at the end of the text.
bool next_line(RecordReader& r) {
    if (!fetch_line(r)) return false;
    ++r.line_number;
    if (r.file && !r.unscrambling && r.expanded_personality_marker && !r.marker_form_known) {
        int i = 0;
        while (i < r.line_length && is_line_character(r.line[i])) ++i;
        if (i < r.line_length) {
            r.marker_form_known = true;
            if (uint8_t(r.line[i]) & 0x80) {
                r.unscrambling = true;
                r.key = record_scramble_seed;
            }
        }
    }
    if (r.unscrambling) unscramble_line(r);
    return true;
}

// Moves on to the next line with characters left; false at the end of the text.
[[gnu::noinline]] bool refill_line(RecordReader& r) {
    while (r.position >= r.line_length) {
        if (!next_line(r)) {
            r.end_of_text = true;
            return false;
        }
    }
    return true;
}

// The character at the current position, moving on to further lines as needed; false at the end.
inline bool next_char(RecordReader& r, char& c) {
    if (r.position >= r.line_length && !refill_line(r)) return false;
    c = r.line[r.position++];
    return true;
}

// A backslash outside quotes: the rest of the line is a comment.
void skip_comment(RecordReader& r, bool looking_for_letters) {
    if (looking_for_letters && std::strstr(r.line + r.position, "Expanded personality from heads.all"))
        r.expanded_personality_marker = true;
    r.position = r.line_length;
}

void fail_field(RecordReader& r, const char* message) { show_record_parse_error(r, message); }

enum class Number { empty, ok, bad, out_of_range };

Number parse_unsigned(const char* text, int base, uint64_t max, uint64_t& out) {
    out = 0;
    if (!text[0]) return Number::empty;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out, base);
    if (ec == std::errc::result_out_of_range) return Number::out_of_range;
    if (ec != std::errc() || ptr != end) return Number::bad;
    if (out > max) return Number::out_of_range;
    return Number::ok;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Most number fields are bare hex digits ending on the same line: those are taken straight from
// the line, exactly as the general field read would take them. False leaves the position as it
// was for the general read (blanks, quotes, comments, a line break, too many digits, too large).
bool read_plain_hex(RecordReader& r, uint64_t max, uint64_t& out) {
    const char* p = r.line + r.position;
    const char* const end = r.line + r.line_length;
    uint64_t value = 0;
    int digits = 0;
    for (int d; p < end && (d = hex_digit(*p)) >= 0; ++p) {
        if (++digits > 16) return false;
        value = value << 4 | uint64_t(d);
    }
    if (p >= end || (*p != ',' && *p != ';') || value > max) return false;
    r.record_ended = *p == ';';
    r.in_quotes = false;
    r.position = int(p - r.line) + 1;
    out = value;
    return true;
}

uint64_t read_unsigned(RecordReader& r, uint64_t max) {
    if (r.record_ended || r.end_of_text) return 0;
    uint64_t plain;
    if (read_plain_hex(r, max, plain)) return plain;
    char text[record_field_capacity];
    show_record_read_field(r, text);
    uint64_t value;
    switch (parse_unsigned(text, 16, max, value)) {
        case Number::ok: return value;
        case Number::empty: return 0;
        case Number::bad: fail_field(r, "Bad number"); return 0;
        case Number::out_of_range: fail_field(r, "Number out of range"); return 0;
    }
    return 0;
}

float parse_float_field(RecordReader& r, const char* text) {
    if (!text[0]) return 0;
    const char* start = text[0] == '+' ? text + 1 : text;
    const char* end = text + std::strlen(text);
    double value = 0;
    auto [ptr, ec] = std::from_chars(start, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        fail_field(r, "Bad number");
        return 0;
    }
    if (std::fabs(value) > 3.4e38) {
        fail_field(r, "Number out of range");
        return 0;
    }
    return float(value);
}

}  // namespace

void show_record_reader_from_file(RecordReader& r, FILE* file) {
    r.file = file;
    r.block_length = r.block_position = 0;
    r.block_bytes_read = r.block_bytes_at_size = 0;
    r.file_unread = -1;
    r.memory = nullptr;
    r.memory_length = r.memory_offset = 0;
    r.unscrambling = false;
    r.marker_form_known = false;
    r.show_file_version = 0;
    r.show_file_flags = 0;
}

void show_record_reader_from_memory(RecordReader& r, const char* text, size_t length, uint16_t version,
                                    uint16_t format_flags) {
    r.file = nullptr;
    r.block_length = r.block_position = 0;
    r.memory = text;
    r.memory_length = text ? length : 0;
    r.memory_offset = 0;
    r.unscrambling = false;
    r.show_file_version = version;
    r.show_file_flags = format_flags;
}

void show_record_begin(RecordReader& r) {
    r.line_number = 1;
    r.position = 0;
    r.end_of_text = false;
    r.record_ended = true;
    r.in_quotes = false;
    r.record_failed = false;
    r.cut_off = false;
    if (!fetch_line(r)) {
        r.end_of_text = true;
        return;
    }
    // Only a file's first line tells whether it is scrambled; memory blocks are always plain.
    if (r.file && (uint8_t(r.line[0]) & 0x80)) r.unscrambling = true;
    if (r.unscrambling) {
        r.key = record_scramble_seed;
        unscramble_line(r);
    }
}

int show_record_read_line(RecordReader& r, char* letters) {
    if (!r.record_ended) show_record_skip_record(r);
    r.record_start_line = r.line_number;
    r.record_start = r.position;
    letters[0] = 0;
    r.record_failed = false;
    r.in_quotes = false;
    int n = 0;
    char c;
    while (true) {
        if (!next_char(r, c)) {
            letters[n] = 0;
            return n > 0 ? 1 : 0;
        }
        if (is_dropped(c) || c == ' ') continue;
        if (c == '"') {
            r.in_quotes = !r.in_quotes;
            continue;
        }
        if (r.in_quotes && (c == ',' || c == ';')) continue;
        if (!r.in_quotes) {
            if (c == '\\') {
                skip_comment(r, true);
                continue;
            }
            if (c == ',' || c == ';') {
                letters[n] = 0;
                r.record_ended = (c == ';');
                return 1;
            }
        }
        if (n < field_max_chars) letters[n++] = c;   // longer letters are cut
    }
}

int show_record_next(RecordReader& r, char* letters) {
    if (!letters) {
        r.record_ended = false;
        r.record_failed = false;
        return 1;
    }
    if (r.end_of_text) {
        letters[0] = 0;
        return 0;
    }
    return show_record_read_line(r, letters);
}

int show_record_read_field(RecordReader& r, char* text) {
    text[0] = 0;
    if (r.record_ended || r.end_of_text) return 1;
    int n = 0;
    int kept = 0;              // length up to the last character that stays (trailing blanks go)
    bool opened = false;       // the field's quoted run has been opened (and maybe closed)
    r.in_quotes = false;
    char c;
    auto append = [&](char ch, bool keep) {
        if (n >= field_max_chars) return;   // a longer field is cut
        text[n++] = ch;
        if (keep) kept = n;
    };
    while (next_char(r, c)) {
        if (is_dropped(c)) continue;
        if (r.in_quotes) {
            if (c == '"') {
                r.in_quotes = false;
                continue;
            }
            if (c == ' ' && n == 0) continue;
            append(c, true);
            continue;
        }
        if (c == '\\') {
            skip_comment(r, false);
            continue;
        }
        if (c == ',') break;
        if (c == ';') {
            r.record_ended = true;
            break;
        }
        if (c == '"') {
            if (!opened && n == 0) {
                opened = true;
                r.in_quotes = true;
            }
            continue;
        }
        if (c == ' ') {
            if (n > 0) append(c, false);
            continue;
        }
        append(c, true);
    }
    text[kept] = 0;
    r.in_quotes = false;
    return 0;
}

uint8_t show_record_read_hex8(RecordReader& r) { return uint8_t(read_unsigned(r, 0xFF)); }
uint16_t show_record_read_hex(RecordReader& r) { return uint16_t(read_unsigned(r, 0xFFFF)); }
uint32_t show_record_read_hex32(RecordReader& r) { return uint32_t(read_unsigned(r, 0xFFFFFFFFu)); }
uint64_t show_record_read_hex64(RecordReader& r) { return read_unsigned(r, ~uint64_t(0)); }

int show_record_read_hex_words(RecordReader& r, uint32_t* out, int count) {
    int n = 0;
    for (; n < count && record_has_more(r) && !r.record_failed; ++n) {
        out[n] = show_record_read_hex(r);
        if (r.record_ended) break;   // the record's end, not a field
    }
    return r.record_failed ? 0 : n;
}

int32_t show_record_read_int(RecordReader& r) {
    char text[record_field_capacity];
    show_record_read_field(r, text);
    if (!text[0]) return 0;
    const char* start = text[0] == '+' ? text + 1 : text;
    const char* end = text + std::strlen(text);
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(start, end, value);
    if (ec == std::errc::result_out_of_range) {
        fail_field(r, "Number out of range");
        return 0;
    }
    if (ec != std::errc() || ptr != end) {
        fail_field(r, "Bad number");
        return 0;
    }
    return value;
}

float show_record_read_float(RecordReader& r) {
    char text[record_field_capacity];
    show_record_read_field(r, text);
    text[8] = 0;   // a float field is read from its first 8 characters
    return parse_float_field(r, text);
}

float show_record_read_masked_float(RecordReader& r) {
    char text[record_field_capacity];
    show_record_read_field(r, text);
    for (int i = 0; text[i]; ++i) text[i] = unmask_float_char(text[i], i);
    return parse_float_field(r, text);
}

void show_record_read_text(RecordReader& r, char* dst, size_t size) {
    char text[record_field_capacity];
    show_record_read_field(r, text);
    if (size == 0) return;
    size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(dst, text, n);
    dst[n] = 0;
}

void show_record_skip_record(RecordReader& r) {
    // A record whose semicolon a field read already took has nothing left: going on would take
    // the next record with it (a settings record shorter than this reader's field list, then the
    // show options after it).
    if (r.record_ended) return;
    char c;
    bool closed = false;
    while (next_char(r, c)) {
        if (c == '"') {
            r.in_quotes = !r.in_quotes;
            continue;
        }
        if (r.in_quotes) continue;
        if (c == '\\') {
            skip_comment(r, false);
            continue;
        }
        if (c == ';') {
            closed = true;
            break;
        }
    }
    if (!closed) r.cut_off = true;
    r.in_quotes = false;
    r.record_ended = true;
}

namespace {

// Copies line[from, to) to out.
void copy_span(RecordReader& r, RecordWriter& out, int from, int to) {
    if (to <= from) return;
    char piece[record_line_capacity + 1];
    std::memcpy(piece, r.line + from, size_t(to - from));
    piece[to - from] = 0;
    show_record_write_text(out, piece);
}

// Walks like show_record_skip_record, copying each line it leaves; with stop_after_semicolon
// the last line is copied up to and including the semicolon.
void copy_through_record(RecordReader& r, RecordWriter& out, bool stop_after_semicolon) {
    int start = r.position;
    while (true) {
        if (r.position >= r.line_length) {
            copy_span(r, out, start, r.line_length);
            if (!next_line(r)) {
                r.end_of_text = true;
                break;
            }
            start = 0;
            continue;
        }
        char c = r.line[r.position++];
        if (c == '"') {
            r.in_quotes = !r.in_quotes;
            continue;
        }
        if (r.in_quotes) continue;
        if (c == '\\') {
            r.position = r.line_length;
            continue;
        }
        if (c == ';') {
            if (stop_after_semicolon) {
                copy_span(r, out, start, r.position);
            } else {
                copy_span(r, out, start, r.line_length);
                r.position = r.line_length;
            }
            break;
        }
    }
    r.in_quotes = false;
    r.record_ended = true;
}

}  // namespace

int show_record_read_line_copy(RecordReader& r, RecordWriter* out, char* letters) {
    if (!out) return show_record_next(r, letters);
    if (!r.record_ended) show_record_copy_skip(r, *out);
    // Copy the comment lines and blank lines ahead of the record as they are passed over.
    while (!r.end_of_text) {
        int p = r.position;
        while (p < r.line_length && (r.line[p] == ' ' || r.line[p] == '\t')) ++p;
        bool rest_is_comment_or_blank = p >= r.line_length || r.line[p] == '\\' || is_line_character(r.line[p]);
        if (!rest_is_comment_or_blank) break;
        copy_span(r, *out, r.position, r.line_length);
        if (!next_line(r)) {
            r.end_of_text = true;
            break;
        }
    }
    return show_record_read_line(r, letters);
}

void show_record_copy_skip(RecordReader& r, RecordWriter& out) { copy_through_record(r, out, false); }

void show_record_copy_record(RecordReader& r, RecordWriter& out) {
    // The record's letters were consumed from this line: copy it from its start, which is where
    // the last record ended when both share the line. Going back to the line's start would take
    // that one again, and with it this one, for ever.
    r.position = r.line_number == r.record_start_line ? r.record_start : 0;
    r.in_quotes = false;
    copy_through_record(r, out, true);
}

void show_record_parse_error(RecordReader& r, const char* message) {
    r.record_failed = true;
    if (r.first_error_line == 0) {
        r.first_error_line = r.line_number > 0 ? r.line_number : 1;
        std::snprintf(r.first_error, sizeof r.first_error, "%s", message);
    }
    if (std::strncmp(message, r.last_error, sizeof r.last_error - 1) == 0) return;
    std::snprintf(r.last_error, sizeof r.last_error, "%s", message);
    if (r.source_name) {
        // Many files load in one go: the message must say which one failed.
        const char* slash = std::strrchr(r.source_name, '/');
        char text[160];
        std::snprintf(text, sizeof text, "Line %i : %s in %s", r.line_number, r.last_error,
                      slash ? slash + 1 : r.source_name);
        post_command_line_message(text, true);
        log_printf("Line %i : %s in %s", r.line_number, r.last_error, r.source_name);
        return;
    }
    char text[80];
    std::snprintf(text, sizeof text, "Line %i : %-50s", r.line_number, r.last_error);
    text[78] = 0;
    post_command_line_message(text, true);
    log_printf("%s", text);
}

void show_record_clear_last_error(RecordReader& r) { r.last_error[0] = 0; }
