#pragma once
// What the menu entries that open a dialog of their own decide once the dialog has answered:
// the name a copy of the show is saved under, the folder the system file explorer opens, the
// text of the about box and the head files copied into the heads folder.
#include <QString>
#include <QStringList>

// The copy's name for the path chosen in the file chooser: the file name without its last
// extension. Copies go into the show folder only, so a path elsewhere (also through a link),
// a name that is not a plain file name or one too long for the show path is refused with the
// reason in error and an empty result.
QString save_copy_name(const QString& chosen, QString* error);

// Saves a copy of the show under the chosen path through SETUP; a refused path only shows why.
// True when the copy was handed to SETUP.
bool save_show_copy_to(const QString& chosen);

// The data folder's own "show" folder, also when "Show file path" points elsewhere.
QString explorer_show_folder();

QString about_box_text();

// Queues the chosen head files for copying into the heads folder of the show folder, in the
// background with its progress on the command line; once the queue has finished, SETUP rebuilds
// the head index. A file that is not a ".hed" file, or whose name is taken there already, is
// not queued and its reason is shown; the return value lists the files queued.
QStringList install_head_files(const QStringList& chosen);
