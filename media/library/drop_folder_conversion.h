#pragma once
// The media server's upkeep of its drop folder: files put into convert/<library folder>/ are
// watched until their size holds still, converted on a thread of their own into show/media, and
// their index lines merged into index.csv and its copy beside the thumbnails. A synchroniser on
// a thread of its own finds an index deleted (rebuilt by the converter's thread), thumbnails
// missing or older than their media (made again there) and an index copy fallen behind (copied).
#include <QObject>
#include <QString>
#include <QList>
#include <QThread>
#include <atomic>
#include <memory>

class DirectoryWatcher;
class MediaFileSynchroniser;
class ConversionWorker;
struct ConversionInfo;
class QFileInfo;
class ThreadStatusSender;

class DropFolderConversion : public QObject {
    Q_OBJECT
public:
    DropFolderConversion(const QString& converterProgram, int periodMs = 10000);
    ~DropFolderConversion() override;
    void start();

    // The Media menu's commands. Every file under the drop folder converted again at the
    // watcher's next scans; the running conversion ended and the queued jobs dropped; the index
    // made again from the library folders; the thumbnails removed, to be made again by the
    // synchroniser's next check.
    void forceConversionRestart();
    void stopConversion();
    void rebuildIndex();
    void rebuildThumbnails();
    // Chosen files with their destinations; those out of range or in a library reserved for the
    // basic media are refused with an error.
    void convert(const QList<ConversionInfo>& requests);

    // True once the watcher's first look at the drop folder is done: what is dropped after it is
    // new to the watcher, what was there before waits for a restart of the conversion.
    bool watching() const { return watching_; }

    // Where the jobs report, from the convert thread: errors, statuses and progress.
    ThreadStatusSender* statusSender() const { return status_.get(); }

signals:
    void mediaIndexChanged();

private:
    void takeFile(const QFileInfo& file);
    bool refused(const ConversionInfo& request, const QFileInfo& file);
    // Queues a job on the convert thread; a stop drops the jobs queued before it.
    template <typename Job>
    void queue(Job job);
    void fileMissing(const QString& path);

    std::atomic<bool> watching_{false};
    QThread watcher_thread_;
    QThread convert_thread_;
    QThread synch_thread_;
    MediaFileSynchroniser* synchroniser_ = nullptr;
    DirectoryWatcher* watcher_ = nullptr;
    ConversionWorker* worker_ = nullptr;
    QString program_;
    int period_ms_;
    std::unique_ptr<ThreadStatusSender> status_;
    std::atomic<unsigned> stops_{0};
};

// Merges index.csv.part into index.csv (rebuilding the index when the old one does not load
// whole, so no line is dropped) and installs both copies; removes the part file. False when
// nothing was installed.
bool merge_conversion_results(const QString& converterProgram);
// Installs the copy of index.csv that consoles read beside the thumbnails (thumbs/local).
bool copy_index_beside_thumbnails(const QString& index);
