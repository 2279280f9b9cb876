#pragma once
// File access on UTF-8 paths and the path helpers that work in place on the console's
// 160-character path buffers. Stateless; callable from any thread.
#include <cstdio>
#include <string>

constexpr int path_buffer_size = 160;

FILE* fopen_utf8(const char* path, const char* mode);
void remove_utf8(const char* path);

// Sets or replaces the extension (at most three characters of ext, with or without its point).
// Returns the new length, or 46 ('.') when the name has an extension and replace is false.
int set_file_extension(char* path, const char* ext, bool replace);
int set_file_extension_if_named(char* path, const char* ext, bool replace);
// The text after the last point at position 1 or later (else the name's last character).
const char* file_extension(const char* name);
int strip_extension(const char* src, char* dst);
void file_base_name_in_place(char* path);
void file_name_in_place(char* path);
// Appends suffix unless text already ends with it: 1 appended, 0 already there, -1 (text
// unchanged) when the buffer of size characters has no room for it.
int append_if_missing(char* text, size_t size, const char* suffix);
int add_reduced_suffix(char* path);
bool is_image_file_name(const char* name);
int sanitize_file_name(char* name);

// True when name is one plain file name: not empty, no folder separator, not "." or "..".
// Names that come from files, peers or the keyboard pass this before they become paths.
bool is_plain_file_name(const char* name);
// The plain name that a path a file chooser gave, or a name typed, names inside folder (its
// extension kept as given); empty when the text leaves the folder, names a subfolder or a
// hidden file.
std::string plain_name_in_folder(const char* text, const std::string& folder);

// Deletes every entry of folder (a subfolder only when it is empty; a link, never what it names).
// Returns 0.
int delete_folder_files(const char* folder);
// Finds path's file in its folder whatever the case of its name; writes "folder/entry" to dst.
int find_file_ignoring_case(char* dst, const char* path);
// The start-up test that the data folder's tree can be written.
bool check_data_folder_tree();
// Creates the folder at path when it is missing; true when path is a folder of its own. Inside
// the data folder every level below the data folder is made when missing and must be a folder,
// not a symbolic link (false), so what its callers write into it (backups, logs, media) or delete
// from it stays inside the data folder; outside it only the last level is checked so.
bool make_own_folder(const char* path);

// Opens rel, a '/'-separated path inside the data folder, as a regular file without following a
// symbolic link in the file or in any folder below the data folder: a link planted there cannot
// lead a read or a write outside it. for_writing creates the missing folders and the file, and
// empties a file of this folder alone (a hard-linked one is refused too). Null, with errno, when
// a part is a link, not a folder, not a regular file, or rel has an empty, "." or ".." part.
FILE* open_data_folder_file(const char* rel, bool for_writing);
// The same below the working folder of the process.
FILE* open_working_folder_file(const char* rel, bool for_writing);
// Opens the file at path as open_data_folder_file opens its file: a regular file, never through a
// link in its own place, emptied for writing only when it has one link. Its folders are the
// caller's to check (make_own_folder).
FILE* open_plain_file(const char* path, bool for_writing);
