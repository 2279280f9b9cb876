/*
 * Streams one HTTP reply into a save-file. The constructor opens the file and sends the request,
 * dataReady() appends each chunk as it arrives, and requestFinished() commits on the manager's
 * finished signal. Failures meet in failed_ and the errors list: a network error, a refused write
 * or an HTML page in place of data cancels the save-file and cuts the connection to the commit.
 * The reply's own finished signal stays connected, so finished() follows a failed transfer as well
 * as a good one.
 */
#include "media/src/url_downloader.h"

#include <algorithm>

#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include "media/src/media_log.h"

namespace {
// An exclusive limit in bytes: a first chunk of 2047 can still be taken for an error page, one of
// 2048 cannot.
constexpr int html_page_limit = 2048;
QByteArray url_text(const QUrl& url) { return url.toString().toUtf8(); }
}  // namespace

UrlDownloader::UrlDownloader(const QString& url, const QString& path)
    : url_(QUrl(url, QUrl::TolerantMode)), file_(path) {
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Couldn't open download file %s", path.toUtf8().constData());
        failed_ = true;
        // No request is made on this path, so reply_ stays null and cancel() does nothing. With
        // this as context, the call is dropped if the downloader is destroyed first.
        QTimer::singleShot(0, this, [this] {
            emit error();
            emit finished();
        });
        return;
    }
    // The handle is kept so that a failure can cut this one path to the commit and leave
    // replyFinished() connected.
    finishedConnection_ = connect(&manager_, &QNetworkAccessManager::finished, this, &UrlDownloader::requestFinished);
    reply_ = manager_.get(QNetworkRequest(url_));
    connect(reply_, &QNetworkReply::readyRead, this, &UrlDownloader::dataReady);
    errorConnection_ = connect(reply_, &QNetworkReply::errorOccurred, this,
                               &UrlDownloader::networkError);
    connect(reply_, &QNetworkReply::downloadProgress, this, &UrlDownloader::downloadProgress);
    connect(reply_, &QNetworkReply::finished, this, &UrlDownloader::replyFinished);
}

UrlDownloader::~UrlDownloader() {
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "UrlDownloader::~UrlDownloader() for %s", url_text(url_).constData());
    if (reply_) {
        disconnect(reply_, nullptr, this, nullptr);
        reply_->abort();
        delete reply_.data();
    }
    // An uncommitted save-file is discarded: the target stays as it was.
    file_.cancelWriting();
}

// The abort makes the reply raise an error, so a cancelled download runs through networkError():
// the caller gets error() with a line in errors, then finished().
void UrlDownloader::cancel() {
    if (!reply_ || reply_->isFinished()) return;
    if (media_log_enabled(LogCategory::W)) media_log(LogCategory::W, "Cancelled download %s", url_text(url_).constData());
    reply_->abort();
}

bool UrlDownloader::is_html_page(const QByteArray& chunk) {
    return chunk.size() < html_page_limit && chunk.contains("DOCTYPE HTML");
}

// The dot does not match a line break, so the title must stand on one line: "<title>Not
// found</title>" gives "Not found". An empty or missing title gives an empty string.
QString UrlDownloader::html_page_title(const QByteArray& chunk) {
    const QString text = QString::fromUtf8(chunk.constData());   // up to the first NUL
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("<title>(.+)</title>")).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

void UrlDownloader::fail(const QString& line) {
    // Both go before the abort below, which raises an error of its own: networkError() would add a
    // second line and emit error() again.
    disconnect(errorConnection_);
    disconnect(finishedConnection_);
    failed_ = true;
    file_.cancelWriting();
    if (!line.isEmpty()) errors << line;
    // A receiver may run an event loop of its own (a message box) and let this object go.
    const QPointer<UrlDownloader> alive(this);
    emit error();
    // The abort ends the reply, which reports finished() after the error.
    if (alive && reply_) reply_->abort();
}

void UrlDownloader::dataReady() {
    if (!reply_ || failed_) return;
    const QByteArray chunk = reply_->readAll();
    if (firstChunk_) {
        firstChunk_ = false;
        if (is_html_page(chunk)) {
            if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Download error:\n%s", chunk.constData());
            errors << QStringLiteral("There was a problem with the download:") << html_page_title(chunk)
                   << QStringLiteral("See log file for more details.");
            fail(QString());
            return;
        }
    }
    // A short write counts as a failure too, since the file would have a gap.
    if (file_.write(chunk) != chunk.size()) fail(QStringLiteral("Could not write the download to %1").arg(file_.fileName()));
}

float UrlDownloader::fraction_of(qint64 received, qint64 total) {
    if (total <= 0) return -1;
    // Divided as doubles: 50 of 200 gives 0.25, and 300 of 200 is held at 1.
    return float(std::clamp(double(received) / double(total), 0.0, 1.0));
}

void UrlDownloader::downloadProgress(qint64 received, qint64 total) { emit progress(fraction_of(received, total)); }

void UrlDownloader::requestFinished() {
    if (failed_) return;
    // Only a file that really replaced the target counts as downloaded.
    if (!file_.commit()) {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Couldn't save download file %s", file_.fileName().toUtf8().constData());
        errors << QStringLiteral("Could not save %1").arg(file_.fileName());
        failed_ = true;
        emit error();
        return;
    }
    if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Downloaded %s", url_text(url_).constData());
    emit downloaded();
}

void UrlDownloader::replyFinished() {
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "Completed %s", url_text(url_).constData());
    emit finished();
}

void UrlDownloader::networkError(QNetworkReply::NetworkError) {
    // The line is in errors before error() goes out, so a receiver can show it at once.
    const QString text = reply_ ? reply_->errorString() : QStringLiteral("Network error");
    disconnect(finishedConnection_);
    failed_ = true;
    file_.cancelWriting();
    errors << text;
    if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "%s", text.toUtf8().constData());
    emit error();
}
