// The Robe DS link against an FTP server in Python (pyftpdlib, anonymous, on 127.0.0.1:21 inside
// the test's own network namespace) serving a folder laid out as the server's: a bank's PNG
// thumbnails become BMP thumbnails named for their bank and item and the index lists them; a
// refresh of all banks takes every bank folder; without the server the index keeps what is there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/files/settings_record.h"
#include "core/input/engine_tick_source.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/ftp_link.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"

namespace {

std::atomic<uint32_t> ticks{1000};
uint32_t tick() { return ticks += 4; }

class FtpLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        ASSERT_TRUE(share.isValid());
        set_data_folder(data.path());
        set_engine_tick_source(&tick, nullptr);
        media_thread_init();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        SettingsMediaServer& m = settings_record_state.media_servers[0];
        std::snprintf(m.name, sizeof m.name, "Robe");
        m.words[0] = media_robe;
        m.address = make_ipv4(127, 0, 0, 1);
        m.flags = media_flag_enabled;
        refresh_media_server_snapshots();
        picture("media/003/thumbnails/001.png", Qt::red);
        picture("media/003/thumbnails/002.png", Qt::blue);
        picture("media/003/thumbnails/1234.png", Qt::green);   // not three digits: not a thumbnail
        picture("media/003/thumbnails/notes.txt", Qt::green);
        picture("media/007/thumbnails/010.png", Qt::yellow);
        picture("media/abc/thumbnails/001.png", Qt::green);    // no bank folder
    }
    void TearDown() override {
        if (peer.state() != QProcess::NotRunning) {
            peer.kill();
            peer.waitForFinished();
        }
        set_engine_tick_source(nullptr, nullptr);
        set_data_folder(QString());
    }
    void picture(const char* path, Qt::GlobalColor colour) {
        const QString full = share.path() + "/" + path;
        QDir().mkpath(full.left(full.lastIndexOf('/')));
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(full, "PNG"));
    }
    void start_peer() {
        if (std::string(CORVANE_FTP_PYTHON).empty()) GTEST_SKIP() << "python3-pyftpdlib missing (scripts/install-deps.sh test)";
        const QString ready = data.path() + "/ready";
        peer.start(CORVANE_FTP_PYTHON, {QString(CORVANE_SOURCE_DIR) + "/console/media/tests/ftp_fake.py", share.path(), ready});
        for (int i = 0; i < 500 && !QFile::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(QFile::exists(ready)) << peer.readAllStandardError().toStdString();
    }
    int refresh(int bank) {
        media_table::media_server_request_refresh(0);
        media_server_table[0].bank_state = int16_t(bank);
        return ftp_fetch_media(0);
    }
    QString thumbs(const char* name) const { return data.path() + "/thumbs/Robe/" + name; }
    std::string index() const {
        QFile f(thumbs("index.csv"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    QTemporaryDir data, share;
    QProcess peer;
};

TEST(FtpListing, OnlyThreeDigitPngNamesAreThumbnails) {
    const std::string listing = "001.png\r\n/media/003/thumbnails/017.png\r\n1234.png\r\n01.png\r\nabc.png\r\n"
                                "002.PNG\r\n256.png\r\n255.png\r\n003.png.txt\r\n";
    EXPECT_EQ(ftp_thumbnail_items(listing), (std::vector<int>{1, 17, 255}));
}

TEST_F(FtpLink, ABanksPicturesBecomeItsBitmapThumbnailsAndTheIndexListsThem) {
    start_peer();
    if (IsSkipped() || HasFatalFailure()) return;   // a skip or failure inside the helper ends only the helper
    ASSERT_EQ(refresh(3), 1);
    const std::string text = index();
    EXPECT_NE(text.find("3,1,thumb3_1.bmp,Image 1\n3,2,thumb3_2.bmp,Image 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("7,0,none,none\n"), std::string::npos) << text;   // only the bank asked for
    const QImage first(thumbs("thumb3_1.bmp"), "BMP");
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(QImage(thumbs("thumb3_2.bmp"), "BMP").pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_EQ(QDir(data.path() + "/thumbs/Robe").entryList({"*.png"}, QDir::Files).size(), 0);
}

TEST_F(FtpLink, ARefreshOfAllBanksTakesEveryBankFolderAndAMissingServerKeepsTheThumbnails) {
    start_peer();
    if (IsSkipped() || HasFatalFailure()) return;   // a skip or failure inside the helper ends only the helper
    ASSERT_EQ(refresh(-2), 1);
    std::string text = index();
    EXPECT_NE(text.find("3,2,thumb3_2.bmp,Image 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("7,10,thumb7_10.bmp,Image 10\n"), std::string::npos) << text;
    EXPECT_EQ(QImage(thumbs("thumb7_10.bmp"), "BMP").pixelColor(1, 1), QColor(Qt::yellow));

    peer.kill();
    peer.waitForFinished();
    EXPECT_EQ(refresh(3), 1);
    text = index();
    EXPECT_NE(text.find("3,1,thumb3_1.bmp,Image 1\n"), std::string::npos) << text;
    EXPECT_TRUE(QFile::exists(thumbs("thumb7_10.bmp")));
}

}  // namespace
