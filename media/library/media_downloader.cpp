/*
 * Offers the basic media package when clips are missing, installs a test picture as a stand-by,
 * and fetches the clips one after another. Choosing Yes runs simpleInstall and then startDownload;
 * from there next() starts one UrlDownloader at a time, and onDownloaded unpacks the clip and
 * calls next() again. The shared nextIndex_ is both the current row of the package table and, at
 * no_more, the mark that all is over. A started download ends in finished() or abandon(), and both
 * emit done(). Each change to the media removes index.csv, which ensure_media_index_at_start
 * rebuilds when it is missing.
 */
#include "media/library/media_downloader.h"

#include "core/services/data_paths.h"
#include "media/src/url_downloader.h"
#include "media/library/format_conversion.h"
#include "media/library/media_index.h"
#include "media/library/media_naming.h"
#include "media/library/zip_file.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"
#include "media/src/stelmar_title.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QUrl>

// Clips are fetched in the order of these rows, which is not the order of the numbers in the
// temporary names.
const BasicMediaEntry basic_media_package[basic_media_entries] = {
    {"Stelmar_1_1a.zip", "download1.tmp", "show/media/001/001_train.mp4"},
    {"Stelmar_2_3a.zip", "download5.tmp", "show/media/002/003_cow.mp4"},
    {"Stelmar_2_1a.zip", "download3.tmp", "show/media/002/001_flower.mp4"},
    {"Stelmar_2_2a.zip", "download4.tmp", "show/media/002/002_berries.mp4"},
    {"Stelmar_1_2a.zip", "download2.tmp", "show/media/001/002_water.mp4"},
};

namespace {

// One past the last row. Success, error and cancel all leave nextIndex_ here, and next() and
// abandon() do nothing once it is reached.
constexpr int no_more = basic_media_entries;
bool loopback_http_allowed = false;

// The card installed in the data folder, else the one the program carries (a new installation
// has none of its own); the data folder's name when neither is there.
QString test_picture_source() {
    const QString installed = data_path(QStringLiteral("show/media/003/036_Philips_PM5544.png"));
    const QString carried = QStringLiteral(":/media/036_Philips_PM5544.png");
    return QFile::exists(installed) || !QFile::exists(carried) ? installed : carried;
}
QString test_picture_target() { return data_path(QStringLiteral("show/media/001/001_Test_card.png")); }

void remove_media_index() {
    const QString index = media_index_path("index.csv");
    if (QFile::exists(index)) QFile::remove(index);
}

// A clip is unpacked to at most this; the package's clips are a few tens of megabytes.
constexpr uint64_t clip_output_limit = uint64_t(2) << 30;

}  // namespace

// Every file in the two folders counts, not just the package's clips; only the test card is left
// out, so that installing it does not pass for a clip.
QList<QFileInfo> basic_media_files() {
    QList<QFileInfo> files = list_folder_files(QFileInfo(data_path(QStringLiteral("show/media/001"))));
    files += list_folder_files(QFileInfo(data_path(QStringLiteral("show/media/002"))));
    files.removeAll(QFileInfo(test_picture_target()));
    return files;
}

bool basic_media_missing(const medialib::MediaLibrary& library) {
    return basic_media_files().size() <= 4 && library.entryCount(1) == 0;
}

void allow_loopback_http_package_address(bool allow) { loopback_http_allowed = allow; }

// Gives an empty address when the file is absent or the host is empty or malformed; a downloader
// built with an empty base reports the failure in next().
QString media_package_address() {
    const QString path = data_path(QStringLiteral("media_package.ini"));
    if (!QFile::exists(path)) return {};
    QSettings ini(path, QSettings::IniFormat);
    const QString host = ini.value(QStringLiteral("host")).toString().trimmed();
    if (host.isEmpty()) return {};
    // A host name or address with an optional port, nothing else: the scheme and the path are fixed.
    static const QRegularExpression plain_host(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$"));
    // QHostAddress reads numeric addresses and does not resolve names, so "localhost" stays on
    // https even when the test switch is on.
    const bool test_http = loopback_http_allowed && QHostAddress(host.section(QLatin1Char(':'), 0, 0)).isLoopback();
    const QString address = (test_http ? QStringLiteral("http://") : QStringLiteral("https://")) + host +
                            QStringLiteral("/files/");
    const QUrl url(address, QUrl::StrictMode);
    // The pattern keeps out slashes, "@" and "?", so the host setting cannot bring a path or a
    // user name. It lets through any port of up to five digits; QUrl then refuses one above 65535.
    if (!plain_host.match(host).hasMatch() || !url.isValid() || url.host().isEmpty()) {
        media_log(LogCategory::E, "Media package host '%s' is not a host name: not used", qPrintable(host));
        return {};
    }
    return address;
}

// The files are counted once, here. The texts about missing clips and the choice in simpleInstall
// use this count even after clips have arrived.
MediaDownloader::MediaDownloader(const QString& baseAddress)
    : base_(baseAddress), presentCount_(int(basic_media_files().size())), testPictureSource_(test_picture_source()),
      testPictureTarget_(test_picture_target()) {}

// The dialog is created without a parent, so it has to be deleted here; it is null when no
// download was started.
MediaDownloader::~MediaDownloader() { delete progressDialog_; }

// False means that a download was started and done() will follow; true means that nothing is left
// running. The texts expect at least one missing clip, which holds when basic_media_missing is
// true.
bool MediaDownloader::offer() {
    QMessageBox box;
    set_stelmar_icon_and_title(&box);
    box.setWindowFlags(Qt::Dialog);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::RichText);
    const QString missing = QString::number(basic_media_entries - presentCount_);
    if (presentCount_ != 0) {
        box.setText(QStringLiteral("<center><b>You have %1 basic media file(s) missing</b></center>").arg(missing));
        box.setInformativeText(QStringLiteral("Would you like to download the Keldwyn basic media package?<br><br>The "
                                              "download will be up to 170MiB and contains %1 video clip(s).")
                                   .arg(missing));
    } else {
        box.setText(QStringLiteral("<center><b>You do not have any media installed</b></center>"));
        box.setInformativeText(QStringLiteral(
            "Would you like to download the Keldwyn basic media package?<br><br>The download is about 170MiB and "
            "contains 5 video clips. If you choose not to, a simple test picture will be installed for you. Or you "
            "can skip this installation."));
    }
    // Skip is not a standard button, so standardButton() gives NoButton for it. Neither branch
    // below then applies, and nothing is installed.
    QPushButton* skip = box.addButton(QStringLiteral("Skip"), QMessageBox::RejectRole);
    box.addButton(QMessageBox::No);
    box.addButton(QMessageBox::Yes);
    box.setDefaultButton(skip);
    box.exec();
    const QMessageBox::StandardButton answer = box.standardButton(box.clickedButton());
    if (answer == QMessageBox::Yes) {
        // The test picture goes in first, so there is something to show if the download fails or
        // is cancelled. A problem with it is not reported yet: a clip that unpacks clears it,
        // otherwise abandon() shows it.
        simpleInstall();
        startDownload();
        return false;
    }
    if (answer == QMessageBox::No) {
        simpleInstall();
        showInstallProblem();
    }
    return true;
}

// Leaves its result in installOk_ and problemText_ for showInstallProblem. When some clips are
// present, nothing is copied and the result is good.
void MediaDownloader::simpleInstall() {
    installOk_ = true;
    if (presentCount_ != 0) return;
    media_log(LogCategory::I, "No basic media present - performing simple install");
    // The picture is installed with the program: without it the installation is broken.
    if (QFile::exists(testPictureSource_)) {
        if (copy_file_replace(testPictureSource_, testPictureTarget_)) {
            // A copy of the carried card is as read-only as its source: the operator may replace it.
            QFile::setPermissions(testPictureTarget_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
            // The old index does not list the picture just copied.
            remove_media_index();
            return;
        }
        // The player would start with nothing to show and no word why.
        media_log(LogCategory::E, "Simple install failed: can't copy %s to %s", qPrintable(testPictureSource_),
                  qPrintable(testPictureTarget_));
        problemText_ = QStringLiteral(
                           "The test picture could not be installed: %1 could not be written.\n\nCheck that the "
                           "media folder can be written to, or convert your own media before you can use Stelmar. "
                           "Refer to the manual for instructions.")
                           .arg(testPictureTarget_);
        installOk_ = false;
        return;
    }
    problemText_ = QStringLiteral(
                       "The installation appears to be broken because there is a file missing (%1).\n\nYou will need "
                       "to convert your own media before you can use Stelmar. Refer to the manual for instructions.")
                       .arg(testPictureSource_);
    installOk_ = false;
}

// Does nothing after a good install, so callers need not check the result first.
void MediaDownloader::showInstallProblem() {
    if (installOk_) return;
    if (!QFile::exists(testPictureSource_))
        media_log(LogCategory::E, "Simple install failed: can't find %s", qPrintable(testPictureSource_));
    QMessageBox box(QMessageBox::Critical, QString(), problemText_, QMessageBox::NoButton, nullptr,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    set_stelmar_icon_and_title(&box);
    box.exec();
}

void MediaDownloader::startDownload() {
    progressDialog_ = new QProgressDialog(QStringLiteral("Downloading ..."), QStringLiteral("Cancel"), 0, 100);
    set_stelmar_icon_and_title(progressDialog_);
    // By default the dialog resets and hides when the bar reaches 100, which would happen after
    // each clip. With both switched off it stays up until finished() or abandon() hides it.
    progressDialog_->setAutoClose(false);
    progressDialog_->setAutoReset(false);
    progressDialog_->setMinimumDuration(0);
    progressDialog_->setValue(0);
    progressDialog_->show();
    connect(progressDialog_, &QProgressDialog::canceled, this, &MediaDownloader::canceled);
    // The first download starts from the event loop, after offer() has returned false to its
    // caller.
    QTimer::singleShot(1, this, &MediaDownloader::next);
}

// In the working folder, under the package's own fixed names: nothing from outside names them.
QString MediaDownloader::downloadPath(int index) const {
    return QDir::current().absoluteFilePath(QString::fromLatin1(basic_media_package[index].downloadFile));
}

void MediaDownloader::next() {
    if (nextIndex_ == no_more) return;
    // When one clip follows another, the previous downloader may still have its finished signal to
    // send. Left connected, that would run forgetDownloader and clear the pointer to the new
    // downloader.
    if (downloader_) disconnect(downloader_, nullptr, this, nullptr);
    // Clips already in place are passed over, so a repeated run fetches just the missing ones.
    while (nextIndex_ < no_more && QFile::exists(data_path(QString::fromLatin1(basic_media_package[nextIndex_].installedAs))))
        ++nextIndex_;
    if (nextIndex_ == no_more) {
        finished();
        return;
    }
    if (progressDialog_) {
        progressDialog_->setLabelText(QStringLiteral("Downloading media file %1/%2")
                                          .arg(downloadNumber_)
                                          .arg(basic_media_entries - presentCount_));
        progressDialog_->setValue(0);
    }
    if (base_.isEmpty()) {
        // No package server is set: the download fails as an unreachable one would.
        media_log(LogCategory::E, "No media package host set in media_package.ini: nothing to download from");
        // The box opens from the event loop, so next() and its caller return first. The lambda is
        // bound to this object and is dropped if the object is gone by then.
        QTimer::singleShot(0, this, [this] {
            QMessageBox::critical(progressDialog_, QStringLiteral("Download failed"),
                                  QStringLiteral("No media package server is set (host in media_package.ini).\n"),
                                  QMessageBox::Ok);
            abandon();
        });
        return;
    }
    const QString temp = downloadPath(nextIndex_);
    auto* d = new UrlDownloader(base_ + QString::fromLatin1(basic_media_package[nextIndex_].serverFile), temp);
    downloader_ = d;
    // This connection is made after the one in startDownload, so on a cancel abandon() runs first
    // and cuts this object off from the downloader. The transfer is cancelled after that, and its
    // signals no longer arrive here.
    if (progressDialog_) connect(progressDialog_, &QProgressDialog::canceled, d, &UrlDownloader::cancel);
    connect(d, &UrlDownloader::downloaded, this, &MediaDownloader::onDownloaded);
    connect(d, &UrlDownloader::error, this, &MediaDownloader::error);
    connect(d, &UrlDownloader::progress, this, &MediaDownloader::onProgress);
    connect(d, &UrlDownloader::finished, this, &MediaDownloader::forgetDownloader);
    // The downloader deletes itself at its end. This connection does not involve this object, so
    // it survives the disconnect calls made elsewhere.
    connect(d, &UrlDownloader::finished, d, &QObject::deleteLater);
}

// The share is rounded to whole percent: 0.426 sets the bar to 43.
void MediaDownloader::onProgress(float fraction) {
    // An answer without a length gives no share: the bar stays where it is.
    if (progressDialog_ && fraction >= 0) progressDialog_->setValue(int(fraction * 100.0f + 0.5f));
}

void MediaDownloader::forgetDownloader() { downloader_ = nullptr; }

// Here nextIndex_ still names the clip that has just arrived. A clip that does not unpack leaves
// installOk_ and the test picture alone, and the run goes on with the next one.
void MediaDownloader::onDownloaded() {
    const BasicMediaEntry& entry = basic_media_package[nextIndex_];
    media_log(LogCategory::I, "Unzipping %s", entry.installedAs);
    // Unpacked to a temporary beside the clip's place and renamed into it only when whole.
    const QString installed = data_path(QString::fromLatin1(entry.installedAs));
    if (zip_decompress_and_remove(QFile::encodeName(downloadPath(nextIndex_)).toStdString(),
                                  QFile::encodeName(installed).toStdString(), clip_output_limit)) {
        // With a real clip installed the test picture has done its work, and an earlier failure to
        // install it no longer matters.
        if (QFile::exists(testPictureTarget_)) QFile::remove(testPictureTarget_);
        installOk_ = true;
    }
    remove_media_index();
    ++downloadNumber_;
    // After the last row nextIndex_ equals no_more, and next() would return at once without
    // emitting done(). That is why finished() is called directly in that case.
    const int handled = nextIndex_++;
    if (handled == basic_media_entries - 1)
        finished();
    else
        next();
}

void MediaDownloader::finished() {
    media_log(LogCategory::D, "MediaDownloader::finished()");
    // Set before done() is emitted, so a cancel that comes later finds the run already over.
    nextIndex_ = no_more;
    if (progressDialog_) progressDialog_->hide();
    emit done();
}

void MediaDownloader::error() {
    media_log(LogCategory::D, "MediaDownloader::error()");
    QString text;
    if (downloader_) {
        // The messages are copied now, because the downloader may be deleted before the box is
        // shown.
        for (const QString& line : downloader_->errors) text += line + QLatin1Char('\n');
        disconnect(downloader_, nullptr, this, nullptr);
    }
    // Shown once the downloader's signal has returned, so the transfer ends while the box waits.
    QTimer::singleShot(0, this, [this, text] {
        QMessageBox::critical(progressDialog_, QStringLiteral("Download failed"), text, QMessageBox::Ok);
        abandon();
    });
}

void MediaDownloader::canceled() {
    media_log(LogCategory::D, "MediaDownloader::canceled()");
    abandon();
}

// The common end after a cancel, a download error or a missing server address. Clips already
// unpacked stay installed.
void MediaDownloader::abandon() {
    media_log(LogCategory::D, "MediaDownloader::abandon()");
    // Once only: a cancel after the end, or the error of the cancelled transfer, finds nothing to do.
    if (nextIndex_ == no_more) return;
    if (downloader_) disconnect(downloader_, nullptr, this, nullptr);
    if (progressDialog_) progressDialog_->hide();
    // Shows a box only if the test picture could not be installed and no clip has been unpacked
    // since.
    showInstallProblem();
    nextIndex_ = no_more;
    removeTemporaryFiles();
    emit done();
}

// Goes through all rows, whichever were started; the names are fixed, so no list of open downloads
// is needed.
void MediaDownloader::removeTemporaryFiles() {
    for (int i = 0; i < basic_media_entries; ++i) remove_file_if_exists(downloadPath(i));
}
