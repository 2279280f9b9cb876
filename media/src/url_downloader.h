#pragma once
// One URL fetched into one file: written through a save-file that replaces the target only when
// the whole download has arrived and was committed, with progress as a fraction, an HTML error
// page recognised, error lines for the caller to show, and cancel.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>

class UrlDownloader : public QObject {
    Q_OBJECT
public:
    // Starts at once. An output file that cannot be opened is reported by error() and finished()
    // from the event loop, after the caller has connected.
    UrlDownloader(const QString& url, const QString& path);
    ~UrlDownloader() override;

    void cancel();
    QStringList errors;

    // A short first chunk holding the document type declaration "DOCTYPE HTML" as written.
    static bool is_html_page(const QByteArray& chunk);
    static QString html_page_title(const QByteArray& chunk);
    // The share of the download received, 0 to 1; -1 while the answer gives no length (0 or -1).
    static float fraction_of(qint64 received, qint64 total);

signals:
    void downloaded();
    void error();
    void progress(float fraction);
    void finished();

public slots:
    void networkError(QNetworkReply::NetworkError code);

private:
    void dataReady();
    void downloadProgress(qint64 received, qint64 total);
    void requestFinished();
    void replyFinished();
    void fail(const QString& line);

    QUrl url_;
    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    QSaveFile file_;
    QMetaObject::Connection finishedConnection_, errorConnection_;
    bool firstChunk_ = true;
    bool failed_ = false;
};
