// The Hippotizer (version 3) link against a fake server written from its text requests (Python,
// on 127.0.0.1:7600 inside the test's own network namespace): the media map becomes the index and
// each entry's thumbnail is fetched; an oversize or stalled map drops the link and leaves the
// previous index.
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
#include "console/media/hippo_link.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"

namespace {

std::atomic<uint32_t> fast_ticks{1000};
uint32_t fast_tick() { return fast_ticks += 4; }

class HippoLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        set_engine_tick_source(&fast_tick, nullptr);
        media_thread_init();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        SettingsMediaServer& m = settings_record_state.media_servers[0];
        std::snprintf(m.name, sizeof m.name, "Hippo");
        m.words[0] = media_hippo_stage;
        m.words[1] = 3;
        m.address = make_ipv4(127, 0, 0, 1);
        m.flags = media_flag_enabled;
        refresh_media_server_snapshots();
    }
    void TearDown() override {
        hippo_reset();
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
        fake.start(CORVANE_PYTHON, {QString(CORVANE_SOURCE_DIR) + "/console/media/tests/hippo_fake.py", mode, ready});
        for (int i = 0; i < 200 && !QFile::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(QFile::exists(ready)) << fake.readAllStandardError().toStdString();
    }
    QByteArray file(const char* name) const {
        QFile f(data.path() + "/thumbs/Hippo/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void refresh() {
        media_entry_request_refresh(0);
        media_thread_pass();
    }
    QTemporaryDir data;
    QProcess fake;
};

TEST_F(HippoLink, TheMediaMapBecomesTheIndexAndEachEntryItsThumbnail) {
    start_fake("good");
    refresh();
    EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_connected));
    const QByteArray index = file("index.csv");
    EXPECT_TRUE(index.startsWith("0,1,thumb0_1.jpg,Image2\n0,2,thumb0_2.jpg,Image3\n1,0,none,none\n"
                                 "2,1,thumb2_1.jpg,Image2\n3,0,none,none\n"))
        << index.toStdString();
    EXPECT_TRUE(index.endsWith("255,0,none,none\n"));
    EXPECT_EQ(file("thumb2_1.jpg"), QByteArray("\xff\xd8" "Clips\\\\FireLoop.mov" "\xff\xd9"));
    EXPECT_EQ(file("thumb0_1.jpg"), QByteArray("\xff\xd8" "Clips\\\\Sky.mov" "\xff\xd9"));
}

TEST_F(HippoLink, AnOversizeOrStalledMapDropsTheLinkAndKeepsTheIndex) {
    for (const char* mode : {"oversize", "stall"}) {
        QDir().mkpath(data.path() + "/thumbs/Hippo");
        QFile f(data.path() + "/thumbs/Hippo/index.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0,1,thumb0_1.jpg,Image2\n");
        f.close();
        start_fake(mode);
        refresh();
        EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_closed)) << mode;
        EXPECT_EQ(file("index.csv"), QByteArray("0,1,thumb0_1.jpg,Image2\n")) << mode;
        fake.kill();
        fake.waitForFinished();
    }
}

}  // namespace
