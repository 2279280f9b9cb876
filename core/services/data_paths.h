#pragma once
// Where the data folder is, and the path functions that turn a path relative to it into the path
// to open. Not relocated, paths stay relative to the working folder; relocated, they become
// absolute under the data folder.
#include <QString>
#include <QStringList>

// Absolute path of the data folder's rel; see data_paths.cpp for the rules.
QString data_path(const QString& rel);
// The same on UTF-8 text, in a buffer of the calling thread valid until its next call.
const char* data_path_utf8(const char* rel);
// Rewrites a relative path of at most 160 bytes to its absolute form under the data folder.
void make_data_path_in_place(char* path);
// The path with the data-folder prefix removed.
QString strip_data_path(const QString& path);
// The show folder ("Show file path", "show" when empty), in this thread's buffer.
const char* show_dir_path();
// A file in the show folder.
QString show_file_path(const QString& name);
// A one-entry list with the data folder's absolute path, built on first use.
const QStringList& data_dir_path_list();
bool data_dir_is_default();

// Makes folder the data folder (relocated) or, with an empty folder, the working folder.
// The start-up check calls it; the pointer file is its business, not this one's.
void set_data_folder(const QString& folder);
// The "Show file path" setting as this file sees it; the settings record sets it.
void set_show_folder_setting(const QString& folder);
