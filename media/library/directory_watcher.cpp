#include "media/library/directory_watcher.h"

#include "media/src/file_utils.h"

#include <QTimerEvent>
#include <algorithm>

void StableFileGate::hold(const QFileInfo& file) {
    QFileInfo fresh(file.absoluteFilePath());
    fresh.refresh();
    Seen& seen = held_[fresh.absoluteFilePath()];
    seen.size = fresh.size();
    seen.modified = fresh.lastModified();
    seen.order = next_order_++;
}

void StableFileGate::forget(const QFileInfo& file) { held_.remove(file.absoluteFilePath()); }

QList<QFileInfo> StableFileGate::release(const QList<QFileInfo>& scanned) {
    QList<std::pair<qint64, QFileInfo>> ready;
    for (const QFileInfo& file : scanned) {
        const auto it = held_.find(file.absoluteFilePath());
        if (it == held_.end()) continue;
        QFileInfo now(file.absoluteFilePath());
        now.refresh();
        if (now.size() == it->size && now.lastModified() == it->modified) {
            ready.append({it->order, now});
            held_.erase(it);
        } else {
            it->size = now.size();
            it->modified = now.lastModified();
        }
    }
    std::sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QFileInfo> out;
    for (const auto& item : ready) out.append(item.second);
    return out;
}

DirectoryWatcher::DirectoryWatcher(const QString& folder, int periodMs)
    : dir_(folder), last_scan_(QDateTime::currentDateTime()), period_ms_(periodMs) {
    qRegisterMetaType<QFileInfo>("QFileInfo");
}

void DirectoryWatcher::start() {
    scan(false);
    timer_.start(period_ms_, Qt::CoarseTimer, this);
}

void DirectoryWatcher::forgetLastScan() { last_scan_ = QDateTime(); }

void DirectoryWatcher::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timer_.timerId()) scan(true);
    else QObject::timerEvent(event);
}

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
    if (dir_.exists()) folders = list_folders_recursive(dir_);
    QList<QFileInfo> files;
    for (const QFileInfo& folder : folders)
        files += QDir(folder.absoluteFilePath()).entryInfoList(QDir::Files, QDir::NoSort);
    const Changes fileChanges = compare(files, known_files_);
    const Changes folderChanges = compare(folders, known_directories_);
    last_scan_ = QDateTime::currentDateTime();
    if (!report) return;
    // What is new or changed is held until a later scan finds it the same; what went is let go.
    const QList<QFileInfo> stable = gate_.release(files);
    for (const QFileInfo& f : fileChanges.added) gate_.hold(f);
    for (const QFileInfo& f : fileChanges.changed) gate_.hold(f);
    for (const QFileInfo& f : fileChanges.removed) gate_.forget(f);
    for (const QFileInfo& f : fileChanges.added) emit newFile(f);
    for (const QFileInfo& f : fileChanges.changed) emit changedFile(f);
    for (const QFileInfo& f : fileChanges.removed) emit removedFile(f);
    for (const QFileInfo& f : folderChanges.added) emit newDirectory(f);
    for (const QFileInfo& f : folderChanges.changed) emit changedDirectory(f);
    for (const QFileInfo& f : folderChanges.removed) emit removedDirectory(f);
    for (const QFileInfo& f : stable)
        if (!gate_.holds(f)) emit stableFile(f);
    emit endOfChanges();
}
