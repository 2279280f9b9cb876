/*
 * Finds changes in a folder tree by listing it at each tick of a timer and comparing the listing
 * with the one before. start() takes the first listing silently, then starts the timer; each tick
 * runs scan(), where compare() sorts files and folders into added, changed and removed before the
 * signals go out. The known lists and the time of the last scan carry the state between scans.
 */
#include "media/library/directory_watcher.h"

#include "media/src/file_utils.h"

#include <QTimerEvent>
#include <algorithm>

DirectoryWatcher::DirectoryWatcher(const QString& folder, int periodMs)
    : dir_(folder), last_scan_(QDateTime::currentDateTime()), period_ms_(periodMs) {
    qRegisterMetaType<QFileInfo>("QFileInfo");
}

void DirectoryWatcher::start() {
    scan(false);
    timer_.start(period_ms_, Qt::CoarseTimer, this);
}

// A null time makes compare() count every entry already known as changed, for one scan only:
// scan() sets the time again.
void DirectoryWatcher::forgetLastScan() { last_scan_ = QDateTime(); }

void DirectoryWatcher::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId()) scan(true);
    else QObject::timerEvent(event);
}

// Known {a, b} against fresh {b, c} gives a removed and c added; b is changed only if modified
// after the last scan.
DirectoryWatcher::Changes DirectoryWatcher::compare(const QList<QFileInfo>& fresh, QList<QFileInfo>& known) const {
    Changes c;
    c.removed = known;
    for (const QFileInfo& entry : fresh) {
        const auto it = std::find_if(c.removed.begin(), c.removed.end(),
                                     [&](const QFileInfo& k) { return k.absoluteFilePath() == entry.absoluteFilePath(); });
        const bool wasKnown = std::any_of(known.begin(), known.end(),
                                          [&](const QFileInfo& k) { return k.absoluteFilePath() == entry.absoluteFilePath(); });
        if (!wasKnown) {
            c.added.append(entry);
            continue;
        }
        if (it != c.removed.end()) c.removed.erase(it);
        if (!last_scan_.isValid() || entry.lastModified() > last_scan_) c.changed.append(entry);
    }
    known = fresh;
    return c;
}

void DirectoryWatcher::scan(bool report) {
    QList<QFileInfo> folders;
    // With the folder gone both lists stay empty, so everything known is reported removed.
    if (dir_.exists()) folders = list_folders_recursive(dir_);
    QList<QFileInfo> files;
    for (const QFileInfo& folder : folders)
        files += QDir(folder.absoluteFilePath()).entryInfoList(QDir::Files, QDir::NoSort);
    // Both comparisons need the previous scan's time, so it is renewed only after them.
    const Changes fileChanges = compare(files, known_files_);
    const Changes folderChanges = compare(folders, known_directories_);
    last_scan_ = QDateTime::currentDateTime();
    if (!report) return;
    for (const QFileInfo& f : fileChanges.added) emit newFile(f);
    for (const QFileInfo& f : fileChanges.changed) emit changedFile(f);
    for (const QFileInfo& f : fileChanges.removed) emit removedFile(f);
    for (const QFileInfo& f : folderChanges.added) emit newDirectory(f);
    for (const QFileInfo& f : folderChanges.changed) emit changedDirectory(f);
    for (const QFileInfo& f : folderChanges.removed) emit removedDirectory(f);
    emit endOfChanges();
}
