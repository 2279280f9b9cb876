#pragma once
// Polls one folder tree (the drop folder "convert") and reports new, changed and removed files and
// folders after each scan, then endOfChanges.
#include <QBasicTimer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>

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
};
