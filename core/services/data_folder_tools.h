#pragma once
// Folder utilities the data-folder check and move are built from.
#include <QString>

// Copies the tree src to dst. keep_existing leaves any existing destination file alone;
// only_if_newer replaces one only when it is older than the source. Stops at the first failure.
bool copy_tree(const QString& dst, const QString& src, bool only_if_newer, bool keep_existing);
// Files at or below path (folders themselves do not count); 0 when nothing is there.
unsigned count_files(const QString& path);
// The folder whose files the user actually sees: the data folder when relocated, else the
// working folder that the relative paths lead into (this platform redirects no writes).
QString data_folder_real_location();
// Shows folder in the desktop's file browser, started with the folder as its one argument.
void open_in_file_browser(const QString& folder);
