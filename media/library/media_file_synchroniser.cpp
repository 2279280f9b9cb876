#include "media/library/media_file_synchroniser.h"

#include "media/src/media_log.h"

#include <QFile>
#include <QFileInfo>
#include <QTimerEvent>

MediaFileSynchroniser::MediaFileSynchroniser(const QString& indexPath, const QString& thumbIndexPath, int periodMs)
    : index_path_(QFileInfo(indexPath).absoluteFilePath()),
      thumb_index_path_(QFileInfo(thumbIndexPath).absoluteFilePath()),
      period_ms_(periodMs) {
    qRegisterMetaType<medialib::MediaLibrary::Entry>("MediaLibrary::Entry");
    qRegisterMetaType<medialib::MediaLibrary::Entry>("medialib::MediaLibrary::Entry");
}

void MediaFileSynchroniser::startWatching() {
    if (!timer_id_) timer_id_ = startTimer(period_ms_, Qt::CoarseTimer);
}

void MediaFileSynchroniser::stopWatching() {
    if (timer_id_) killTimer(timer_id_);
    timer_id_ = 0;
}

void MediaFileSynchroniser::timerEvent(QTimerEvent*) { synchronise(); }

void MediaFileSynchroniser::reportMissing(const QString& path) {
    emit missingFile(path);
    reported_something_ = true;
}

void MediaFileSynchroniser::synchronise() {
    reported_something_ = false;
    const QFileInfo index(index_path_);
    // An emptied index is as good as none, and so is one that cannot be read (its rights, or a
    // folder in its place): the server finds no media through it either way. The rebuild writes
    // at least its placeholder lines and renames them over the file, so one cause asks once
    // whenever the rebuild can write.
    QFile readable(index_path_);
    if (!index.exists() || index.size() == 0 || !readable.open(QIODevice::ReadOnly)) {
        reportMissing(index_path_);
    } else {
        const medialib::MediaLibrary library(index_path_, 0);
        if (library.hasRejectedLines() && index.lastModified() != damaged_index_time_) {
            damaged_index_time_ = index.lastModified();
            if (media_log_enabled(LogCategory::E))
                media_log(LogCategory::E, "Media index '%s' has entries that do not load", qPrintable(index_path_));
        }
        for (const medialib::MediaLibrary::Index& i : library.indexes()) {
            const medialib::MediaLibrary::Entry e = library.entry(i);
            const QFileInfo media(e.mediaPath);
            const QFileInfo thumb(e.thumbnailPath);
            if (!media.exists() || (thumb.exists() && thumb.lastModified() >= media.lastModified())) {
                reported_.removeAll(i);
                continue;
            }
            if (reported_.contains(i)) continue;
            emit outOfDate(e);
            reported_something_ = true;
            reported_.append(i);
        }
        const QFileInfo copy(thumb_index_path_);
        if (!copy.exists() || copy.lastModified() < index.lastModified()) reportMissing(thumb_index_path_);
    }
    if (reported_something_) emit endOfUpdates();
}
