#pragma once
// Replacing a file so that a crash or power cut leaves either the old or the new one: write a
// uniquely named temporary file in the target's folder, sync it, then one rename.
#include <cstdint>
#include <cstdio>
#include <string>

struct RecordWriter;

// The folder part of path ("." when it has none).
std::string folder_of_path(const char* path);
// Creates a new temporary file in target's folder (mkstemp, mode 0600) and opens it for writing;
// its path goes to temp_out. Null when it cannot be created.
FILE* open_temp_beside(const char* target, std::string& temp_out);
// Flushes, syncs and closes; false when any of it failed (the file must not replace another).
bool finish_record_file(FILE* file, const RecordWriter& w);
// Replaces to with from in one step, after from's bytes reached the disk, and syncs the folder. When the two lie on different devices
// the bytes go to a temporary file beside to first, so the replacement is still one rename.
bool replace_file_atomically(const char* from, const char* to);
// data as the whole content of path, through a temporary beside it and one rename; false (and
// the old file untouched) when any step failed.
bool write_bytes_atomically(const char* path, const char* data, size_t size);
// The first half of a copy that replaces target: from's content under a new temporary name
// beside target (a hard link when both lie on one device, else a synced byte copy); its path
// goes to temp_out. False, and nothing left behind, when it cannot be made.
bool copy_to_temp_beside(const char* from, const char* target, std::string& temp_out);
// A complete copy of from under the name to, or none at all: copy_to_temp_beside, then one
// rename. Whatever stops it on the way, to is either the old file or the copy, never missing.
bool copy_file_atomically(const char* from, const char* to);
// Marks the open file as being written (an advisory lock the file's descriptor holds until it is
// closed), so that the start-up's clearing leaves it alone.
void hold_while_written(int fd);
// True for a regular file (not a link) that no open descriptor holds as being written.
bool written_by_nobody(const char* path);
// open_temp_beside's temporary names (".corvane-" and six characters).
bool is_atomic_temp_name(const char* name);
// Deletes the temporaries in folder that a run stopped during a write left behind: the regular
// files whose names is_temporary accepts and that no writer holds. The number deleted; each path
// goes to removed when it is given.
int remove_stray_temporaries(const char* folder, bool (*is_temporary)(const char* name),
                             void (*removed)(const char* path) = nullptr);

// Writes a record file through a temporary file beside path and one rename; fill writes the
// text. False (and the old file untouched) when any step failed.
bool write_record_file_atomically(const char* path, void (*fill)(RecordWriter& w, const void* context),
                                  const void* context);
