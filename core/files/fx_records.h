#pragma once
// The W (FX wave) and X (FX store) records and FX wave files.
#include <cstdint>

struct FxWave;
struct RecordReader;
struct RecordWriter;

// keep_file_id with sync: a wave of the record's id is read into in place (item sync).
FxWave* load_wave_record(RecordReader& r, bool keep_file_id, uint16_t* file_id, bool replace, bool sync);
void write_wave_record(RecordWriter& w, const FxWave* wave);
void write_all_waves(RecordWriter& w);
int load_fx_record(RecordReader& r, const uint16_t* wave_remap, bool replacing);
// The fields of an X record after its id, as FX id into out (null when nothing was made: out of
// memory gives 1, a failed record 0). cue_remap translates the file's cue number (may be null).
struct Fx;
int read_fx_record_fields(RecordReader& r, uint16_t id, const uint16_t* wave_remap, const uint16_t* cue_remap, Fx** out);
int write_fx_record(RecordWriter& w, uint16_t id, bool embed);
void write_all_fx_records(RecordWriter& w);
FxWave* load_wave_file(const char* path, bool replace);
// The header of a wave file's first wave, read without loading it: name, sizes, flags, settings
// and, when wave->attributes points at three words, the first three attribute numbers go to wave
// (its samples are not read); extra_word gets the icon id (files from version 20, else 0); text
// (199 bytes) "%i heads %i channels %i steps: ..." with the attribute names. Returns the flag
// word, 0 when the file cannot be opened or holds no readable wave. Each output may be null.
int read_wave_file_summary(const char* path, char* text, uint32_t* extra_word, FxWave* wave);
int save_wave_file(const char* path, const FxWave* wave);
// 1 when every wave that belongs in the FX folder was written; a wave whose name is not a plain
// file name is refused (logged) and makes the result 0.
int save_all_waves();
// The wave of a cue stack (build_wave_from_stack) written as the show's "fx/<name>.wve", then
// freed: it joins the wave list only when that file is loaded. 1 when written; 0 with a message.
int record_wave_from_stack(uint16_t stack_number, const char* name, int single_attribute);
// Every inbuilt wave written as "folder/name.wve"; returns the number written.
int write_inbuilt_fx_waves(const char* folder);

