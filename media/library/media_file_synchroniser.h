#pragma once
// Looks for drift between the media library's index and the disk at a fixed period, on its own
// thread, and reports it; it only reads. Reported: the index file missing, the index copy beside
// the thumbnails missing or older than the index, and entries whose thumbnail is missing or older
// than their media (each once, until it has been seen up to date again).
#include "media/library/media_index.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class MediaFileSynchroniser : public QObject {
    Q_OBJECT
public:
    MediaFileSynchroniser(const QString& indexPath, const QString& thumbIndexPath, int periodMs);
    void startWatching();
    void stopWatching();
    void synchronise();

signals:
    void missingFile(QString filePath);
    void outOfDate(medialib::MediaLibrary::Entry entry);
    void endOfUpdates();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void reportMissing(const QString& path);
    bool askForRebuild(const QDateTime& indexTime);

    QString index_path_;
    QString thumb_index_path_;
    int period_ms_;
    QList<medialib::MediaLibrary::Index> reported_;
    int timer_id_ = 0;
    bool reported_something_ = false;
    // An index with refused lines is asked to be rebuilt; one the rebuild wrote and still refuses
    // is left until it changes again, or the rebuild would run every period for ever.
    QDateTime asked_index_time_;
    QDateTime settled_index_time_;
};
