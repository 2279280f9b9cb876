#pragma once
// Polls one folder tree (the drop folder "convert") and reports new, changed and removed files and
// folders after each scan, then endOfChanges. A file is also reported as stable once a scan finds
// it with the same size and time as the scan before, so a file still being copied is never taken
// half-written.
#include <QBasicTimer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// The files reported new or changed that have not yet been found unchanged by a later scan.
class StableFileGate {
public:
    void hold(const QFileInfo& file);
    void forget(const QFileInfo& file);
    // Called after every scan with the scan's files: those that were held and kept their size and
    // time since the last look are released (in the order they were held).
    QList<QFileInfo> release(const QList<QFileInfo>& scanned);
    bool holds(const QFileInfo& file) const { return held_.contains(file.absoluteFilePath()); }

private:
    struct Seen {
        qint64 size = -1;
        QDateTime modified;
        qint64 order = 0;
    };
    QHash<QString, Seen> held_;
    qint64 next_order_ = 0;
};

class DirectoryWatcher : public QObject {
    Q_OBJECT
public:
    DirectoryWatcher(const QString& folder, int periodMs);

    void start();
    void forgetLastScan();
    // One scan; with report the signals follow.
    void scan(bool report);

signals:
    void newFile(QFileInfo);
    void changedFile(QFileInfo);
    void removedFile(QFileInfo);
    void newDirectory(QFileInfo);
    void changedDirectory(QFileInfo);
    void removedDirectory(QFileInfo);
    void stableFile(QFileInfo);
    void endOfChanges();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Changes {
        QList<QFileInfo> added, changed, removed;
    };
    Changes compare(const QList<QFileInfo>& fresh, QList<QFileInfo>& known) const;

    QDir dir_;
    QDateTime last_scan_;
    QList<QFileInfo> known_directories_;
    QList<QFileInfo> known_files_;
    int period_ms_;
    QBasicTimer timer_;
    StableFileGate gate_;
};
