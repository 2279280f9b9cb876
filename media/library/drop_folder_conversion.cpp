#include "media/library/drop_folder_conversion.h"

#include "core/services/data_paths.h"
#include "media/library/conversion_worker_thread.h"
#include "media/library/directory_watcher.h"
#include "media/library/drop_names.h"
#include "media/library/media_file_synchroniser.h"
#include "media/library/media_naming.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"
#include "media/src/thread_status_sender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>
#include <QStringList>
#include <utility>

#define UPKEEP_LOG(category, ...) \
    do { \
        if (media_log_enabled(LogCategory::category)) media_log(LogCategory::category, __VA_ARGS__); \
    } while (0)

bool copy_index_beside_thumbnails(const QString& index) {
    const QString copy = path_join(thumbs_folder_path(), QStringLiteral("index.csv"));
    make_parent_dir(copy);
    QFile in(index);
    QSaveFile out(copy);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    out.write(in.readAll());
    return out.commit();
}

MergeResult merge_conversion_results() {
    const QString index = media_index_path("index.csv");
    const QString part = media_index_path("index.csv.part");
    if (!QFileInfo::exists(part)) return MergeResult::nothing;
    std::lock_guard<std::recursive_mutex> held(medialib::media_index_file_lock());
    medialib::MediaLibrary library(index, 1);
    if (!library.isValid() && (library.hasRejectedLines() || !QFileInfo::exists(index))) return MergeResult::damaged;
    UPKEEP_LOG(I, "Merging new content into media index");
    library.merge(medialib::MediaLibrary(part, 0));
    if (!library.write(index) || !copy_index_beside_thumbnails(index)) return MergeResult::damaged;
    QFile::remove(part);
    return MergeResult::merged;
}

bool install_rebuilt_index() {
    const QString index = media_index_path("index.csv");
    std::lock_guard<std::recursive_mutex> held(medialib::media_index_file_lock());
    UPKEEP_LOG(I, "Removing old media index");
    QFile::remove(index);
    if (QFile::rename(media_index_path("index.csv.tmp"), index)) return true;
    UPKEEP_LOG(E, "Couldn't move the temporary index \"index.csv.tmp\" to %s", qPrintable(index));
    return false;
}

DropFolderConversion::DropFolderConversion(const QString& converterProgram, int periodMs)
    : program_(converterProgram), period_ms_(periodMs), status_(std::make_unique<ThreadStatusSender>()) {
    qRegisterMetaType<size_t>("size_t");
    watcher_ = new DirectoryWatcher(data_path(QStringLiteral("convert")), period_ms_);
    watcher_thread_.setWorker(watcher_);
    watcher_->moveToThread(watcher_thread_.thread());
    connect(watcher_thread_.thread(), &QThread::finished, watcher_, &QObject::deleteLater);
    connect(watcher_, &DirectoryWatcher::changedFile, this, [this](const QFileInfo& file) { changedFiles << file; });
    connect(watcher_, &DirectoryWatcher::newFile, this, [this](const QFileInfo& file) { newFiles << file; });
    connect(watcher_, &DirectoryWatcher::endOfChanges, this, &DropFolderConversion::convertWatchedFiles);
    synchroniser_ = new MediaFileSynchroniser(media_index_path("index.csv"),
                                              path_join(thumbs_folder_path(), QStringLiteral("index.csv")), periodMs);
    synch_thread_.setWorker(synchroniser_);
    synchroniser_->moveToThread(synch_thread_.thread());
    connect(synch_thread_.thread(), &QThread::finished, synchroniser_, &QObject::deleteLater);
    connect(synchroniser_, &MediaFileSynchroniser::missingFile, this, [this](const QString& path) { missing_files_ << path; });
    connect(synchroniser_, &MediaFileSynchroniser::outOfDate, this,
            [this](const medialib::MediaLibrary::Entry& e) { outOfDateEntries << e; });
    connect(synchroniser_, &MediaFileSynchroniser::endOfUpdates, this, &DropFolderConversion::synchroniserUpdatesEnded);
    connect(this, &DropFolderConversion::startWatchingThumbs, synchroniser_, &MediaFileSynchroniser::startWatching);
    connect(this, &DropFolderConversion::stopWatchingThumbs, synchroniser_, &MediaFileSynchroniser::stopWatching);
    QDir().mkpath(data_path(QStringLiteral("convert")));
}

DropFolderConversion::~DropFolderConversion() {
    if (worker_) worker_->stop();
    watcher_thread_.thread()->quit();
    synch_thread_.thread()->quit();
    watcher_thread_.stop();
    synch_thread_.stop();
    worker_.reset();
}

void DropFolderConversion::start() {
    watcher_thread_.start(QThread::LowestPriority);
    synch_thread_.start(QThread::LowestPriority);
    // Queued to each worker: they run once its thread's loop runs, after the thread took its name.
    QMetaObject::invokeMethod(watcher_, [this] {
        watcher_->start();
        watching_ = true;   // after the first look
    }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(synchroniser_, &MediaFileSynchroniser::startWatching, Qt::QueuedConnection);
}

ConversionWorkerThread& DropFolderConversion::ensureConversionWorker() {
    if (!worker_) worker_ = std::make_unique<ConversionWorkerThread>(this, program_);
    return *worker_;
}

void DropFolderConversion::error(const QString& message) {
    UPKEEP_LOG(E, "Conversion: %s", qPrintable(message));
    status_->error(message);
}

void DropFolderConversion::status(const QString& message) {
    UPKEEP_LOG(I, "Conversion: %s", qPrintable(message));
    status_->status(message);
}

void DropFolderConversion::partProgress(size_t done, size_t total, const QString& message) {
    status_->partProgress(done, total, message);
}

void DropFolderConversion::progress(size_t done, size_t total, const QString& message) {
    status_->progress(done, total, message);
    conversionProgress(done, total, message);
}

namespace {

// Only a rebuild that went to its end leaves a whole index.csv.tmp: an interrupted or failed one
// leaves part of one, which would replace the index at the end of the next job.
bool rebuilt(const QString& message) { return message.startsWith(QLatin1String("Index rebuilt")); }

}  // namespace

void DropFolderConversion::conversionProgress(size_t done, size_t total, const QString& message) {
    // Every job ends with its whole total done. One that had nothing to do (0 of 0) has ended too:
    // the synchroniser looks again instead of resting for good.
    if (done != total) {
        emit stopWatchingThumbs();
        return;
    }
    if (total != 0) endOfRun(message);
    // A library without media still gets its (empty) index where there is none: left without one,
    // it would be rebuilt every period for ever.
    else if (rebuilt(message) && !QFileInfo::exists(media_index_path("index.csv")) &&
             QFileInfo::exists(media_index_path("index.csv.tmp")))
        installRebuiltIndex();
    emit startWatchingThumbs();
}

void DropFolderConversion::installRebuiltIndex() { install_rebuilt_index(); }

// A job has ended (conversion, thumbnails or index): what it appended to the part file is merged;
// without one, a rebuilt index replaces the old one.
void DropFolderConversion::endOfRun(const QString& message) {
    if (!QFileInfo::exists(media_index_path("index.csv.part"))) {
        rebuilding_for_part_ = false;
        if (rebuilt(message) && QFileInfo::exists(media_index_path("index.csv.tmp"))) installRebuiltIndex();
        return;
    }
    switch (merge_conversion_results()) {
    case MergeResult::merged:
        rebuilding_for_part_ = false;
        status_->status(QStringLiteral("Converted media merged into index"));
        break;
    case MergeResult::damaged:
        if (!rebuilding_for_part_) {
            // The folders hold the converted files: a rebuild lists them with everything else.
            rebuilding_for_part_ = true;
            UPKEEP_LOG(W, "Media index does not load whole: rebuilding it to take the converted media");
            ensureConversionWorker().rebuildIndex();
        } else {
            // The rebuild took the converted files from the folders.
            rebuilding_for_part_ = false;
            if (rebuilt(message) && QFileInfo::exists(media_index_path("index.csv.tmp"))) installRebuiltIndex();
            QFile::remove(media_index_path("index.csv.part"));
        }
        break;
    case MergeResult::nothing: break;
    }
}

void DropFolderConversion::synchroniserUpdatesEnded() {
    if (!outOfDateEntries.isEmpty()) updateThumbnails();
    if (!missing_files_.isEmpty()) handleMissingFiles();
}

// The source is the media file the library knows for the entry's numbers, not the path the report
// carried.
void DropFolderConversion::updateThumbnails() {
    const medialib::MediaLibrary library(media_index_path("index.csv"), 0);
    QList<ConversionInfo> requests;
    for (const medialib::MediaLibrary::Entry& e : std::exchange(outOfDateEntries, {})) {
        ConversionInfo request;
        request.source = QFileInfo(library.mediaFilePath(e.library, e.element));
        request.root = QDir(data_path(QStringLiteral("."))).absolutePath();
        request.thumbnailWidth = request.thumbnailHeight = 50;
        request.library = e.library;
        request.element = e.element;
        requests << request;
    }
    if (requests.isEmpty()) return;
    UPKEEP_LOG(I, "Updating thumbnails: %d file(s) (see log file in %s for details).", int(requests.size()), "log/conversion");
    ensureConversionWorker().updateThumbs(requests);
}

void DropFolderConversion::handleMissingFiles() {
    const QString index = media_index_path("index.csv");
    const QString copy = path_join(thumbs_folder_path(), QStringLiteral("index.csv"));
    for (const QString& path : std::exchange(missing_files_, {})) {
        if (QFileInfo(path) == QFileInfo(index)) {
            UPKEEP_LOG(I, "Missing media index : rebuilding");
            ensureConversionWorker().rebuildIndex();
        } else if (QFileInfo(path) == QFileInfo(copy)) {
            UPKEEP_LOG(I, "Updating thumbnail index file");
            if (QFileInfo::exists(index)) copy_index_beside_thumbnails(index);
        } else {
            UPKEEP_LOG(F, "Unexpected missing file %s", qPrintable(path));
        }
    }
}

void DropFolderConversion::convertWatchedFiles() {
    renameUnreadableFiles();
    if (newFiles.isEmpty() && changedFiles.isEmpty()) return;
    const QList<ConversionInfo> requests = conversionsFor(newFiles) + conversionsFor(changedFiles);
    if (!requests.isEmpty()) {
        UPKEEP_LOG(I, "Converting media: %d file(s) (see log file in %s for details).", int(requests.size()), "log/conversion");
        ensureConversionWorker().convert(requests);
    }
    newFiles.clear();
    changedFiles.clear();
}

QList<ConversionInfo> DropFolderConversion::conversionsFor(const QList<QFileInfo>& files) {
    QList<ConversionInfo> requests;
    for (const QFileInfo& file : files) {
        const ConversionInfo request(file);
        if (!refused(request, file)) requests << request;
    }
    if (!requests.isEmpty()) useLibraryFolders(requests);
    return requests;
}

// A dropped file whose name is not UTF-8 is renamed; the next looks of the watcher take it under
// its new name. One that cannot be renamed is reported once, with the reason.
void DropFolderConversion::renameUnreadableFiles() {
    for (const DropRename& r : make_drop_names_readable(data_path(QStringLiteral("convert")))) {
        QString message;
        if (r.failure.isEmpty()) {
            message = QStringLiteral("Renamed '%1' to '%2': its name is not UTF-8").arg(r.from, QFileInfo(r.to).fileName());
        } else {
            if (unreadable_reported_.contains(r.from)) continue;
            unreadable_reported_.insert(r.from);
            message = QStringLiteral("Not converting '%1': its name is not UTF-8 and it cannot be renamed (%2)").arg(r.from, r.failure);
        }
        UPKEEP_LOG(W, "Conversion: %s", qPrintable(message));
    }
}

// A library keeps the folder it has: a drop folder of another name with the same number would make
// a second folder, and the library's files would then be looked for in the newer one.
void DropFolderConversion::useLibraryFolders(QList<ConversionInfo>& requests) {
    const medialib::MediaLibrary library(media_index_path("index.csv"), 0);
    for (ConversionInfo& request : requests) {
        UPKEEP_LOG(D, "Convert %s, %s, %ux%u, %u/%u", qPrintable(request.source.absoluteFilePath()), qPrintable(request.root),
                   unsigned(request.thumbnailWidth), unsigned(request.thumbnailHeight), request.library, request.element);
        const QString known = library.folderName(request.library);
        if (known.isEmpty() || known == request.folderName) continue;
        UPKEEP_LOG(D, "Changing target folder from %s to %s", qPrintable(request.folderName), qPrintable(known));
        request.folderName = known;
    }
}

void DropFolderConversion::forceConversionRestart() {
    UPKEEP_LOG(I, "Forcing media conversion to restart");
    // The watcher's own thread forgets, never while it may be scanning.
    QMetaObject::invokeMethod(watcher_, [watcher = watcher_] { watcher->forgetLastScan(); }, Qt::QueuedConnection);
}

void DropFolderConversion::stopConversion() {
    if (!worker_) return;
    UPKEEP_LOG(I, "Media conversion stopped by user");
    // The running job ends, the queued ones go with the thread; the next request makes a new one.
    worker_.reset();
    emit startWatchingThumbs();
}

void DropFolderConversion::rebuildIndex() { ensureConversionWorker().rebuildIndex(); }

void DropFolderConversion::rebuildThumbnails() { ensureConversionWorker().clearThumbs(); }

void DropFolderConversion::convert(const QList<ConversionInfo>& requests) {
    QList<ConversionInfo> taken;
    for (const ConversionInfo& request : requests)
        if (!refused(request, request.source)) taken << request;
    if (taken.isEmpty()) return;
    useLibraryFolders(taken);
    UPKEEP_LOG(I, "Converting media: %d file(s) (see log file in %s for details).", int(taken.size()), "log/conversion");
    ensureConversionWorker().convert(taken);
}

// Numbers out of range, and the libraries below the first user library (kept for the basic
// media), are refused with the reason shown to the operator.
bool DropFolderConversion::refused(const ConversionInfo& request, const QFileInfo& file) {
    constexpr uint32_t first_user_library = 10;
    QString refusal;
    if (!medialib::MediaLibrary::isValidIndex(request.library, request.element)) {
        refusal = QStringLiteral("Library/element (%1/%2) invalid for %3")
                      .arg(request.library)
                      .arg(request.element)
                      .arg(file.absoluteFilePath());
    } else if (request.library < first_user_library) {
        refusal = QStringLiteral("Ignoring '%1' in library %2: user libraries start at %3")
                      .arg(file.fileName())
                      .arg(request.library)
                      .arg(first_user_library);
    }
    if (refusal.isEmpty()) return false;
    UPKEEP_LOG(E, "%s", qPrintable(refusal));
    status_->error(refusal);
    return true;
}
