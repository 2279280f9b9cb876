#include "media/library/media_manager.h"

#include "core/services/data_paths.h"
#include "core/services/file_access.h"
#include "media/library/drop_folder_conversion.h"
#include "media/library/format_conversion.h"
#include "media/library/media_naming.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>

#define MANAGER_LOG(category, ...) \
    do { \
        if (media_log_enabled(LogCategory::category)) media_log(LogCategory::category, __VA_ARGS__); \
    } while (0)

namespace {

// A record command comes from the network: what it writes stays inside the data folder, so the
// folders it writes in may hold no link on their way there (an operator's linked library is read,
// never written so).
bool own_folder(const QString& folder) {
    if (make_own_folder(QFile::encodeName(folder).constData())) return true;
    MANAGER_LOG(E, "%s is a link out of the data folder or cannot be made: nothing recorded there", qPrintable(folder));
    return false;
}

}  // namespace

MediaManager::MediaManager(Output output)
    : output_(std::move(output)), library_(std::make_unique<medialib::MediaLibrary>(media_index_path("index.csv"), 1)) {
    noteIndexFile();
}

QString MediaManager::libraryFolder(unsigned library) const {
    // The library's own folder, so the new entry's file is found where its line says; a library
    // without one gets a folder named by its bare number.
    const QString existing = library <= 255 ? library_->folderPath(library) : QString();
    return existing.isEmpty() ? path_join(media_root_path(), number3(library)) : existing;
}

void MediaManager::noteIndexFile() {
    const QFileInfo index(library_->indexPath());
    index_time_ = index.exists() ? index.lastModified() : QDateTime();
    index_size_ = index.exists() ? index.size() : -1;
}

void MediaManager::watchIndexFile() {
    if (index_watcher_) return;
    index_watcher_ = std::make_unique<QFileSystemWatcher>();
    const QString index = library_->indexPath();
    // The folder too: an index replaced by a rename, or made where there was none, is a new file
    // that a watch on the old one no longer sees.
    make_parent_dir(index);
    index_watcher_->addPath(QFileInfo(index).absolutePath());
    if (QFileInfo::exists(index)) index_watcher_->addPath(index);
    QObject::connect(index_watcher_.get(), &QFileSystemWatcher::fileChanged, index_watcher_.get(),
                     [this](const QString& path) { watchedFileChange(path); });
    QObject::connect(index_watcher_.get(), &QFileSystemWatcher::directoryChanged, index_watcher_.get(),
                     [this](const QString&) { watchedFileChange(library_->indexPath()); });
}

void MediaManager::watchedFileChange(const QString& path) {
    MANAGER_LOG(D, "MediaManager::watchedFileChange() : %s", qPrintable(path));
    const QString index = library_->indexPath();
    if (index_watcher_ && QFileInfo::exists(index) && !index_watcher_->files().contains(index)) index_watcher_->addPath(index);
    if (path != index) return;
    const QFileInfo now(index);
    // The manager's own write is already the library it holds.
    if ((now.exists() ? now.lastModified() : QDateTime()) == index_time_ && (now.exists() ? now.size() : -1) == index_size_)
        return;
    MANAGER_LOG(I, "Reading %s", qPrintable(index));
    refresh();
}

bool MediaManager::refresh() {
    const QFileInfo index(library_->indexPath());
    const QDateTime time = index.exists() ? index.lastModified() : QDateTime();
    const qint64 size = index.exists() ? index.size() : -1;
    if (time == index_time_ && size == index_size_) return false;
    library_->reload();   // in place: the layers hold the library while they look paths up
    index_time_ = time;
    index_size_ = size;
    return true;
}

bool MediaManager::writeMediaLibrary() {
    std::lock_guard<std::recursive_mutex> held(medialib::media_index_file_lock());
    const QString index = library_->indexPath();
    MANAGER_LOG(D, "MediaManager::writeMediaLibrary() to %s", qPrintable(index));
    const bool ok = library_->write(index) && copy_index_beside_thumbnails(index);
    if (!ok) MANAGER_LOG(E, "Couldn't write media index '%s'", qPrintable(index));
    noteIndexFile();
    return ok;
}

void MediaManager::takeSnapshot() {
    // Both files are written by the output window at its next frame, on its own thread.
    if (output_.save_snapshot) output_.save_snapshot(QStringLiteral("output.png"), QStringLiteral("thumb.tmp.jpg"));
    recordState_ = RecordState::snapshot;
}

void MediaManager::saveNewText(const char* text) {
    const QString path = data_path(QStringLiteral("new_text.txt"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        MANAGER_LOG(E, "Write error saving new text to '%s'", qPrintable(path));
        return;
    }
    file.write(text, qint64(std::strlen(text)));
    if (!file.commit()) {
        MANAGER_LOG(E, "Write error saving new text to '%s'", qPrintable(path));
        return;
    }
    recordState_ = RecordState::text;
}

void MediaManager::assignRecorded(unsigned library, unsigned element) {
    // The index as it is on disk now (a conversion may have merged into it since it was read),
    // changed and written back before any other writer gets to it.
    std::lock_guard<std::recursive_mutex> held(medialib::media_index_file_lock());
    library_->reload();
    noteIndexFile();
    bool ok = false;
    switch (recordState_) {
    case RecordState::snapshot: ok = assignSnapshot(library, element); break;
    case RecordState::text: ok = assignText(library, element); break;
    case RecordState::none: MANAGER_LOG(W, "No snapshot pending for (%u/%u)", library, element); break;
    }
    if (ok) writeMediaLibrary();
    recordState_ = RecordState::none;
}

bool MediaManager::assignSnapshot(unsigned library, unsigned element) {
    const QString name = QStringLiteral("%1_%2.%3").arg(number3(element), QStringLiteral("snapshot"), QStringLiteral("png"));
    const QString thumbName = thumb_file_name(library, element);
    const QString path = path_join(libraryFolder(library), name);
    const QString thumbPath = path_join(thumbs_folder_path(), thumbName);
    MANAGER_LOG(I, "Saving screen snapshot to %s", qPrintable(path));
    if (!own_folder(libraryFolder(library)) || !own_folder(thumbs_folder_path())) return false;
    if (!move_file_replace(data_path(QStringLiteral("output.png")), path, false)) {
        MANAGER_LOG(E, "Couldn't copy snapshot (%u/%u) to %s", library, element, qPrintable(name));
        return false;
    }
    if (!move_file_replace(data_path(QStringLiteral("thumb.tmp.jpg")), thumbPath, false)) {
        MANAGER_LOG(E, "Couldn't copy thumb for (%u/%u) to %s", library, element, qPrintable(thumbName));
        return false;
    }
    if (!output_.window_size) {
        MANAGER_LOG(F, "MediaManager : no VideoWindow");
        return true;
    }
    const QSize size = output_.window_size();
    library_->add(library, element, thumbName, QStringLiteral("snapshot"), uint32_t(size.width()), uint32_t(size.height()),
                  1, 0, name);
    return true;
}

bool MediaManager::assignText(unsigned library, unsigned element) {
    // Named like every other element file (number first) and kept in its library's folder, so the
    // library's own checks take the entry on every load.
    const QString name = QStringLiteral("%1_%2.%3").arg(number3(element), QStringLiteral("text"), QStringLiteral("txt"));
    const QString path = path_join(libraryFolder(library), name);
    MANAGER_LOG(I, "Saving text to %s", qPrintable(path));
    if (!own_folder(libraryFolder(library)) || !own_folder(thumbs_folder_path())) return false;
    if (!move_file_replace(data_path(QStringLiteral("new_text.txt")), path, false)) {
        MANAGER_LOG(E, "Couldn't move new text (%u/%u) to %s", library, element, qPrintable(name));
        return false;
    }
    library_->add(library, element, QStringLiteral("thumb_txt.jpg"), QStringLiteral("User_text"), 1, 1, 1, 0, name);
    return true;
}
