#pragma once
// A queue of files the report server offered: one question for the whole queue with its total
// size, a progress box while they arrive one after the other, each checked against its MD5 before
// it replaces its target, and a second offer of those that failed the check.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>


#include "console/shell/cv_message_box.h"
#include "media/src/url_downloader.h"

struct FileDownloadItem {
    QString url;
    QString target_path;
    // A file without a temporary file of its own arrives beside its target and replaces it only
    // once its check passed, so a failed or wrong download never removes the file that was there.
    QString work_path;
    QString name;
    int size = 0;
    // Lower-case hexadecimal; checked only when 32 characters or more.
    QString md5;
    // Fetched into a temporary file first, then copied to the target.
    bool use_temp_file = false;
};

class FileDownloader : public QObject {
    Q_OBJECT
public:
    FileDownloader();
    ~FileDownloader() override;

    void addFile(const QString& url, const QString& path, const QString& name, int size, const QString& md5,
                 bool useTempFile);
    bool askToDownload(bool retry);

    CvMessageBox* confirmationBox() const { return confirm_; }
    int queued() const { return queue_.size(); }
    const QList<FileDownloadItem*>& queue() const { return queue_; }

signals:
    void done();
    void downloadedfile(QString path);

public slots:
    void next();
    void msgboxFinished(int result);
    void msgboxClosed(bool ok);

private:
    void start();
    void stop();
    void finishPass();
    void fileDownloaded();
    void downloadError();
    void downloadProgress(float fraction);
    void downloadFinished();
    void detachDownload();
    void hideProgress();

    QPointer<CvProgressBox> progress_;
    QPointer<UrlDownloader> download_;
    FileDownloadItem* current_ = nullptr;
    QPointer<CvMessageBox> confirm_;
    QList<FileDownloadItem*> queue_;
    QList<FileDownloadItem*> failed_;
};

// The MD5 check of a download: a text of 32 characters or more must equal the file's lower-case
// digest exactly; a shorter text is no digest and is not checked.
bool download_md5_matches(const QString& expected, const QString& actual);
