#include "media/library/media_file_synchroniser.h"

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

bool MediaFileSynchroniser::askForRebuild(const QDateTime& indexTime) {
    if (indexTime == settled_index_time_) return false;
    if (asked_index_time_.isValid() && indexTime != asked_index_time_) {
        // Written since the request and still refused: what a rebuild can mend is mended.
        settled_index_time_ = indexTime;
        asked_index_time_ = QDateTime();
        return false;
    }
    asked_index_time_ = indexTime;
    return true;
}

void MediaFileSynchroniser::synchronise() {
    reported_something_ = false;
    const QFileInfo index(index_path_);
    // An emptied index is as good as none, and so is one that cannot be read (its rights, or a
    // folder in its place). One that holds its placeholder lines only is what the rebuild writes
    // for a library without media: asking again would only write it again.
    QFile readable(index_path_);
    const bool loadable = index.exists() && index.size() > 0 && readable.open(QIODevice::ReadOnly);
    readable.close();
    const medialib::MediaLibrary library(index_path_, 0);
    bool checkEntries = true;
    if (!loadable) {
        reportMissing(index_path_);
        checkEntries = false;
    } else if (library.hasRejectedLines()) {
        checkEntries = !askForRebuild(index.lastModified());
        if (!checkEntries) reportMissing(index_path_);
    } else {
        asked_index_time_ = settled_index_time_ = QDateTime();
    }
    if (checkEntries) {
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
