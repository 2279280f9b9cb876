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

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSaveFile>

// Runs the conversions one after another on the convert thread and logs their reports.
class ConversionWorker : public QObject, public IStatusReceiver {
    Q_OBJECT
public:
    explicit ConversionWorker(const QString& program) : program_(program) {}
    void convert(const ConversionInfo& request) {
        if (!conversion_) conversion_ = std::make_unique<FormatConversion>(this, program_);
        conversion_->convert({request});
        emit finished();
    }
    // A thumbnail missing or older than its media, made again.
    void remakeThumbnail(const QString& mediaPath) {
        if (!conversion_) conversion_ = std::make_unique<FormatConversion>(this, program_);
        if (conversion_->updateThumbnail(mediaPath)) emit rebuilt();
    }
    // The index made again from the library folders (it was deleted).
    void rebuild() {
        if (QFileInfo::exists(media_index_path("index.csv"))) return;   // another job put one back
        if (!conversion_) conversion_ = std::make_unique<FormatConversion>(this, program_);
        if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Media index missing: rebuilding it");
        conversion_->rebuildIndex();
        emit rebuilt();
    }
    void stop() {
        if (conversion_) conversion_->stop();
    }
    void error(const QString& message) override {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Conversion: %s", qPrintable(message));
    }
    void status(const QString& message) override {
        if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Conversion: %s", qPrintable(message));
    }
    void progress(size_t, size_t, const QString&) override {}
    void partProgress(size_t, size_t, const QString&) override {}

signals:
    void finished();
    void rebuilt();

private:
    QString program_;
    std::unique_ptr<FormatConversion> conversion_;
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
    : program_(converterProgram), period_ms_(periodMs) {
    watcher_ = new DirectoryWatcher(data_path(QStringLiteral("convert")), period_ms_);
    watcher_->moveToThread(&watcher_thread_);
    worker_ = new ConversionWorker(converterProgram);
    worker_->moveToThread(&convert_thread_);
    connect(&watcher_thread_, &QThread::started, watcher_, &DirectoryWatcher::start);
    connect(&watcher_thread_, &QThread::finished, watcher_, &QObject::deleteLater);
    connect(&convert_thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(watcher_, &DirectoryWatcher::stableFile, this, &DropFolderConversion::takeFile);
    connect(worker_, &ConversionWorker::finished, this, &DropFolderConversion::conversionFinished);
    connect(worker_, &ConversionWorker::rebuilt, this, &DropFolderConversion::mediaIndexChanged);
    synchroniser_ = new MediaFileSynchroniser(media_index_path("index.csv"),
                                              path_join(thumbs_folder_path(), QStringLiteral("index.csv")), periodMs);
    synchroniser_->moveToThread(&synch_thread_);
    connect(&synch_thread_, &QThread::started, synchroniser_, &MediaFileSynchroniser::startWatching);
    connect(&synch_thread_, &QThread::finished, synchroniser_, &QObject::deleteLater);
    connect(synchroniser_, &MediaFileSynchroniser::missingFile, this, &DropFolderConversion::fileMissing);
    connect(synchroniser_, &MediaFileSynchroniser::outOfDate, worker_, [worker = worker_](const medialib::MediaLibrary::Entry& e) {
        worker->remakeThumbnail(e.mediaPath);
    });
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
    } else if (QFileInfo::exists(index) && copy_index_beside_thumbnails(index)) {
        emit mediaIndexChanged();
    }
}

void DropFolderConversion::takeFile(const QFileInfo& file) {
    const ConversionInfo request(file);
    // Only files of a numbered library folder directly under convert, with element and library
    // numbers in range, are taken; anything else stays where it is.
    if (QFileInfo(file.absolutePath()).absolutePath() != QFileInfo(data_path(QStringLiteral("convert"))).absoluteFilePath() ||
        !medialib::MediaLibrary::isValidIndex(request.library, request.element)) {
        if (media_log_enabled(LogCategory::W))
            media_log(LogCategory::W, "Not a library file, left alone: '%s'", qPrintable(file.absoluteFilePath()));
        return;
    }
    QMetaObject::invokeMethod(worker_, [worker = worker_, request] { worker->convert(request); }, Qt::QueuedConnection);
}

void DropFolderConversion::conversionFinished() {
    if (merge_conversion_results(program_)) emit mediaIndexChanged();
}

#include "drop_folder_conversion.moc"
