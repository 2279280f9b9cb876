#pragma once
// The show options record Y: the programming, playback and window options that belong to a show,
// the global cue-stack defaults (the programmer's global_stack_defaults) and a few further console
// words, last the wing section mode and the mode a tap of its button returns to.
#include <cstdint>

struct RecordReader;
struct RecordWriter;

constexpr int options_record_fields = 164;
constexpr int options_engine_rows = 8;

// Words of the record without a setup option or another owner, by field number; carried unchanged
// (field 148 also drives the patch window's head-type groups).
struct OptionsRecordState {
    uint32_t words[options_record_fields + 1];
    uint32_t option_group[16];   // words A, B, C-L, then the four of fields 141-144
};
extern OptionsRecordState options_record_state;
void reset_options_record_state();

// Reads the fields of one Y record whose letters have been read; 1. The programmer then takes the
// record's "Programmer overrides FX" and sends itself to the engine again.
int read_options_record(RecordReader& r);
// A new show's options: every option the record holds at 0 but "Auto backup", "Keep a backup
// archive", "Programmer overrides HTP" ("All Playbacks"), "Use first free Cues, Stacks, Palettes"
// and "Current playback follows last touched", which start at 1.
void reset_show_settings();
// Writes the Y record, then a Z record for every stored view and a K record for every key macro.
void write_options_record(RecordWriter& w);
