#pragma once
// Transcript files: timed texts (a header line, then one line per entry) from which the cue stack
// window makes timecoded steps. A header beginning with '#' marks the marked form (name, text,
// time, second time, a skipped field, a hexadecimal value); otherwise each line is time, name,
// text and a decimal number. Times are read as h/m/s.hundredths.
#include <cstdint>

struct TranscriptEntry {
    uint32_t time;         // hundredths of a second
    char name[16];
    char text[160];
    int32_t number;        // plain form
    uint32_t second_time;  // marked form, hundredths
    uint32_t value;        // marked form
};
static_assert(sizeof(TranscriptEntry) == 192);

extern TranscriptEntry* transcript_table;
extern uint32_t transcript_count;

// 0 when the file does not exist (the table is kept). Otherwise 1: the table is replaced by the
// file's entries, and left empty when the file cannot be opened or read.
int load_transcript(const char* path);
void clear_transcript();
