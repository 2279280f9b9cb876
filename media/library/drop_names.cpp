/*
 * Gives files and folders whose names are not valid UTF-8 a readable name on disk.
 * make_drop_names_readable() has rename_unreadable() treat the drop folder's sub-folders first,
 * then the plain files inside them. Checking, replacing and showing a name all step through it
 * with utf8_sequence_length(), so they agree on which bytes are bad. Each rename tried yields a
 * DropRename with either the new path or the reason it failed.
 */
#include "media/library/drop_names.h"

#include "media/src/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The length of the well-formed UTF-8 sequence at name[i]; 0 when there is none.
int utf8_sequence_length(const QByteArray& name, int i) {
    const auto byte = [&](int k) { return k < name.size() ? uint8_t(name[k]) : uint8_t(0); };
    const uint8_t lead = byte(i);
    if (lead < 0x80) return 1;
    int length = 0;
    uint8_t low = 0x80, high = 0xbf;   // the range of the second byte
    // 0x80 to 0xbf only continue a sequence, and 0xc0 and 0xc1 could only start overlong forms, so
    // none of them is taken as a lead byte.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;    // no overlong forms
        if (lead == 0xed) high = 0x9f;   // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;   // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (i + length > name.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (int k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    return length;
}

bool is_utf8(const QByteArray& name) {
    for (int i = 0; i < name.size();) {
        const int n = utf8_sequence_length(name, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace

// Each bad byte becomes one '_' and valid sequences stay whole: the bytes 61 e9 62 give "a_b".
// Different names can end up equal, as 61 e8 62 gives "a_b" too.
QByteArray readable_file_name(const QByteArray& name) {
    QByteArray out;
    for (int i = 0; i < name.size();) {
        const int n = utf8_sequence_length(name, i);
        if (n == 0) {
            out += '_';
            ++i;
        } else {
            out += name.mid(i, n);
            i += n;
        }
    }
    return out;
}

// Keeps the value of a bad byte visible as two hex digits, so names that readable_file_name()
// would make equal still differ in a report.
QString shown_file_name(const QByteArray& name) {
    QString out;
    for (int i = 0; i < name.size();) {
        const int n = utf8_sequence_length(name, i);
        if (n == 0) {
            out += QStringLiteral("\\x%1").arg(uint8_t(name[i]), 2, 16, QLatin1Char('0'));
            ++i;
        } else {
            out += QString::fromUtf8(name.mid(i, n));
            i += n;
        }
    }
    return out;
}

namespace {

// Renames the entries of folder whose names are not UTF-8: its sub-folders, or its plain files.
void rename_unreadable(const QByteArray& folder, bool folders, QList<DropRename>& reports) {
    DIR* dir = opendir(folder.constData());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || is_utf8(name)) continue;
        const QByteArray from = folder + '/' + name;
        struct stat st;
        // lstat() does not follow links, so a symbolic link is neither a folder nor a plain file
        // here and keeps its name.
        if (lstat(from.constData(), &st) != 0 || !(folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))) continue;
        DropRename report;
        report.from = QString::fromUtf8(folder) + QLatin1Char('/') + shown_file_name(name);
        const QByteArray readable = readable_file_name(name);
        const QByteArray to = folder + '/' + readable;
        // rename() would silently replace a file of that name, so a name already taken is reported
        // as a failure and both entries stay as they are.
        if (lstat(to.constData(), &st) == 0) {
            report.failure = QStringLiteral("a file named '%1' is already there").arg(QString::fromUtf8(readable));
        } else if (::rename(from.constData(), to.constData()) != 0) {
            report.failure = QString::fromLocal8Bit(std::strerror(errno));
        } else {
            report.to = QString::fromUtf8(to);
        }
        reports.append(report);
    }
    closedir(dir);
}

}  // namespace

QList<DropRename> make_drop_names_readable(const QString& dropFolder) {
    QList<DropRename> reports;
    // A library folder first: under a name that is not UTF-8 none of its files could be reached.
    rename_unreadable(QFile::encodeName(QFileInfo(dropFolder).absoluteFilePath()), true, reports);
    // Listed only after the folder renames, so a folder just renamed is found under its new name.
    for (const QFileInfo& folder : list_subfolders(QDir(dropFolder))) {
        // A linked folder may lie outside the drop folder; its files are left alone.
        if (folder.isSymLink()) continue;
        rename_unreadable(QFile::encodeName(folder.absoluteFilePath()), false, reports);
    }
    return reports;
}
