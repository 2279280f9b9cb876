#pragma once
// A file whose name is not UTF-8 cannot be reached through Qt's file names (they decode with
// replacement characters, and the name made from them is another file): in the drop folder such
// files, and library folders of such names, are renamed to a readable name, so that the
// conversion takes them like any other.
#include <QByteArray>
#include <QList>
#include <QString>

struct DropRename {
    QString from;      // the old name, with each byte that is not UTF-8 shown as \xNN
    QString to;        // the new name (empty when it could not be renamed)
    QString failure;   // why it was not renamed; empty when it was
};

// The name with each byte that is not part of a well-formed UTF-8 sequence replaced by "_".
QByteArray readable_file_name(const QByteArray& name);
// The name as text, with each such byte shown as \xNN.
QString shown_file_name(const QByteArray& name);

// Renames the folders directly under dropFolder, then the files of each of them, whose names are
// not UTF-8; one report per such folder or file.
QList<DropRename> make_drop_names_readable(const QString& dropFolder);
