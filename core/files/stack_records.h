#pragma once
// The C (cue stack), B (page) and Q (current pages) records.
#include <cstdint>

struct CueStack;
struct Page;
struct RecordReader;
struct RecordWriter;

int load_stack_record(RecordReader& r, bool replacing);
int load_stack_record_for_sync(RecordReader& r, bool replacing);
int write_stack_record(RecordWriter& w, const CueStack* stack);
uint32_t write_stack_records(RecordWriter& w, uint32_t first, uint32_t n);
int load_page_record(RecordReader& r);
void write_page_record(RecordWriter& w, uint16_t number, const Page& page);
void write_page_records(RecordWriter& w);
int load_current_pages_record(RecordReader& r);
void write_current_pages_record(RecordWriter& w);
