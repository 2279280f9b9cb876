#pragma once
// Bounds for counts read from a record: a count of items needs at least one comma per field, so
// it can never exceed what is left of the text.
#include <cstdint>

struct RecordReader;

// Bytes not yet read (current line and the rest of the file or block).
uint64_t record_remaining_bytes(RecordReader& r);
// True when count items of fields_each fields fit in the remaining text and count <= table_limit;
// otherwise reports "Count beyond end of record" and marks the record failed.
bool record_count_fits(RecordReader& r, uint64_t count, uint64_t fields_each, uint64_t table_limit);
