#pragma once
// The one writer of the show record format, to an open file or to a memory buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

struct RecordWriter {
    FILE* file = nullptr;          // null: the memory buffer, if one is set
    char* buffer = nullptr;
    size_t capacity = 0;
    size_t written = 0;
    uint32_t overflow_count = 0;   // memory serialisations that did not fit
    bool write_failed = false;     // a write to the file failed; the file must not replace another

    bool scrambling = false;
    bool scrambling_suppressed = false;   // expanding a pack into plain files
    uint8_t key = 0;

    char text_slots[8][160] = {};   // results of show_record_text and the masked floats
    int next_slot = 0;
};

void show_record_writer_to_file(RecordWriter& w, FILE* file);
// Memory mode: appends to buffer (kept NUL-terminated) while the text fits; scrambling off.
// (null, 0) ends memory mode.
void show_record_writer_to_memory(RecordWriter& w, char* buffer, size_t capacity);
size_t show_record_bytes_written(const RecordWriter& w);
// Scrambled form: on, with the key reset to its seed, before a file's first scrambled line.
void show_record_start_scrambling(RecordWriter& w);
void show_record_stop_scrambling(RecordWriter& w);

// printf into the record text. Numbers are always written in the C locale (a decimal point,
// never a comma). One call writes at most 9,999 characters.
void show_record_printf(RecordWriter& w, const char* format, ...) __attribute__((format(printf, 2, 3)));
void show_record_write_text(RecordWriter& w, const char* text);

// A text as it may stand between quotes: quotes become apostrophes, line ends and tabs blanks,
// leading blanks go, and it is cut to precision bytes (at most 159) on a character boundary.
// Under scrambling only 7-bit characters survive, so others become '?'. Valid for 8 more calls.
const char* show_record_text(RecordWriter& w, const char* text, int precision = 159);
// The masked form of a float, to be written with "\"%s\"". Valid for 8 more calls.
const char* show_record_masked_float_text(RecordWriter& w, float value);

// "V,0055,"Corvane 1";" — settings, status, wave, personality, icon and calibration files.
void write_short_version_record(RecordWriter& w, const char* product = "Corvane 1");
// The show-file V record, with a blank line before and after it.
void write_version_record(RecordWriter& w, uint32_t last_patched_channel, uint16_t show_file_format);
// The show file's header comment lines and its V record.
void write_show_header(RecordWriter& w, const char* saved_as, const char* serial, std::time_t now,
                       uint32_t last_patched_channel, uint16_t show_file_format);
