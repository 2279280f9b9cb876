#pragma once
// Paths, folders, files, short texts and numbers for the media engine and its neighbours. Plain
// functions without state of their own; failures show in the result only.
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Paths and names.
QString path_join(const QString& dir, const QString& name);
QString path_join3(const QString& a, const QString& b, const QString& c);
QString path_join4(const QString& a, const QString& b, const QString& c, const QString& d);
// A name read from a file or received from a peer, as a path inside dir: empty when the name is
// not one plain file name (empty, "." or "..", a separator, a drive colon or a control character),
// so such a name can never reach outside dir.
QString path_join_name(const QString& dir, const QString& name);
bool is_safe_file_name(const QString& name);
QString parent_folder_name(const QString& path);
QString strip_file_extension(const QString& name);
void replace_file_extension(QString& name, const QString& ext);
QString quote_if_spaced(const QString& text);
QString spaces_to_underscores(const QString& text);

// Folders and listings. make_dir makes the folder with its missing parents; inside the data
// folder it refuses (false) a path with a link at any level below the data folder.
bool make_dir(const QString& path);
bool make_parent_dir(const QString& filePath);
bool make_parent_dirs(const QStringList& filePaths);
bool remove_dir_recursively(const QString& path);
QList<QFileInfo> list_subfolders(const QDir& dir);
QList<QFileInfo> list_folders_recursive(const QDir& dir);
QList<QFileInfo> list_folder_files(const QFileInfo& folder);
QList<QFileInfo> list_files_in_folders(const QList<QFileInfo>& folders);
QStringList list_file_paths(const QString& folder);

// Files.
bool remove_file_if_exists(const QString& path);
bool copy_file_replace(const QString& src, const QString& dst);
bool move_file_replace(const QString& src, const QString& dst, bool quiet);
void touch_file(const QString& path);
QString file_md5_hex(const QString& path);
QDateTime file_newest_time(const QFileInfo& file);
QString random_name();
QString random_file_name(const QString& ext);
QString random_file_path(const QString& dir, const QString& ext);
QString random_string(int n);

// Texts and numbers.
QString elide_text(const QString& text, int n);
const char* bool_text(bool value);
const char* yes_no_text(bool value);
QString& empty_qstring();
void qstring_to_buffer(const QString& text, char* buffer, int size);
QString ip_address_text(uint32_t address);
QByteArray ip_address_bytes(uint32_t address);
QString size_text(uint32_t byteCount);
float parse_length_metres(const QString& text, bool* ok = nullptr);
