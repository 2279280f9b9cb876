// The generic file-share link on a mounted share folder: the list becomes the index, the asked
// bank's media files become thumbnails, a refresh of all banks copies nothing, and no path of the
// list reaches outside the share.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/files/settings_record.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/services/data_paths.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/generic_share_link.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(GenericShare, TheListBecomesTheIndexAndOnlyTheAskedBanksFilesAreCopiedFromInsideTheShare) {
    QTemporaryDir data, outside;
    ASSERT_TRUE(data.isValid() && outside.isValid());
    set_data_folder(data.path());
    media_thread_init();
    const QString share = data.path() + "/share";
    write(share + "/media/media.csv", "2,1,clips/a.png,Alpha\n"
                                      "2,2,../" + QDir(share).relativeFilePath(outside.path()).toUtf8() + "/secret.jpg,Out\n"
                                      "2,3,/etc/hostname,Abs\n"
                                      "3,1,,No path\n"
                                      "3,4,clips/b,Beta\n"
                                      "2,5,clips/huge.png,Huge\n");
    write(share + "/clips/a.png", "png bytes");
    write(share + "/clips/b", "b bytes");
    {
        QFile huge(share + "/clips/huge.png");   // no thumbnail: a sparse 64 MB file
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(64 << 20));
    }
    write(outside.path() + "/secret.jpg", "secret");
    for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
    SettingsMediaServer& m = settings_record_state.media_servers[0];
    std::snprintf(m.name, sizeof m.name, "Share");
    m.words[0] = media_generic;
    m.flags = media_flag_enabled;
    std::snprintf(m.texts[0], sizeof m.texts[0], "%s", share.toUtf8().constData());
    refresh_media_server_snapshots();
    const QString thumbs = data.path() + "/thumbs/Share";

    media_table::media_server_request_refresh(0);   // all banks: the index only
    media_thread_pass();
    EXPECT_EQ(read(thumbs + "/index.csv"), QByteArray("2,1,thumb2_1.png,\n2,2,thumb2_2.jpg,\n2,3,thumb2_3.jpeg,\n"
                                                      "3,4,thumb3_4.jpeg,\n2,5,thumb2_5.png,\n"));
    EXPECT_TRUE(QDir(thumbs).entryList({"thumb*"}).isEmpty());

    media_table::media_server_request_refresh(0);
    media_server_table[0].bank_state = 2;
    media_thread_pass();
    EXPECT_EQ(read(thumbs + "/thumb2_1.png"), QByteArray("png bytes"));
    EXPECT_FALSE(QFile::exists(thumbs + "/thumb2_2.jpg"));    // outside the share
    EXPECT_FALSE(QFile::exists(thumbs + "/thumb2_3.jpeg"));   // an absolute path
    EXPECT_FALSE(QFile::exists(thumbs + "/thumb3_4.jpeg"));   // another bank
    EXPECT_FALSE(QFile::exists(thumbs + "/thumb2_5.png"));    // far too large for a thumbnail
    set_data_folder(QString());
}

uint32_t fake_tick = 1000;
uint32_t read_fake_tick() { return fake_tick; }
void reset_fake_tick() { fake_tick = 0; }

std::vector<std::string> log_lines;
void keep_line(bool, const char* format, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    log_lines.push_back(line);
}

// A missing list file only blocks new attempts for 10 s: no index, no status line, and a list that
// appears meanwhile is read once the 10 s have passed.
TEST(GenericShare, AMissingListWaitsTenSecondsSilently) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    set_engine_tick_source(&read_fake_tick, &reset_fake_tick);
    fake_tick = 1000;
    media_thread_init();
    generic_reset_all();
    const QString share = data.path() + "/share";
    ASSERT_TRUE(QDir().mkpath(share));
    for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
    SettingsMediaServer& m = settings_record_state.media_servers[0];
    std::snprintf(m.name, sizeof m.name, "Share");
    m.words[0] = media_generic;
    m.flags = media_flag_enabled;
    std::snprintf(m.texts[0], sizeof m.texts[0], "%s", share.toUtf8().constData());
    refresh_media_server_snapshots();
    const QString index = data.path() + "/thumbs/Share/index.csv";

    log_lines.clear();
    set_console_log_mirror(&keep_line);
    media_table::media_server_request_refresh(0);
    media_thread_pass();
    set_console_log_mirror(nullptr);
    EXPECT_FALSE(QFile::exists(index));
    for (const std::string& l : log_lines) EXPECT_EQ(l.find("media list"), std::string::npos) << l;

    write(share + "/media/media.csv", "1,1,a.png,A\n");
    const struct { uint32_t tick; bool indexed; } steps[] = {{1000 + 332, false}, {1000 + 334, true}};
    for (const auto& step : steps) {
        fake_tick = step.tick;
        media_table::media_server_request_refresh(0);
        media_thread_pass();
        EXPECT_EQ(QFile::exists(index), step.indexed) << step.tick;
    }
    EXPECT_EQ(read(index), QByteArray("1,1,thumb1_1.png,\n"));
    set_engine_tick_source(nullptr, nullptr);
    set_data_folder(QString());
}

}  // namespace
