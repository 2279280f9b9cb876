#pragma once
// How library and element numbers become folder and file names under show/media, and back. A
// library folder is named by its number ("010" or "010_Concert"), a media file by its element
// number, an underscore and a name ("003_intro.mov"), a thumbnail thumb_LLL_EEE.jpg.
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>

QString number3(unsigned number);
// The digits at the start of the folder's name; 0 without digits or when they do not fit.
unsigned dir_number(const QDir& dir);
// The number of the folder holding the file.
unsigned library_number(const QString& filePath);
bool split_media_name(const QString& fileName, unsigned* number, QString* rest);
unsigned element_number(const QString& fileName);
QString element_name(const QString& fileName);
QString thumb_file_name(unsigned library, unsigned element);
QString data_file_path(const char* folder, const char* name);
// A work file beside the index: "index.csv", "index.csv.part", "index.csv.tmp".
QString media_index_path(const char* name);
QString media_root_path();
QString thumbs_folder_path();
bool is_placeholder_thumb(const QString& thumbPath);
// One folder per library number 1 to 255, in number order; of two folders with one number the one
// changed last.
QList<QFileInfo> library_folders(const QDir& mediaRoot);
// Every media file of every library folder of show/media.
QList<QFileInfo> media_file_list();

// A name as it may stand in the index file: the characters that would split a field or a line, or
// reach another folder (",", "/", "\", line breaks and other control characters), become "_".
QString index_safe_name(const QString& name);
