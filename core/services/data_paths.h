#pragma once
// Where the data folder is, and the path functions that turn a path relative to it into the path
// to open. Not relocated, paths stay relative to the working folder; relocated, they become
// absolute under the data folder.
#include <QByteArray>
#include <QString>
#include <QStringList>

// Absolute path of the data folder's rel; see data_paths.cpp for the rules.
QString data_path(const QString& rel);
// The same on UTF-8 text, in a buffer of the calling thread valid until its next call.
const char* data_path_utf8(const char* rel);
// The same on UTF-8 bytes (read up to the first NUL); unchanged input comes back as given.
QByteArray data_path_from_utf8(const QByteArray& rel);
// Rewrites a relative path of at most 160 bytes to its absolute form under the data folder.
void make_data_path_in_place(char* path);
// The path with the data-folder prefix removed.
QString strip_data_path(const QString& path);
// The same in place; a lone separator after the prefix is kept.
void strip_data_path_in_place(char* path);
// The show folder ("Show file path", "show" when empty), in this thread's buffer.
const char* show_dir_path();
// A file in the show folder.
QString show_file_path(const QString& name);
// A one-entry list with the data folder's absolute path, built on first use.
const QStringList& data_dir_path_list();
bool data_dir_is_default();
// The user's documents folder + "/Corvane/".
QString documents_data_folder();

// Makes folder the data folder (relocated) or, with an empty folder, the working folder. The
// start-up check calls it once the decision is taken; the pointer file is choose_data_dir's.
void set_data_folder(const QString& folder);
// The "Show file path" setting as this file sees it; the settings record sets it.
void set_show_folder_setting(const QString& folder);

// The pointer file "data_dir" that records where the data folder is; creates the program's
// application-data folder when it is missing.
QString data_dir_pointer_file();
// Records folder in the pointer file and switches to it ("EXE" and the working folder when folder
// is empty or the working folder itself), then re-bases the current show path. False, with the
// old pointer file and data folder kept, for a folder holding a control character or a failed write.
bool choose_data_dir(const QString& folder);

// The current show file path (160 bytes, UTF-8) that choose_data_dir re-bases. The show files own
// the buffer and install it here; until then a buffer of this file stands in.
void set_current_show_path_buffer(char* buffer);
char* current_show_path_buffer();
