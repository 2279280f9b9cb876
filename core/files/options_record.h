#pragma once
// The show options record Y: the programming, playback and window options that belong to a show,
// the global cue-stack defaults and a few further console words.
#include <cstdint>

struct RecordReader;
struct RecordWriter;

constexpr int options_record_fields = 162;
constexpr int options_engine_rows = 8;

// Words of the record without a setup option, by field number; carried unchanged.
struct OptionsRecordState {
    uint32_t words[options_record_fields + 1];
    uint32_t option_group[16];   // words A, B, C-L, then the four of fields 141-144
};
extern OptionsRecordState options_record_state;
void reset_options_record_state();

// What the record asks of the programmer after a read; recording defaults.
struct OptionsRecordHooks {
    void (*send_programmer_mode_to_engine)();
    void (*recalc_step_max_times)();
};
extern OptionsRecordHooks options_record_hooks;
struct OptionsRecordCalls {
    uint32_t programmer_mode_sent = 0;
    uint32_t step_times_recalculated = 0;
};
extern OptionsRecordCalls options_record_calls;
void reset_options_record_hooks();

// Reads the fields of one Y record whose letters have been read; 1.
int read_options_record(RecordReader& r);
// Writes the Y record (views and key macros follow it from their own writers).
void write_options_record(RecordWriter& w);
