#pragma once
// The basic media package: five short clips the media server offers to fetch on a start that
// finds them missing, each one zlib stream on the package server, downloaded into the data
// folder's temporaries, unpacked beside its place in show/media and renamed into it. With no clip
// at all a test picture is installed first, so the output shows something either way.
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QProgressDialog;
class UrlDownloader;
namespace medialib {
class MediaLibrary;
}

struct BasicMediaEntry {
    const char* serverFile;
    const char* downloadFile;   // in the working folder
    const char* installedAs;    // relative to the data folder
};
inline constexpr int basic_media_entries = 5;
extern const BasicMediaEntry basic_media_package[basic_media_entries];

// What of the package is on disk: the files of show/media/001 and 002, the test picture left out.
QList<QFileInfo> basic_media_files();
// The package counts as missing while fewer than five of its files are there and the index has
// nothing in library 1.
bool basic_media_missing(const medialib::MediaLibrary& library);

// The package's base address "https://<host>/files/", the host being the setting "host" of
// media_package.ini in the data folder (there is no default); empty when it is not set or is not a
// plain host name or address (with an optional port). Clips are fetched only over HTTPS, so no one
// on the way can swap them.
QString media_package_address();
// For tests only: a host on 127.0.0.0/8 is fetched over plain HTTP.
void allow_loopback_http_package_address(bool allow);

class MediaDownloader : public QObject {
    Q_OBJECT
public:
    explicit MediaDownloader(const QString& baseAddress);
    ~MediaDownloader() override;

    // Asks the operator. False when a download started and done() will follow; true when the
    // caller goes on at once (declined or skipped).
    bool offer();

signals:
    void done();

public slots:
    void next();

private:
    void simpleInstall();
    void showInstallProblem();
    void startDownload();
    void onDownloaded();
    void onProgress(float fraction);
    void forgetDownloader();
    void finished();
    void error();
    void canceled();
    void abandon();
    void removeTemporaryFiles();
    QString downloadPath(int index) const;

    QString base_;
    QProgressDialog* progressDialog_ = nullptr;
    QPointer<UrlDownloader> downloader_;
    int nextIndex_ = 0;
    int downloadNumber_ = 1;
    int presentCount_ = 0;
    QString testPictureSource_;
    QString testPictureTarget_;
    bool installOk_ = true;
    QString problemText_;
};
