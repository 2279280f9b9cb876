#pragma once
// The head index: one entry per head file of the heads folder, with the names other systems use
// for the head type, its RDM identity and its flags, saved as heads/headindex.csv. The table is
// built apart and swapped in whole under a lock, so a reader never sees it half rebuilt.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t head_flag_user_tag = 0x80000000u;
constexpr uint32_t head_flag_loaded = 0x40000000u;

struct HeadIndexEntry {
    char manufacturer[50];
    char name[50];
    char mode[50];
    char file[160];
    char capture_manufacturer[50];
    char capture_name[50];
    char wyg_name[160];
    char old_file[50];
    uint16_t channel_count;
    uint16_t rdm_manufacturer;
    uint16_t rdm_model;
    uint16_t rdm_personality;
    uint32_t file_word;
    uint32_t flags;
    int32_t match_score;
    int16_t attribute_channels[64];
};

struct HeadIndex {
    std::vector<HeadIndexEntry> entries;
    int32_t count = 0;   // entries.size(), set when the table is installed
    uint32_t first_letter[256];
};

// The current index, head_index (never null); hold the returned pointer while reading it.
std::shared_ptr<HeadIndex> head_index();
// Sorts a new table (unless told not to), fills its first-letter positions and makes it the
// current index.
void install_head_index(std::vector<HeadIndexEntry> entries, bool sort = true);
// The sort order of the index: manufacturer, name, mode, file, letters folded.
bool head_entry_before(const HeadIndexEntry& a, const HeadIndexEntry& b);

// The heads folder, <show folder>/heads: the one place head files, headindex.csv and
// userheads.csv live.
std::string heads_folder_path();
// <heads folder>/<file>(.hed), ".hed" appended unless the name ends with it; false (and out empty)
// for a name that is not a plain file name or a path longer than size - 1.
bool head_file_path(const char* file, char* out, size_t size);
// head_file_path of the entry's file.
bool head_index_entry_path(const HeadIndexEntry& entry, char* out, size_t size);
// head_file_path, then the letter case of the head file of that name in the heads folder when one
// exists; true when it exists.
bool find_head_file_path(const char* file, char* out, size_t size);

const HeadIndexEntry* find_head_index_entry(const HeadIndex& index, const char* manufacturer, const char* name,
                                            const char* mode);
const HeadIndexEntry* find_head_index_entry_by_file(const HeadIndex& index, const char* file);
// Writes the head file path to out (160 characters) and returns its channel count; 0 when unknown.
// The manufacturer, name and mode the index gives the head file named (cut at its first ".hed");
// each out buffer (of the size given after it) is emptied first. 1 when the index holds the file.
int split_head_file_name(const char* file, char* manufacturer, size_t manufacturer_size, char* name, size_t name_size,
                         char* mode, size_t mode_size);
uint16_t find_head_file(const char* manufacturer, const char* name, const char* mode, char* out);
uint16_t find_head_file_by_old_name(const char* file, char* out);
int find_head_file_by_rdm_id(char* out, uint16_t rdm_manufacturer, uint16_t rdm_model, uint16_t rdm_personality,
                             uint16_t channel_count);

// headindex.csv: the count read (0 when the file cannot be read), and 1 when written.
int read_head_index_file(const char* path);
int write_head_index_file(const char* path);
// userheads.csv: sets the user tags of the entries it names; writes the tagged entries.
int read_user_heads_file(const char* path);
int write_user_heads_file(const char* path);
int tag_user_heads(const char* manufacturer, const char* name, const char* mode);
// Flips the user tag of the entry of one head file and saves heads/userheads.csv; 0 when unknown.
int toggle_user_head_tag(const char* path);
int save_user_heads();

struct Personality;
// Fills a head type's Capture and Wyg names from its index entry (force: over names it has).
int copy_external_names_from_index(Personality* p, bool force);

// Fills an entry from one head file; a file that cannot be read still gives its file name.
bool fill_head_index_entry(const char* path, HeadIndexEntry* entry);
// Rebuilds the index from the files of folder whose names contain ".hed", at most expected of
// them; returns expected (0 when out of memory, the index then empty).
int generate_head_index(const char* folder, int expected);
// Adds or refills the entry of one head file, then rewrites heads/headindex.csv.
int refresh_head_index_for_file(const char* path);
// Loads heads/headindex.csv and regenerates it when forced or when the number of head files in
// the heads folder differs, then reads the user tags. Installs a new table and reads nothing of
// the loaded head types, so the library jobs run it on their worker thread; the GUI thread then
// calls mark_loaded_head_files. Returns 1.
int build_head_index_table(bool force);
// build_head_index_table followed by the loaded marks; GUI thread only. Returns 1.
int build_head_index(bool force);
// Calls visit with each name in folder that contains ".hed" until it returns false; false when
// the folder cannot be listed.
bool for_each_head_file(const char* folder, const std::function<bool(const char*)>& visit);
// Number of entries of folder whose names contain ".hed"; -1 when it cannot be listed.
int count_head_files(const char* folder);
// Reads the attribute-to-channel table of every entry that has none from its head file.
int generate_attribute_offsets();
// Sets the loaded flag of the entries whose head types are loaded, clears it on the others. Walks
// personality_list, so it runs on the GUI thread.
void mark_loaded_head_files();
