#pragma once
// Media files on a server's file share, reached as a mounted folder (the entry's share path):
// paths the server names are taken inside that folder only, and a list that could not be opened
// is not asked for again for 10 s. Media thread.
#include <QString>

class QFile;

// The file a path relative to the share root names when it stays inside the root; else "".
QString share_file(const QString& root, const QString& relative);
// The media path's extension when it is a plain one (".jpeg" when it has none).
QString share_extension(const QString& path);
// Copies the media file a server names (a Windows path: "C:" is the root, "D:" the root's
// neighbour ending in D, backslashes separate folders) into the thumbnail folder under name;
// 0 when it is outside the share, missing or too large for a thumbnail.
int share_copy(int server, const QString& media_path, const QString& folder, const char* name);
// Opens the server's list file on its share (the entry's list path, else default_list) into file
// and makes its thumbnail folder (into folder): false, with "No share folder set" or
// failure_text (when given) as its status and the 10 s wait, when it cannot.
bool open_share_list(int server, const char* default_list, const char* failure_text, QFile& file, QString* folder);
// The 10 s wait after a list that could not be opened.
bool share_retry_waiting(int server);
void share_failed(int server);
void share_opened(int server);
void share_reset_all();
