#pragma once
// The S record of a cue.
#include <cstdint>

struct Cue;
struct FxInstance;
struct RecordReader;
struct RecordWriter;

// What another show's channel and group numbers became in the current show during an import
// (0: not imported; numbers past a table's end translate to 0).
struct CueImportRemap {
    const uint32_t* channels;
    uint32_t channel_count;
    const uint16_t* groups;
    uint32_t group_count;
};
// Reads an S record whose letters were read. body_only: no number and name, not entered in the
// table, FX channels kept even when unpatched. wave_remap maps file wave ids (may be null).
// With remap, entry and FX channels are translated instead of being checked against the patch.
Cue* load_cue_record(RecordReader& r, bool body_only, const uint16_t* wave_remap, bool replacing,
                     const CueImportRemap* remap = nullptr);
// The s record: channels run-length written, values only where they differ from the last value
// of the same channel of the same head type, times in milliseconds.
Cue* load_reduced_cue_record(RecordReader& r, bool body_only, const uint16_t* wave_remap, bool replacing,
                             bool importing, const CueImportRemap* remap = nullptr);
int write_reduced_cue_record(RecordWriter& w, const Cue* cue, bool selected_only);
// Drops entries and FX channels that did not survive the checks of a load.
void finish_loaded_cue(Cue* cue, bool body_only);
int write_cue_record(RecordWriter& w, const Cue* cue, bool body_only);
// Writes cues from first up, at most n; with n at most 5000 also stops once the engine tick has
// moved on by more than 2. Returns the number to continue from (5001 when done).
uint32_t write_all_cue_records(RecordWriter& w, uint32_t first, uint32_t n);

// The cue number and name that open a cue record: refuses a number outside 1-5000 and, unless
// replacing (which frees the cue of that number first), one already taken.
bool read_cue_number_and_name(RecordReader& r, bool replacing, uint16_t& number, char (&name)[16]);
// Starts an FX sub-record of a cue: finds its wave (through the import's remap and the load's wave-id
// remap), checks that count entries of fields_each fields fit the record, and appends a new instance to
// the cue's list. Null (with the message shown) fails the record.
FxInstance* begin_cue_fx_record(RecordReader& r, Cue* cue, FxInstance**& tail, uint16_t id, uint32_t count,
                                uint32_t fields_each, const uint16_t* wave_remap);
