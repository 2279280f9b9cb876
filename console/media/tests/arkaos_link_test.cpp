// The Arkaos link against a fake server written from the text protocol (Python, on 127.0.0.1:14019
// inside the test's own network namespace): counts and previews become the index and thumbnails,
// a second fetch with unchanged counts asks for no preview, and oversize answers (whole or in
// pieces) and stalled ones close the connection and leave the previous index.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/files/settings_record.h"
#include "core/input/engine_tick_source.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/arkaos_link.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"

namespace {

std::atomic<uint32_t> fast_ticks{1000};
uint32_t fast_tick() { return fast_ticks += 4; }   // the 3 s bound passes in well under a second

class ArkaosLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        set_engine_tick_source(&fast_tick, nullptr);
        media_thread_init();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        SettingsMediaServer& m = settings_record_state.media_servers[0];
        std::snprintf(m.name, sizeof m.name, "Vj");
        m.words[0] = media_arkaos;
        m.address = make_ipv4(127, 0, 0, 1);
        m.flags = media_flag_enabled;
        refresh_media_server_snapshots();
    }
    void TearDown() override {
        arkaos_reset_all();
        if (fake.state() != QProcess::NotRunning) {
            fake.kill();
            fake.waitForFinished();
        }
        set_engine_tick_source(nullptr, nullptr);
        set_data_folder(QString());
    }
    void start_fake(const char* mode) {
        const QString ready = data.path() + "/ready";
        QFile::remove(ready);
        fake.start(CORVANE_PYTHON, {QString(CORVANE_SOURCE_DIR) + "/console/media/tests/arkaos_fake.py", mode, ready});
        for (int i = 0; i < 200 && !QFile::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(QFile::exists(ready)) << fake.readAllStandardError().toStdString();
    }
    QString folder() const { return data.path() + "/thumbs/Vj"; }
    QByteArray index() const {
        QFile f(folder() + "/index.csv");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void refresh() {
        media_table::media_server_request_refresh(0);
        media_thread_pass();
    }
    QTemporaryDir data;
    QProcess fake;
};

TEST_F(ArkaosLink, CountsAndPreviewsBecomeTheIndexAndItsThumbnails) {
    start_fake("good");
    refresh();
    EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_connected));
    const QByteArray text = index();
    EXPECT_TRUE(text.startsWith("0,1,thumb0-1.jpeg,Image1\n0,2,thumb0-2.jpeg,Image2\n32,0,none,none\n64,0,none,none\n"
                                "96,0,none,none\n128,0,none,none\n129,0,none,none\n130,1,thumb130-1.jpeg,Image1\n"
                                "131,0,none,none\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("127,0"));   // category 127 without visuals has no row
    QFile preview(folder() + "/thumb0-2.jpeg");
    ASSERT_TRUE(preview.open(QIODevice::ReadOnly));
    const QByteArray bytes = preview.readAll();
    ASSERT_EQ(bytes.size(), 264);
    EXPECT_EQ(uint8_t(bytes[262]), 0);   // the fake tags each preview with its category and visual
    EXPECT_EQ(uint8_t(bytes[263]), 2);
    // Unchanged counts: the index is written again, no preview is asked for.
    preview.close();
    QFile::remove(folder() + "/thumb0-2.jpeg");
    QFile::remove(folder() + "/index.csv");
    refresh();
    EXPECT_EQ(index(), text);
    EXPECT_FALSE(QFile::exists(folder() + "/thumb0-2.jpeg"));
}

TEST_F(ArkaosLink, ALinkLostAmongThePreviewsStillStoresTheCountsAndWritesTheIndex) {
    QDir().mkpath(folder());
    QFile f(folder() + "/index.csv");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("5,1,thumb5-1.jpeg,Image1\n");
    f.close();
    start_fake("drop");
    refresh();
    EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_closed));
    EXPECT_TRUE(QFile::exists(folder() + "/thumb0-1.jpeg"));
    EXPECT_FALSE(QFile::exists(folder() + "/thumb0-2.jpeg"));
    const QByteArray text = index();
    EXPECT_TRUE(text.startsWith("0,1,thumb0-1.jpeg,Image1\n0,2,thumb0-2.jpeg,Image2\n32,0,none,none\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("130,1,thumb130-1.jpeg,Image1\n")) << text.toStdString();
}

TEST_F(ArkaosLink, ConnectingMakesTheThumbnailsFolder) {
    start_fake("good");
    ASSERT_EQ(arkaos_connect(0), 1);
    EXPECT_TRUE(QDir(data.path() + "/thumbs").exists());
    EXPECT_FALSE(QDir(data.path() + "/thumbs/Vj").exists());
}

TEST_F(ArkaosLink, OversizeAndStalledAnswersCloseTheConnectionAndKeepTheIndex) {
    for (const char* mode : {"oversize", "pieces", "stall"}) {
        QDir().mkpath(folder());
        QFile f(folder() + "/index.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0,1,thumb0-1.jpeg,Image1\n");
        f.close();
        start_fake(mode);
        refresh();
        EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_closed)) << mode;
        EXPECT_EQ(index(), QByteArray("0,1,thumb0-1.jpeg,Image1\n")) << mode;
        fake.kill();
        fake.waitForFinished();
    }
}

}  // namespace
