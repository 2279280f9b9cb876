#pragma once
// Head types as P records: in show files, in head files (.hed, scrambled) and in memory.
#include "core/heads/personality.h"

struct RecordReader;
struct RecordWriter;

// Reads the fields of one P record whose letters have been read. Strict: show-file ids (above 99
// refused, the file's id kept). file_id receives the id as read. replace: a loaded head type to
// read into. detached: a head type outside personality_list, owned by the caller.
Personality* read_personality_record(RecordReader& r, bool strict, uint16_t* file_id, Personality* replace,
                                     bool from_library_pack, bool detached);
// The import of another show: a head type the operator did not choose is dropped (null, no
// message) before anything is made.
Personality* read_personality_record_for_import(RecordReader& r, uint16_t* file_id);
// Reads the id and names of a P record whose letters were read (files before version 8 carry the
// file name only) and returns the loaded head type of the same file name, or of the same maker,
// short name and mode (all without regard to case); null when none is loaded. The names go to
// the 50-, 16- and 50-byte buffers.
Personality* find_loaded_personality_for_record(RecordReader& r, char* manufacturer, char* short_name, char* mode);
int read_companion_record(RecordReader& r, Personality* parent, bool from_library_pack, bool strict, int index);

int write_personality_record(RecordWriter& w, const Personality* head);
int write_all_personality_records(RecordWriter& w);

Personality* read_personality_file(const char* path, Personality* replace, bool detached);
Personality* read_personality_file_detached(const char* path);
// A head file's text (its header comment, V record and P record), in the writer's form.
void write_head_file(RecordWriter& w, const Personality* head);
// 1 when written; 0 for a null head or a file that cannot be opened.
int save_personality_file(const char* path, Personality* head);

// The P loader, the personalities section writer and the head-file loader hook.
void register_personality_records();
// The one-time correction of the media server's output head type (manufacturer "Stelmar", mode
// "Output", 50 channels) whose channels 24-39 still hold the defaults it was first delivered with.
void upgrade_media_output_levels(Personality* p);
