#pragma once
// The C (cue stack), B (page) and Q (current pages) records.
#include <cstdint>

struct CueStack;
struct Page;
struct RecordReader;
struct RecordWriter;

int load_stack_record(RecordReader& r, bool replacing);
// What another show's cue and channel numbers became in the current show during an import.
struct StackImportRemap {
    const uint16_t* cues;        // max_cue_number + 1 entries
    const uint32_t* channels;
    uint32_t channel_count;
    const uint16_t* key_macros;  // max key macro number + 1 entries
    uint32_t key_macro_count;
};
// The fields of a C record after its number, into s; with remap the step cues, override channels
// and key macros are translated rather than checked against the current show. False fails it.
bool read_stack_record_fields(RecordReader& r, CueStack* s, const StackImportRemap* remap);
// The fields of a B record after its number and name into page, the stack of each playback left
// as the file's number in stack_numbers (playback_count entries). False fails the record.
bool read_page_record_fields(RecordReader& r, Page& page, uint16_t* stack_numbers);
int load_stack_record_for_sync(RecordReader& r, bool replacing);
int write_stack_record(RecordWriter& w, const CueStack* stack);
uint32_t write_stack_records(RecordWriter& w, uint32_t first, uint32_t n);
int load_page_record(RecordReader& r);
void write_page_record(RecordWriter& w, uint16_t number, const Page& page);
void write_page_records(RecordWriter& w);
int load_current_pages_record(RecordReader& r);
// Without the extra buttons the record ends after the current pages.
void write_current_pages_record(RecordWriter& w, bool with_extra_buttons = true);
