#include "media/library/drop_folder_conversion.h"

#include "core/services/data_paths.h"
#include "media/library/directory_watcher.h"
#include "media/library/format_conversion.h"
#include "media/library/media_file_synchroniser.h"
#include "media/library/media_index.h"
#include "media/library/media_naming.h"
#include "media/library/status_receiver.h"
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

// Runs the conversions one after another on the convert thread, logs their reports and relays
// them to the player's status display.
class ConversionWorker : public QObject, public IStatusReceiver {
    Q_OBJECT
public:
    ConversionWorker(const QString& program, IStatusReceiver* relay) : program_(program), relay_(relay) {}
    void convert(const ConversionInfo& request) {
        conversion().convert({request});
        // Merged here, on the thread that also rebuilds a missing index, so the two never write
        // the index's work file at the same time.
        if (merge_conversion_results(program_)) {
            relay_->status(QStringLiteral("Converted media merged into index"));
            emit rebuilt();
        }
    }
    // Thumbnails missing or older than their media: gathered over one look of the synchroniser
    // and made again together at its end, so the operator sees one job with its progress.
    void thumbnailOutOfDate(const medialib::MediaLibrary::Entry& entry) {
        ConversionInfo request;
        request.source = QFileInfo(entry.mediaPath);
        request.root = QDir(data_path(QStringLiteral("."))).absolutePath();
        request.library = entry.library;
        request.element = entry.element;
        out_of_date_thumbs_ << request;
    }
    void updateThumbs() {
        if (out_of_date_thumbs_.isEmpty()) return;
        const QList<ConversionInfo> requests = std::exchange(out_of_date_thumbs_, {});
        if (media_log_enabled(LogCategory::I))
            media_log(LogCategory::I, "Updating thumbnails: %d file(s) (see log file in %s for details).", int(requests.size()),
                      "log/conversion");
        conversion().updateThumbs(requests);
        emit rebuilt();
    }
    // The index made again from the library folders (it was deleted).
    void rebuild() {
        if (QFileInfo::exists(media_index_path("index.csv"))) return;   // another job put one back
        if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Missing media index : rebuilding");
        rebuildNow();
    }
    void rebuildNow() {
        conversion().rebuildIndex();
        emit rebuilt();
    }
    // The thumbnails go; the synchroniser finds them missing and has them made again.
    void clearThumbs() { conversion().clearThumbs(); }
    void stop() {
        if (conversion_) conversion_->stop();
    }
    void error(const QString& message) override {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Conversion: %s", qPrintable(message));
        relay_->error(message);
    }
    void status(const QString& message) override {
        if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Conversion: %s", qPrintable(message));
        relay_->status(message);
    }
    void progress(size_t done, size_t total, const QString& message) override { relay_->progress(done, total, message); }
    void partProgress(size_t done, size_t total, const QString& message) override {
        relay_->partProgress(done, total, message);
    }

signals:
    void rebuilt();

private:
    // Made on the first job, on this thread; its conversion log starts then.
    FormatConversion& conversion() {
        if (!conversion_) conversion_ = std::make_unique<FormatConversion>(this, program_);
        return *conversion_;
    }

    QString program_;
    IStatusReceiver* relay_;
    std::unique_ptr<FormatConversion> conversion_;
    QList<ConversionInfo> out_of_date_thumbs_;
};

bool copy_index_beside_thumbnails(const QString& index) {
    const QString copy = path_join(thumbs_folder_path(), QStringLiteral("index.csv"));
    make_parent_dir(copy);
    QFile in(index);
    QSaveFile out(copy);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
    out.write(in.readAll());
    return out.commit();
}


bool merge_conversion_results(const QString& converterProgram) {
    const QString index = media_index_path("index.csv");
    const QString part = media_index_path("index.csv.part");
    if (!QFileInfo::exists(part)) return false;
    if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Merging new content into media index");
    std::lock_guard<std::recursive_mutex> held(medialib::media_index_file_lock());
    bool installed = false;
    {
        medialib::MediaLibrary library(index, 1);
        if (library.isValid()) {
            medialib::MediaLibrary results(part, 0);
            library.merge(results);
            installed = library.write(index);
        }
    }
    if (!installed) {
        // The old index does not load whole: writing it back would drop its bad lines, so the
        // index is made again from what the folders hold, the new files included.
        struct Quiet : IStatusReceiver {
            void error(const QString& m) override {
                if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Media index: %s", qPrintable(m));
            }
            void status(const QString&) override {}
            void progress(size_t, size_t, const QString&) override {}
            void partProgress(size_t, size_t, const QString&) override {}
        } quiet;
        FormatConversion conversion(&quiet, converterProgram);
        installed = conversion.rebuildIndex();
    } else {
        installed = copy_index_beside_thumbnails(index);
    }
    if (installed) QFile::remove(part);
    return installed;
}

DropFolderConversion::DropFolderConversion(const QString& converterProgram, int periodMs)
    : program_(converterProgram), period_ms_(periodMs), status_(std::make_unique<ThreadStatusSender>()) {
    watcher_ = new DirectoryWatcher(data_path(QStringLiteral("convert")), period_ms_);
    watcher_->moveToThread(&watcher_thread_);
    worker_ = new ConversionWorker(converterProgram, status_.get());
    worker_->moveToThread(&convert_thread_);
    connect(&watcher_thread_, &QThread::started, watcher_, &DirectoryWatcher::start);
    // Called after start on the same thread, so after the first look.
    connect(&watcher_thread_, &QThread::started, watcher_, [this] { watching_ = true; });
    connect(&watcher_thread_, &QThread::finished, watcher_, &QObject::deleteLater);
    connect(&convert_thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(watcher_, &DirectoryWatcher::stableFile, this, &DropFolderConversion::takeFile);
    connect(worker_, &ConversionWorker::rebuilt, this, &DropFolderConversion::mediaIndexChanged);
    synchroniser_ = new MediaFileSynchroniser(media_index_path("index.csv"),
                                              path_join(thumbs_folder_path(), QStringLiteral("index.csv")), periodMs);
    synchroniser_->moveToThread(&synch_thread_);
    connect(&synch_thread_, &QThread::started, synchroniser_, &MediaFileSynchroniser::startWatching);
    connect(&synch_thread_, &QThread::finished, synchroniser_, &QObject::deleteLater);
    connect(synchroniser_, &MediaFileSynchroniser::missingFile, this, &DropFolderConversion::fileMissing);
    connect(synchroniser_, &MediaFileSynchroniser::outOfDate, worker_, [worker = worker_](const medialib::MediaLibrary::Entry& e) {
        worker->thumbnailOutOfDate(e);
    });
    connect(synchroniser_, &MediaFileSynchroniser::endOfUpdates, worker_, [worker = worker_] { worker->updateThumbs(); });
    synch_thread_.setObjectName(QStringLiteral("thumb_synch"));
    watcher_thread_.setObjectName(QStringLiteral("media_watcher"));
    convert_thread_.setObjectName(QStringLiteral("convert"));
    QDir().mkpath(data_path(QStringLiteral("convert")));
}

DropFolderConversion::~DropFolderConversion() {
    if (worker_) worker_->stop();
    watcher_thread_.quit();
    convert_thread_.quit();
    synch_thread_.quit();
    watcher_thread_.wait();
    convert_thread_.wait();
    synch_thread_.wait();
}

void DropFolderConversion::start() {
    watcher_thread_.start(QThread::LowestPriority);
    convert_thread_.start(QThread::IdlePriority);
    synch_thread_.start(QThread::LowestPriority);
}

void DropFolderConversion::fileMissing(const QString& path) {
    const QString index = media_index_path("index.csv");
    if (QFileInfo(path) == QFileInfo(index)) {
        QMetaObject::invokeMethod(worker_, [worker = worker_] { worker->rebuild(); }, Qt::QueuedConnection);
    } else if (QFileInfo(path) == QFileInfo(path_join(thumbs_folder_path(), QStringLiteral("index.csv")))) {
        if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Updating thumbnail index file");
        if (QFileInfo::exists(index) && copy_index_beside_thumbnails(index)) emit mediaIndexChanged();
    } else if (media_log_enabled(LogCategory::F)) {
        media_log(LogCategory::F, "Unexpected missing file %s", qPrintable(path));
    }
}

void DropFolderConversion::takeFile(const QFileInfo& file) {
    const ConversionInfo request(file);
    // Only files of a numbered library folder directly under convert, with element and library
    // numbers in range, are taken; anything else stays where it is.
    if (QFileInfo(file.absolutePath()).absolutePath() != QFileInfo(data_path(QStringLiteral("convert"))).absoluteFilePath()) {
        if (media_log_enabled(LogCategory::W))
            media_log(LogCategory::W, "Not a library file, left alone: '%s'", qPrintable(file.absoluteFilePath()));
        return;
    }
    if (refused(request, file)) return;
    queue([worker = worker_, request] { worker->convert(request); });
}

template <typename Job>
void DropFolderConversion::queue(Job job) {
    QMetaObject::invokeMethod(
        worker_,
        [this, job = std::move(job), stops = stops_.load()] {
            if (stops == stops_.load()) job();
        },
        Qt::QueuedConnection);
}

void DropFolderConversion::forceConversionRestart() {
    if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Forcing media conversion to restart");
    // The watcher's own thread forgets, never while it may be scanning.
    QMetaObject::invokeMethod(watcher_, [watcher = watcher_] { watcher->forgetLastScan(); }, Qt::QueuedConnection);
}

void DropFolderConversion::stopConversion() {
    if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Media conversion stopped by user");
    ++stops_;
    worker_->stop();
}

void DropFolderConversion::rebuildIndex() {
    queue([worker = worker_] { worker->rebuildNow(); });
}

void DropFolderConversion::rebuildThumbnails() {
    queue([worker = worker_] { worker->clearThumbs(); });
}

void DropFolderConversion::convert(const QList<ConversionInfo>& requests) {
    int taken = 0;
    for (const ConversionInfo& request : requests) {
        if (refused(request, request.source)) continue;
        ++taken;
        queue([worker = worker_, request] { worker->convert(request); });
    }
    if (taken > 0 && media_log_enabled(LogCategory::I))
        media_log(LogCategory::I, "Converting media: %d file(s) (see log file in %s for details).", taken, "log/conversion");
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
    if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "%s", qPrintable(refusal));
    status_->error(refusal);
    return true;
}

#include "drop_folder_conversion.moc"
