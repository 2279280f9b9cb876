/*
 * Fetches a queue of files one at a time behind a confirmation box and a progress box. Agreement
 * in askToDownload() leads through msgboxClosed() and start() to next(), which makes one
 * UrlDownloader per file; its signals come back to fileDownloaded(), which installs the file and
 * calls next() again or finishPass(). Files that fail the check or the installation collect in
 * failed_ and become the queue of a further question. An item belongs to queue_, current_ or
 * failed_, and moves between them as a raw pointer.
 */
#include "console/shell/file_downloader.h"

#include <QDebug>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <cstdio>

#include "console/shell/cv_message_box.h"
#include "media/src/url_downloader.h"
#include "media/src/file_utils.h"

bool download_md5_matches(const QString& expected, const QString& actual) {
    // The comparison is case-sensitive, so a digest in upper-case letters counts as a mismatch and
    // the file is offered again.
    if (expected.size() < 32) return true;
    return expected == actual;
}

FileDownloader::FileDownloader() = default;

FileDownloader::~FileDownloader() {
    // The links are cut before the transfer is deleted, so nothing it emits on its way out can
    // call into a half-destroyed downloader.
    detachDownload();
    delete download_.data();
    delete progress_.data();
    qDeleteAll(queue_);
    qDeleteAll(failed_);
    delete current_;
}

void FileDownloader::addFile(const QString& url, const QString& path, const QString& name, int size,
                             const QString& md5, bool useTempFile) {
    // The default work path lies beside the target, "a.bin.download" for "a.bin", so that a plain
    // rename can put it in place.
    queue_.append(new FileDownloadItem{url, path, path + QStringLiteral(".download"), name, size, md5, useTempFile});
}

bool FileDownloader::askToDownload(bool retry) {
    auto* box = new CvMessageBox(QStringLiteral("Downloading"), CvMessageBox::ButtonOk | CvMessageBox::ButtonCancel,
                                 nullptr);
    confirm_ = box;
    box->setText(retry ? QStringLiteral("Some files failed to download")
                       : QStringLiteral("There are new files available"));
    QString list;
    qint64 total = 0;
    for (const FileDownloadItem* item : queue_) {
        list += item->name + QStringLiteral("<br/>");
        total += item->size;
    }
    const QString question = retry ? QStringLiteral("Would you like to redownload the following files?")
                                   : QStringLiteral("Would you like to download the following files?");
    // The sum is kept in 64 bits and capped for size_text(): three files of 2,000,000,000 bytes
    // show as 4,294,967,295. Both texts go into one arg() call, so a "%2" inside a file name is
    // not taken for a placeholder.
    box->setInformativeText(question + QStringLiteral("<br/>%1<br/>The download is approximately %2")
                                           .arg(list, size_text(uint32_t(std::min<qint64>(total, UINT32_MAX)))));
    box->setOkText(QStringLiteral("Download"));
    connect(box, &CvMessageBox::dismissed, this, &FileDownloader::msgboxClosed);
    show_box_without_blocking(box);
    return true;
}

void FileDownloader::msgboxFinished(int result) {
    qDebug() << "FileDownloader::msgboxFinished" << result;
    msgboxClosed(result == 1024);
}

void FileDownloader::msgboxClosed(bool ok) {
    if (ok) {
        start();
    } else {
        qDeleteAll(queue_);
        queue_.clear();
        stop();
    }
    // This can run inside the box's own dismissed signal, so the box is deleted later, from the
    // event loop.
    if (confirm_) confirm_->deleteLater();
}

void FileDownloader::start() {
    auto* box = new CvProgressBox(QStringLiteral("Downloading..."), 0, 100, nullptr);
    progress_ = box;
    connect(box, &CvProgressBox::canceled, this, &FileDownloader::stop);
    // The value can reach 100 once for each file, so the box must not close by itself;
    // hideProgress() puts it away.
    box->setAutoClose(false);
    show_box_without_blocking(box);
    box->setValue(0);
    QTimer::singleShot(1, this, &FileDownloader::next);
}

void FileDownloader::hideProgress() {
    if (!progress_) return;
    // A console dialog takes hiding for a cancel: the box is cut loose from this downloader first.
    // Its link to the transfer stays, so a cancel that led here still aborts the transfer.
    disconnect(progress_, &CvProgressBox::canceled, this, nullptr);
    progress_->hide();
}

void FileDownloader::detachDownload() {
    // Only the links to this object go. The transfer's finished signal stays tied to its own
    // deleteLater, so a detached transfer still disposes of itself.
    if (download_) disconnect(download_, nullptr, this, nullptr);
}

void FileDownloader::next() {
    if (queue_.isEmpty()) return;
    // fileDownloaded() gets here while the previous transfer has yet to finish. Left attached, its
    // finished signal would run downloadFinished() and clear the pointer to the new transfer.
    detachDownload();
    current_ = queue_.takeFirst();
    if (progress_) {
        progress_->setLabelText(QStringLiteral("Downloading %1").arg(current_->name));
        progress_->setValue(0);
    }
    if (current_->use_temp_file) {
        QTemporaryFile temp;
        // Only the unique name is wanted, and the file must outlive this object. If no temporary
        // file can be opened, the work path beside the target stays in use.
        temp.setAutoRemove(false);
        if (temp.open()) {
            current_->work_path = temp.fileName();
            temp.close();
        }
    }
    auto* d = new UrlDownloader(current_->url, current_->work_path);
    download_ = d;
    // start() connected stop() to the same signal earlier, so on a cancel stop() detaches the
    // transfer first and the abort reports nothing back here.
    if (progress_) connect(progress_, &CvProgressBox::canceled, d, &UrlDownloader::cancel);
    connect(d, &UrlDownloader::downloaded, this, &FileDownloader::fileDownloaded);
    connect(d, &UrlDownloader::error, this, &FileDownloader::downloadError);
    connect(d, &UrlDownloader::progress, this, &FileDownloader::downloadProgress);
    connect(d, &UrlDownloader::finished, this, &FileDownloader::downloadFinished);
    connect(d, &UrlDownloader::finished, d, &QObject::deleteLater);
}

void FileDownloader::downloadProgress(float fraction) {
    // Rounds to the nearest percent: 0.456 gives 46. A negative fraction leaves the bar where it
    // is.
    if (progress_ && fraction >= 0) progress_->setValue(int(fraction * 100 + 0.5f));
}

void FileDownloader::downloadFinished() { download_ = nullptr; }

void FileDownloader::fileDownloaded() {
    FileDownloadItem* item = current_;
    // The item leaves current_ at once, because next() below puts another one there; from here it
    // is either deleted or handed to failed_.
    current_ = nullptr;
    if (!item) return;
    if (!download_md5_matches(item->md5, file_md5_hex(item->work_path))) {
        QFile::remove(item->work_path);
        failed_.append(item);
    } else if (item->use_temp_file && item->work_path != item->target_path) {
        // QFile::copy() does not overwrite, so an existing target has to go first. Unlike a
        // rename, a copy also works when the temporary folder is on another file system.
        if (QFile::exists(item->target_path)) QFile::remove(item->target_path);
        const bool copied = QFile::copy(item->work_path, item->target_path);
        QFile::remove(item->work_path);
        if (copied) {
            emit downloadedfile(item->target_path);
            delete item;
        } else {
            failed_.append(item);
        }
    } else if (std::rename(QFile::encodeName(item->work_path).constData(),
                           QFile::encodeName(item->target_path).constData()) != 0) {
        // The old file stays; the new one is offered again with the others that failed.
        QFile::remove(item->work_path);
        failed_.append(item);
    } else {
        emit downloadedfile(item->target_path);
        delete item;
    }
    if (queue_.isEmpty()) finishPass();
    else next();
}

void FileDownloader::downloadError() {
    QString text;
    if (download_)
        for (const QString& line : download_->errors) text += line + QLatin1Char('\n');
    // The failed transfer is over: hiding the box must not cancel it once more.
    if (progress_ && download_) disconnect(progress_, &CvProgressBox::canceled, download_, nullptr);
    detachDownload();
    hideProgress();
    // An item whose transfer broke off is dropped, not added to failed_: only files that arrived
    // and could not be used are offered again.
    delete current_;
    current_ = nullptr;
    // The box waits for the operator from a clean stack: the failed transfer may end and go
    // while it is open, which it must not do under its own signal.
    QTimer::singleShot(0, this, [this, text] {
        // The progress box is the parent and may take this box with it while exec() runs; the
        // guarded pointer is then null and the delete does nothing.
        QPointer<QMessageBox> box =
            new QMessageBox(QMessageBox::Critical, QStringLiteral("Download failed"), text, QMessageBox::Ok, progress_);
        box->exec();
        delete box.data();
        stop();
    });
}

void FileDownloader::stop() {
    detachDownload();
    hideProgress();
    emit done();
}

void FileDownloader::finishPass() {
    hideProgress();
    if (failed_.isEmpty()) {
        emit done();
        return;
    }
    // The failed items become the new queue, so the question can repeat until a pass leaves none
    // or the operator declines.
    queue_ = failed_;
    failed_.clear();
    askToDownload(true);
}
