#include "core/services/move_data_dir.h"

#include <QDateTime>
#include <cstdio>

#include "core/services/data_folder_tools.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const char* const user_data_folders[6] = {"show", "backuparchive", "thumbs", "log", "convert", "web"};

MoveDataDir::MoveDataDir(QObject* parent) : QObject(parent) {}

MoveDataDir::~MoveDataDir() {
    if (thread_) {
        thread_->quit();
        thread_->wait();
        delete thread_;
    }
}

void MoveDataDir::start(const QString& dest) {
    destination_ = dest;
    if (!thread_) thread_ = new QThread;
    moveToThread(thread_);
    connect(thread_, &QThread::started, this, &MoveDataDir::move_user_data_impl, Qt::UniqueConnection);
    thread_->start(QThread::InheritPriority);
}

void MoveDataDir::cancel() {
    cancelled_ = true;
    emit progressText("Cancelling...");
}

void MoveDataDir::move_user_data_impl() {
    float total = 0;
    for (const char* name : user_data_folders) total += float(count_files(data_path(name)));
    emit progressText("Moving files...");
    emit progressMax(int(total));
    emit progress(0);

    QDir().mkdir(QFileInfo(destination_).absoluteFilePath());
    // A link left in the destination that points back at the show folder would be moved into itself.
    QFileInfo show_link(destination_ + "show");
    if (show_link.isSymLink() &&
        QDir(show_link.symLinkTarget()).canonicalPath() == QDir(show_file_path(QString())).canonicalPath())
        QFile::remove(show_link.filePath());

    float counter = 0;
    failed_path_.clear();
    bool ok = true;
    // A folder that failed does not stop the others: each is tried, and the move reports the failure.
    for (const char* name : user_data_folders)
        if (!move_entry(destination_ + name, data_path(name), counter)) ok = false;

    if (cancelled_)
        emit finishedCancelled();
    else if (!ok)
        emit failed(QString("Could not move %1").arg(failed_path_));
    else
        emit finished();
    if (thread_ && QThread::currentThread() == thread_) thread_->quit();
}

bool MoveDataDir::move_entry(const QString& dst, const QString& src, float& counter) {
    if (cancelled_) return false;
    if (QDir().rename(src, dst)) {
        unsigned moved = count_files(dst);
        counter += float(moved);
        if (moved > 1) emit progress(int(counter));
        return true;
    }
    QFileInfo source(src);
    if (!source.exists() && !source.isSymLink()) return true;   // nothing of this kind to move
    if (source.isDir()) {
        if (!QDir().mkpath(dst) || !QFileInfo(dst).isDir()) {
            if (failed_path_.isEmpty()) failed_path_ = src;   // the first failure is the one reported
            return false;
        }
        const QStringList entries = QDir(src).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        bool ok = true;
        int seen = 0;
        for (const QString& name : entries) {
            if (ok) ok = move_entry(dst + "/" + name, src + "/" + name, counter);
            if (++seen % 6 == 0) emit progress(int(counter));
        }
        return ok;
    }
    counter += 1;
    // The moved file replaces one of the same name in the destination, newer or not; the copy is
    // whole before it takes the old file's place.
    const QString temp = dst + ".moving";
    QFile::remove(temp);
    if (QFile::copy(src, temp) &&
        std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(dst).constData()) == 0)
        return true;
    QFile::remove(temp);
    if (failed_path_.isEmpty()) failed_path_ = src;   // the first failure is the one reported
    return false;
}
