#pragma once
// The media server's upkeep of its drop folder: files put into convert/<library folder>/ are
// converted, when new and again whenever changed, on a thread of their own into show/media, and
// their index lines merged into index.csv and its copy beside the thumbnails. A synchroniser on
// a thread of its own finds an index deleted (rebuilt by the converter's thread), thumbnails
// missing or older than their media (made again there) and an index copy fallen behind (copied).
#include <QObject>
#include <QString>
#include <QList>
#include <QSet>
#include <QThread>
#include <atomic>
#include <memory>

#include "media/library/media_analysis.h"
#include "media/library/media_index.h"
#include "media/library/status_receiver.h"
#include "media/src/worker_object.h"

class ConversionWorkerThread;
class DirectoryWatcher;
class MediaFileSynchroniser;
class QFileInfo;
class ThreadStatusSender;

class DropFolderConversion : public QObject, public IStatusReceiver {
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

    // Where the jobs' reports go on, on this object's thread: errors, statuses and progress.
    ThreadStatusSender* statusSender() const { return status_.get(); }

    // The conversion worker's reports, on this object's thread.
    void error(const QString& message) override;
    void status(const QString& message) override;
    void progress(size_t done, size_t total, const QString& message) override;
    void partProgress(size_t done, size_t total, const QString& message) override;

signals:
    // The synchroniser rests while a job runs and looks again once it has ended.
    void startWatchingThumbs();
    void stopWatchingThumbs();

private:
    // The conversion worker, made on first need.
    ConversionWorkerThread& ensureConversionWorker();
    void convertWatchedFiles();
    // The requests for files, those out of range or in a reserved library refused, each into the
    // folder its library already has.
    QList<ConversionInfo> conversionsFor(const QList<QFileInfo>& files);
    void renameUnreadableFiles();
    bool refused(const ConversionInfo& request, const QFileInfo& file);
    void useLibraryFolders(QList<ConversionInfo>& requests);
    void synchroniserUpdatesEnded();
    void updateThumbnails();
    void handleMissingFiles();
    // Every progress report of a job: the end of a run merges its results and wakes the
    // synchroniser, a run under way lets it rest.
    void conversionProgress(size_t done, size_t total, const QString& message);
    void endOfRun(const QString& message);
    void installRebuiltIndex();

    std::atomic<bool> watching_{false};
    // The folder watcher and the thumbnail synchroniser, each on a named low-priority thread.
    WorkerObject watcher_thread_{"media_watcher"};
    WorkerObject synch_thread_{"thumb_synch"};
    MediaFileSynchroniser* synchroniser_ = nullptr;
    DirectoryWatcher* watcher_ = nullptr;
    std::unique_ptr<ConversionWorkerThread> worker_;
    QString program_;
    int period_ms_;
    std::unique_ptr<ThreadStatusSender> status_;
    // What the watcher reported since the end of its last scan.
    QList<QFileInfo> newFiles;
    QList<QFileInfo> changedFiles;
    QSet<QString> unreadable_reported_;
    QList<medialib::MediaLibrary::Entry> outOfDateEntries;
    QStringList missing_files_;
    // The index did not load whole at the end of a conversion: it is being rebuilt from the
    // folders, which hold the converted files, so their part file goes after that rebuild.
    bool rebuilding_for_part_ = false;
};

enum class MergeResult { nothing, merged, damaged };
// Merges index.csv.part into index.csv and installs both copies, then removes the part file.
// An index that does not load whole is left as it is (writing it back would drop its bad lines):
// damaged, and the part file stays.
MergeResult merge_conversion_results();
// Installs the copy of index.csv that consoles read beside the thumbnails (thumbs/local).
bool copy_index_beside_thumbnails(const QString& index);
// Replaces index.csv by the rebuild's index.csv.tmp: "Removing old media index", then the rename.
bool install_rebuilt_index();
