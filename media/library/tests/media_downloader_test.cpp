// The basic media package from a local HTTP server (127.0.0.1, through the tests' own allowance):
// the clips install byte for byte, a cut stream installs nothing, a failed download keeps what was
// installed and removes every temporary, declining installs the test picture, and only HTTPS
// addresses are taken otherwise.
#include "media/library/media_downloader.h"
#include "media/src/tests/local_http_server.h"
#include "media/library/media_index.h"
#include "media/library/media_naming.h"
#include "media/library/tests/library_fixture.h"
#include "media/src/tests/media_log_capture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <zlib.h>

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "media_downloader_test";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process, as the program's is: Qt's font caches stay reachable.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QByteArray compressed(const QByteArray& data) {
    QByteArray out(int(compressBound(uLong(data.size()))), 0);
    uLongf size = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), 6);
    out.resize(int(size));
    return out;
}

QByteArray clip(int index) {
    QByteArray bytes(40000 + index * 1000, 0);
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * (index + 3)) % 253);
    return bytes;
}

bool wait_until(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Answers every modal message box that comes up with its button of the given role, and notes
// each box's title and text.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == last_) return;
            last_ = box;
            seen << box->windowTitle() + ": " + box->text();
            QAbstractButton* button = box->button(answer);
            if (!button) button = box->button(QMessageBox::Ok);
            if (button) button->click();
        });
        timer_.start();
    }
    QStringList seen;

private:
    QTimer timer_;
    QMessageBox* last_ = nullptr;
};

class MediaDownload : public LibraryFixture {
protected:
    static void SetUpTestSuite() {
        application();
        server = new LocalHttpServer;
        for (int i = 0; i < basic_media_entries; ++i)
            server->serve(QString("files/") + basic_media_package[i].serverFile, compressed(clip(i)));
    }
    static void TearDownTestSuite() { delete server; }
    void SetUp() override {
        LibraryFixture::SetUp();
        allow_loopback_http_package_address(true);
        put("show/media/index.csv", "");
        // The downloads' temporaries go to the working folder: the data folder here, as in a
        // started server.
        working_ = QDir::currentPath();
        QDir::setCurrent(data.path());
    }
    void TearDown() override {
        QDir::setCurrent(working_);
        allow_loopback_http_package_address(false);
        LibraryFixture::TearDown();
    }
    QString working_;
    void setHost(const QString& host) const {
        QSettings ini(data.path() + "/media_package.ini", QSettings::IniFormat);
        ini.setValue("host", host);
    }
    bool installed(int i) const { return QFileInfo::exists(data.path() + "/" + basic_media_package[i].installedAs); }
    QByteArray installedBytes(int i) const { return read(basic_media_package[i].installedAs); }
    QStringList temporaries() const { return QDir(data.path()).entryList({"*.tmp"}, QDir::Files); }

    // Runs a Yes to the offer until done(); how often done() came.
    int downloadAll(BoxAnswerer& boxes) {
        MediaDownloader downloader(media_package_address());
        int done = 0;
        QObject::connect(&downloader, &MediaDownloader::done, [&done] { ++done; });
        EXPECT_FALSE(downloader.offer());
        EXPECT_TRUE(wait_until([&] { return done > 0; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(boxes.seen.isEmpty());
        return done;
    }

    static inline LocalHttpServer* server = nullptr;
};

TEST_F(MediaDownload, EveryClipInstallsWholeAndACutStreamInstallsNothing) {
    ASSERT_TRUE(server->ok());
    // Entry 2 is served cut short: its stream never ends.
    const QByteArray whole = compressed(clip(2));
    server->serve(QString("files/") + basic_media_package[2].serverFile, whole.left(whole.size() / 2));
    setHost(server->host());
    MediaLogCapture log;
    BoxAnswerer boxes(QMessageBox::Yes);
    EXPECT_EQ(downloadAll(boxes), 1);
    EXPECT_EQ(boxes.seen.size(), 1) << boxes.seen.join("|").toStdString();
    EXPECT_TRUE(boxes.seen.value(0).contains("You do not have any media installed"));
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(installedBytes(i), clip(i)) << basic_media_package[i].installedAs;
    EXPECT_FALSE(installed(2));
    EXPECT_FALSE(QFileInfo::exists(data.path() + "/" + basic_media_package[2].installedAs + ".part"));
    EXPECT_FALSE(log.matching("invalid or incomplete deflate data").empty());
    // A real clip stands in library 1: the test picture went, and the index is made again.
    EXPECT_FALSE(QFileInfo::exists(media + "/001/001_Test_card.png"));
    EXPECT_FALSE(QFileInfo::exists(media + "/index.csv"));
    server->serve(QString("files/") + basic_media_package[2].serverFile, whole);
}

TEST_F(MediaDownload, AFailedDownloadKeepsWhatWasInstalledAndRemovesTheTemporaries) {
    ASSERT_TRUE(server->ok());
    // The clips of library 1 are there; the server answers the others with its error page.
    put(basic_media_package[0].installedAs, clip(0));
    put(basic_media_package[4].installedAs, clip(4));
    // A server of its own that holds no package: every clip asked for gets its error page.
    LocalHttpServer empty;
    ASSERT_TRUE(empty.ok());
    setHost(empty.host());
    {
        BoxAnswerer boxes(QMessageBox::Yes);
        MediaDownloader downloader(media_package_address());
        int done = 0;
        QObject::connect(&downloader, &MediaDownloader::done, [&done] { ++done; });
        EXPECT_FALSE(downloader.offer());
        ASSERT_TRUE(wait_until([&] { return done > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(done, 1);
        ASSERT_EQ(boxes.seen.size(), 2) << boxes.seen.join("|").toStdString();
        EXPECT_TRUE(boxes.seen[0].contains("You have 3 basic media file(s) missing"));
        EXPECT_TRUE(boxes.seen[1].startsWith("Download failed: ")) << boxes.seen[1].toStdString();
    }
    EXPECT_EQ(installedBytes(0), clip(0));
    EXPECT_EQ(installedBytes(4), clip(4));
    for (int i : {1, 2, 3}) EXPECT_FALSE(installed(i));
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(",").toStdString();
    EXPECT_FALSE(QFileInfo::exists(media + "/001/001_Test_card.png")) << "clips were present: no simple install";
}

TEST_F(MediaDownload, DecliningInstallsTheTestPictureAndGoesOnAtOnce) {
    setHost("127.0.0.1:1");
    put("show/media/003/036_Philips_PM5544.png", "the installed test card");
    BoxAnswerer boxes(QMessageBox::No);
    MediaDownloader downloader(media_package_address());
    int done = 0;
    QObject::connect(&downloader, &MediaDownloader::done, [&done] { ++done; });
    EXPECT_TRUE(downloader.offer());
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(read("show/media/001/001_Test_card.png"), read("show/media/003/036_Philips_PM5544.png"))
        << "the installed source, copied";
    EXPECT_FALSE(QFileInfo::exists(media + "/index.csv")) << "removed, so the picture is indexed";
    // The test picture never counts as basic media.
    EXPECT_TRUE(basic_media_files().isEmpty());
    EXPECT_TRUE(basic_media_missing(medialib::MediaLibrary(media + "/index.csv", 0)));
    put(basic_media_package[0].installedAs, "x");
    put("show/media/002/009_extra.mov", "x");
    EXPECT_EQ(basic_media_files().size(), 2);
    EXPECT_EQ(boxes.seen.size(), 1);
}

// Without the test picture's source the installation is broken: No says so, nothing is drawn in
// its place. Without a package server Yes fails as an unreachable server would, once.
TEST_F(MediaDownload, WithoutTheTestPictureOrAServerTheOperatorIsToldWhy) {
    {
        BoxAnswerer boxes(QMessageBox::No);
        MediaDownloader downloader(media_package_address());
        EXPECT_TRUE(downloader.offer());
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.seen.size(), 2) << boxes.seen.join(" | ").toStdString();
        EXPECT_TRUE(boxes.seen[1].startsWith("Stelmar: The installation appears to be broken because there is a file missing ("))
            << boxes.seen[1].toStdString();
        EXPECT_TRUE(boxes.seen[1].contains("show/media/003/036_Philips_PM5544.png"));
        EXPECT_FALSE(QFileInfo::exists(media + "/001/001_Test_card.png"));
    }
    QFile::remove(data.path() + "/media_package.ini");
    ASSERT_EQ(media_package_address(), QString());
    BoxAnswerer boxes(QMessageBox::Yes);
    EXPECT_EQ(downloadAll(boxes), 1);
    EXPECT_TRUE(boxes.seen.join(" | ").contains("Download failed: No media package server is set"))
        << boxes.seen.join(" | ").toStdString();
    EXPECT_TRUE(temporaries().isEmpty());
}

// A test picture that cannot be written in its place (here a folder stands there) is not a quiet
// success: No says so, and the index the picture would have replaced stays.
TEST_F(MediaDownload, ATestPictureThatCannotBeWrittenIsToldOfNotPassedOver) {
    setHost("127.0.0.1:1");
    put("show/media/003/036_Philips_PM5544.png", "the installed test card");
    put("show/media/001/001_Test_card.png/held", "in the way");
    BoxAnswerer boxes(QMessageBox::No);
    MediaDownloader downloader(media_package_address());
    EXPECT_TRUE(downloader.offer());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.seen.size(), 2) << boxes.seen.join(" | ").toStdString();
    EXPECT_TRUE(boxes.seen[1].startsWith("Stelmar: The test picture could not be installed: "))
        << boxes.seen[1].toStdString();
    EXPECT_TRUE(boxes.seen[1].contains("show/media/001/001_Test_card.png could not be written")) << boxes.seen[1].toStdString();
    EXPECT_TRUE(QFileInfo::exists(media + "/index.csv"));
}

// Only the host is a setting: the address is always https://<host>/files/ (plain HTTP only to
// loopback, in tests), and anything but a plain host name or address with a port is refused.
TEST_F(MediaDownload, OnlyTheHostIsASettingAndTheAddressIsHttps) {
    struct Case {
        const char* host;
        bool test_allowance;
        const char* taken;
    } cases[] = {
        {"media.example.org", false, "https://media.example.org/files/"},
        {"media.example.org:8443", false, "https://media.example.org:8443/files/"},
        {"media.example.org", true, "https://media.example.org/files/"},
        {"127.0.0.1:8000", false, "https://127.0.0.1:8000/files/"},
        {"127.0.0.1:8000", true, "http://127.0.0.1:8000/files/"},
        {"10.0.0.1", true, "https://10.0.0.1/files/"},
        {"https://media.example.org/files/", false, ""},
        {"media.example.org/other/", false, ""},
        {"user@media.example.org", false, ""},
        {"media.example.org?x", false, ""},
        {"", false, ""},
    };
    MediaLogCapture log;
    for (const Case& c : cases) {
        setHost(c.host);
        allow_loopback_http_package_address(c.test_allowance);
        EXPECT_EQ(media_package_address(), QString(c.taken)) << c.host;
    }
    QFile::remove(data.path() + "/media_package.ini");
    EXPECT_EQ(media_package_address(), QString()) << "no default";
}

}  // namespace
