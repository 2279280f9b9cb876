#pragma once
// Loading a whole show file into the show tables.
#include <cstddef>
#include <cstdint>

struct RecordReader;

// Tables filled by records for records later in the same load.
struct ShowLoadState {
    uint16_t wave_id_remap[201];
    uint16_t personality_id_remap[101];
    uint16_t generic_dimmer_file_id;
    // The head type ids this load's own records registered; a type held from before the load
    // (the patch window's or the head editor's) is not among them.
    bool head_type_read[101];
    uint16_t settings_load_mask;
    // The last load had failed records, or fields that could not be read in records whose
    // loaders went on (settings, options); the autosave keeps the backups until the operator has
    // saved or confirmed the show.
    bool loaded_with_errors;
};
extern ShowLoadState show_load_state;

// Loads the show at path into the current show (the caller has emptied it). 1 when the file was
// read and no record failed; 0 when it cannot be opened or any record failed.
int load_show_file(const char* path, int load_settings);
// The same from a block of memory (item transfer, tests, fuzzing); no status file is written.
int load_show_text(const char* text, size_t length, int load_settings);
// Rebuilds everything derived from the show tables, in the show data model's order: the patch
// indexes, grids, links and marks, the programmer's head information, the start user, the engine's
// patch, and the cue references and loaded head files. Every load ends with it; an import keeps
// the current user and the engine's channels and hands the engine its stacks again.
void rebuild_after_show_load(bool importing = false);
// The operator accepted a show that loaded with errors.
void confirm_show_loaded_with_errors();
// Empties every table this folder's records fill, then the tables other subsystems registered.
void clear_show_file_tables();
