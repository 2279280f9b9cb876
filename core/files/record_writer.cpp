#include "core/files/record_writer.h"

#include "core/files/record_reader.h"
#include "core/files/record_scramble.h"
#include "core/input/console_log.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <locale.h>

namespace {

locale_t c_locale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

char* next_slot(RecordWriter& w) {
    char* slot = w.text_slots[w.next_slot];
    w.next_slot = (w.next_slot + 1) % 8;
    return slot;
}

}  // namespace

void show_record_writer_to_file(RecordWriter& w, FILE* file) {
    w.file = file;
    w.write_failed = false;
}

void show_record_writer_to_memory(RecordWriter& w, char* buffer, size_t capacity) {
    w.file = nullptr;
    w.buffer = buffer;
    w.capacity = buffer ? capacity : 0;
    w.written = 0;
    w.scrambling = false;
    if (w.buffer && w.capacity) w.buffer[0] = 0;
}

size_t show_record_bytes_written(const RecordWriter& w) { return w.written; }

void show_record_start_scrambling(RecordWriter& w) {
    w.scrambling = true;
    w.key = record_scramble_seed;
}

void show_record_stop_scrambling(RecordWriter& w) { w.scrambling = false; }

void show_record_write_text(RecordWriter& w, const char* text) {
    size_t len = std::strlen(text);
    char scrambled[record_line_capacity + 1];
    if (w.scrambling && !w.scrambling_suppressed) {
        len = std::min<size_t>(len, record_line_capacity);
        for (size_t i = 0; i < len; ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                scrambled[i] = c;
                continue;
            }
            scrambled[i] = char((uint8_t(c) | 0x80) ^ w.key);
            w.key = next_scramble_key(w.key);
        }
        scrambled[len] = 0;
        text = scrambled;
    }
    if (w.file) {
        if (std::fwrite(text, 1, len, w.file) != len) w.write_failed = true;
        return;
    }
    if (!w.buffer) return;
    if (w.capacity > 0 && w.written + len < w.capacity) {
        std::memcpy(w.buffer + w.written, text, len + 1);
        w.written += len;
        return;
    }
    // Every later write of the same serialisation fails too; the caller sees 0 bytes.
    w.written = 0;
    w.capacity = 0;
    ++w.overflow_count;
}

void show_record_printf(RecordWriter& w, const char* format, ...) {
    char text[record_line_capacity + 1];
    locale_t previous = uselocale(c_locale());
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    uselocale(previous);
    show_record_write_text(w, text);
}

const char* show_record_text(RecordWriter& w, const char* text, int precision) {
    char* out = next_slot(w);
    size_t limit = size_t(std::clamp(precision, 0, 159));
    if (!text) text = "";
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    size_t n = 0;
    for (; text[n] && n < limit; ++n) {
        char c = text[n];
        if (c == '"') c = '\'';
        else if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        else if ((uint8_t(c) & 0x80) && w.scrambling) c = '?';
        out[n] = c;
    }
    // A cut in the middle of a UTF-8 character drops the whole character.
    if (text[n] && (uint8_t(text[n]) & 0xC0) == 0x80) {
        while (n > 0 && (uint8_t(out[n - 1]) & 0xC0) == 0x80) --n;
        if (n > 0 && (uint8_t(out[n - 1]) & 0xC0) == 0xC0) --n;
    }
    out[n] = 0;
    return out;
}

const char* show_record_masked_float_text(RecordWriter& w, float value) {
    char* out = next_slot(w);
    // "%.2f" of this range fits masked_float_max_chars.
    double v = std::isfinite(value) ? std::clamp(double(value), -9.99e11, 9.99e11) : 0.0;
    locale_t previous = uselocale(c_locale());
    int n = std::snprintf(out, 160, "%.2f", v);
    uselocale(previous);
    for (int i = 0; i < n && i < masked_float_max_chars; ++i) out[i] = mask_float_char(out[i], i);
    return out;
}

void write_short_version_record(RecordWriter& w, const char* product) {
    show_record_printf(w, "V,%04x,\"%s\";\n", record_format_version, show_record_text(w, product));
}

void write_version_record(RecordWriter& w, uint32_t last_patched_channel, uint16_t show_file_format) {
    uint32_t highest_universe = last_patched_channel > 0 ? (last_patched_channel - 1) / 512 : 0;
    show_record_printf(w, "\nV,%04x,\"Corvane 1\",%08x,%04x,%04x,;\n\n", record_format_version, software_version_word,
                       highest_universe & 0xffffu, show_file_format);
}

void write_show_header(RecordWriter& w, const char* saved_as, const char* serial, std::time_t now,
                       uint32_t last_patched_channel, uint16_t show_file_format) {
    std::tm parts{};
    localtime_r(&now, &parts);
    char when[64];
    locale_t previous = uselocale(c_locale());
    std::strftime(when, sizeof when, "%d %b %Y %H:%M:%S", &parts);
    uselocale(previous);
    show_record_printf(w, "\\ Corvane Show File.\n");
    show_record_printf(w, "\\ Show saved as '%s'\n", show_record_text(w, saved_as));
    show_record_printf(w, "\\ Time: %s\n", when);
    show_record_printf(w, "\\ PC\n");
    show_record_printf(w, "\\ Serial: '%s'\n", show_record_text(w, serial));
    write_version_record(w, last_patched_channel, show_file_format);
}
