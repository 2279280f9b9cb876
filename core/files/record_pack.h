#pragma once
// Delivered library packs in the record format (heads.all, icons.all): a run of files, each
// introduced by a record naming it and the pack's build stamp, expanded into single files once per
// pack. A marker beside the pack keeps the stamp of the pack that was expanded last.

#include <cstdio>
#include <string>

struct RecordReader;
struct RecordWriter;

constexpr size_t pack_text_size = 100;

std::string pack_path_in_folder(const char* folder, const char* name);

// An entry's header record after its letters: the file's name, the pack's stamp and two words we
// do not use. The entry's own lines that follow are scrambled from the start again.
void read_pack_entry_header(RecordReader& r, char (&name)[pack_text_size], char (&stamp)[pack_text_size]);

// The stamp of the marker's last record with these letters; empty without a marker or a record.
std::string read_pack_marker_stamp(const std::string& marker, const char* letters);
// The marker: one record of these letters with its title and the pack's stamp.
bool write_pack_marker(const std::string& path, const char* letters, const char* title, const std::string& stamp);

// One output file, written under a temporary name beside its target: only a complete file takes
// the target's name, so a stop or a kill part way leaves the old file or none, never a part.
struct PackOutput {
    FILE* file = nullptr;
    std::string temp, target;   // target empty: a scratch file that is always removed
    explicit operator bool() const { return file != nullptr; }
};
bool open_pack_output(PackOutput& out, const std::string& target, bool scratch = false);
// Ends one output file; false when anything written to it was lost (then the target is untouched).
bool close_pack_output(PackOutput& out, RecordWriter& w);
