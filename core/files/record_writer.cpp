#include "core/files/record_writer.h"
#include "core/platform/utf8_cut.h"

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

namespace {

// Writes len bytes of text, which ends with a NUL after them.
void write_bytes(RecordWriter& w, const char* text, size_t len) {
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
        // A writer's file is written from one thread only.
        if (fwrite_unlocked(text, 1, len, w.file) != len) w.write_failed = true;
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

}  // namespace

void show_record_write_text(RecordWriter& w, const char* text) { write_bytes(w, text, std::strlen(text)); }

namespace {

// Formats the conversions the record writers use nearly everywhere (%x, %X, %d, %i, %u with
// zero fill, a width and l or ll, %s, %c, %%) into text, as vsnprintf would. False, with text
// undefined, for anything else: the caller then formats with vsnprintf.
bool format_plain(char* text, size_t capacity, size_t& length, const char* format, va_list args) {
    size_t n = 0;
    const size_t last = capacity - 1;
    auto put = [&](char c) {
        if (n < last) text[n++] = c;
    };
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            put(*f);
            continue;
        }
        ++f;
        bool zero = false;
        while (*f == '0') zero = true, ++f;
        unsigned width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + unsigned(*f++ - '0');
        int longs = 0;
        while (*f == 'l') ++longs, ++f;
        if (width > 64 || longs > 2) return false;
        char digits[24];
        int count = 0;
        bool negative = false;
        switch (*f) {
            case '%':
            case 'c':
            case 's':
                if (zero || width || longs) return false;
                break;
            default: break;
        }
        switch (*f) {
            case '%': put('%'); continue;
            case 'c': {
                const char c = char(va_arg(args, int));
                if (!c) return false;   // the text ends there, as vsnprintf's does
                put(c);
                continue;
            }
            case 's': {
                const char* s = va_arg(args, const char*);
                for (s = s ? s : "(null)"; *s; ++s) put(*s);
                continue;
            }
            case 'x':
            case 'X':
            case 'u': {
                unsigned long long v = longs == 2 ? va_arg(args, unsigned long long)
                                       : longs == 1 ? va_arg(args, unsigned long) : va_arg(args, unsigned);
                if (*f == 'u') {
                    do digits[count++] = char('0' + v % 10);
                    while ((v /= 10) != 0);
                    break;
                }
                const char* symbols = *f == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
                do digits[count++] = symbols[v & 15];
                while ((v >>= 4) != 0);
                break;
            }
            case 'd':
            case 'i': {
                long long v = longs == 2 ? va_arg(args, long long) : longs == 1 ? va_arg(args, long) : va_arg(args, int);
                negative = v < 0;
                unsigned long long m = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
                do digits[count++] = char('0' + m % 10);
                while ((m /= 10) != 0);
                break;
            }
            default: return false;
        }
        unsigned shown = unsigned(count) + (negative ? 1u : 0u);
        if (!zero)
            for (; shown < width; ++shown) put(' ');
        if (negative) put('-');
        if (zero)
            for (; shown < width; ++shown) put('0');
        while (count > 0) put(digits[--count]);
    }
    text[n] = 0;
    length = n;
    return true;
}

}  // namespace

void show_record_printf(RecordWriter& w, const char* format, ...) {
    char text[record_line_capacity + 1];
    va_list args;
    va_start(args, format);
    size_t length = 0;
    const bool plain = format_plain(text, sizeof text, length, format, args);
    va_end(args);
    if (!plain) {
        // The arguments are read again from the first.
        va_start(args, format);
        locale_t previous = uselocale(c_locale());
        std::vsnprintf(text, sizeof text, format, args);
        uselocale(previous);
        va_end(args);
        length = std::strlen(text);
    }
    write_bytes(w, text, length);
}

const char* show_record_text(RecordWriter& w, const char* text, int precision) {
    char* out = next_slot(w);
    size_t limit = size_t(std::clamp(precision, 0, 159));
    if (!text) text = "";
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    // A cut in the middle of a UTF-8 character drops the whole character.
    const size_t n = utf8_cut_length(text, strnlen(text, limit + 1), limit);
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c == '"') c = '\'';
        else if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        else if ((uint8_t(c) & 0x80) && w.scrambling) c = '?';
        out[i] = c;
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
