#include "core/services/data_folder_tools.h"

#include "core/services/data_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

constexpr QDir::Filters every_entry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

}  // namespace

bool copy_tree(const QString& dst, const QString& src, bool only_if_newer, bool keep_existing) {
    QFileInfo source(src);
    if (source.isDir()) {
        if (!QDir().mkpath(QFileInfo(dst).absoluteFilePath())) return false;
        const QStringList entries = QDir(src).entryList(every_entry, QDir::Unsorted);
        for (const QString& name : entries)
            if (!copy_tree(dst + "/" + name, src + "/" + name, only_if_newer, keep_existing)) return false;
        return true;
    }
    QFileInfo target(dst);
    if (target.exists() || target.isSymLink()) {
        if (keep_existing) return true;
        if (only_if_newer && target.lastModified() >= source.lastModified()) return true;
        QFile::remove(dst);
    }
    if (!QFile::copy(src, dst)) return false;
    // A copy of the program's own resources arrives read-only; the data folder's files are the
    // operator's to change.
    if (src.startsWith(':')) QFile(dst).setPermissions(QFile(dst).permissions() | QFileDevice::WriteOwner);
    return true;
}

unsigned count_files(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) return 0;
    if (!info.isDir()) return 1;
    unsigned total = 0;
    const QStringList entries = QDir(path).entryList(every_entry, QDir::Unsorted);
    for (const QString& name : entries) total += count_files(path + "/" + name);
    return total;
}

QString data_folder_real_location() {
    if (!data_dir_is_default()) return data_path(QString());
    // Not relocated, every path is relative to the working folder, which need not be the
    // program's own folder here; no write is redirected elsewhere.
    return QDir::currentPath();
}

void open_in_file_browser(const QString& folder) {
    // The folder goes over as an argument of its own, never through a shell.
    QProcess::startDetached("xdg-open", {QDir(folder).absolutePath()});
}
