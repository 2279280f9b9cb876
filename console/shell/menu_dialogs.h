#pragma once
// What the menu entries that open a dialog of their own decide once the dialog has answered:
// where a copy of the show is saved, the folder the system file explorer opens, the
// text of the about box and the head files copied into the heads folder.
#include <QString>
#include <QStringList>

// Saves a copy of the show at the chosen path through SETUP, which gives it the extension "shw".
void save_show_copy_to(const QString& chosen);

// The data folder's own "show" folder, also when "Show file path" points elsewhere.
QString explorer_show_folder();

QString about_box_text();

// Queues the chosen head files for copying into the heads folder of the show folder under their
// own names, in one background queue with its progress on the command line; once the queue has
// finished, SETUP rebuilds the head index. Returns the files queued.
QStringList install_head_files(const QStringList& chosen);
