// The Catalyst and MBOX links against fake servers written from their pages (Python, on
// 127.0.0.1:8080 and :80 inside the test's own network namespace): the list becomes the server's
// index and its thumbnails, a thumbnail path leading out of the server's media folder is never
// asked for, and an oversize or stalled list leaves the previous index.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/files/settings_record.h"
#include "core/input/console_log.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/media_list_formats.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "console/media/tests/test_application.h"

namespace {

class HttpLinks : public ::testing::Test {
protected:
    void SetUp() override {
        ensure_test_application();
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        media_thread_init();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
    }
    void TearDown() override {
        stop_fake();
        set_data_folder(QString());
    }
    void serve(uint32_t type, const char* kind, const char* mode) {
        SettingsMediaServer& m = settings_record_state.media_servers[0];
        std::snprintf(m.name, sizeof m.name, "Srv");
        m.words[0] = type;
        m.address = make_ipv4(127, 0, 0, 1);
        m.flags = media_flag_enabled;
        refresh_media_server_snapshots();
        const QString ready = data.path() + "/ready";
        QFile::remove(ready);
        fake.start(CORVANE_PYTHON, {QString(CORVANE_SOURCE_DIR) + "/console/media/tests/http_media_fake.py", kind, mode, ready});
        for (int i = 0; i < 250 && !QFile::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(QFile::exists(ready)) << fake.readAllStandardError().toStdString();
    }
    void stop_fake() {
        if (fake.state() == QProcess::NotRunning) return;
        fake.kill();
        fake.waitForFinished();
    }
    QString folder() const { return data.path() + "/thumbs/Srv"; }
    QByteArray file(const char* name) const {
        QFile f(folder() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void refresh() {
        media_table::media_server_request_refresh(0);
        media_thread_pass();
    }
    QTemporaryDir data;
    QProcess fake;
};

TEST_F(HttpLinks, ACatalystFileListBecomesTheIndexAndItsImages) {
    serve(media_catalyst, "catalyst", "good");
    refresh();
    const QByteArray index = file("index.csv");
    EXPECT_TRUE(index.startsWith("0,0,none,none\n1,0,none,none\n2,0,none,none\n3,0,thumb3_0.jpg,\"Waves, slow\"\n"
                                 "3,1,thumb3_1.jpg,Fire\n4,0,none,none\n5,2,thumb5_2.jpg,Rain\n6,0,none,none\n"))
        << index.toStdString();
    EXPECT_TRUE(index.endsWith("255,0,none,none\n"));
    EXPECT_FALSE(index.contains("Out of range"));
    const QByteArray picture = file("thumb5_2.jpg");
    ASSERT_EQ(picture.size(), 108);
    EXPECT_EQ(picture[4], 5);
    EXPECT_EQ(picture[5], 2);
    EXPECT_EQ(media_server_table[0].bank_state.load(), -1);
}

// Version 1 has no file list: the images are probed, a folder given up after six misses with
// nothing found, and the index made from the images that came.
TEST_F(HttpLinks, ACatalystWithoutAFileListIsProbedForItsImages) {
    settings_record_state.media_servers[0].words[1] = 1;   // version 1
    serve(media_catalyst, "catalyst", "probe");
    refresh();
    for (const char* name : {"thumb1_2.jpg", "thumb1_9.jpg", "thumb4_0.jpg"}) EXPECT_EQ(file(name).size(), 108) << name;
    EXPECT_EQ(file("thumb4_0.jpg")[4], 4);
    EXPECT_FALSE(QFile::exists(folder() + "/thumb0_0.jpg"));
    const QByteArray index = file("index.csv");
    EXPECT_TRUE(index.startsWith("0,0,none,none\n1,2,thumb1_2.jpg,Image 2\n1,9,thumb1_9.jpg,Image 9\n"
                                 "2,0,none,none\n3,0,none,none\n4,0,thumb4_0.jpg,Image 0\n"))
        << index.toStdString();
    EXPECT_EQ(media_server_table[0].bank_state.load(), -1);
}

TEST_F(HttpLinks, AnMboxListFetchesOnlyTheThumbnailsInsideItsMediaFolder) {
    serve(media_mbox, "mbox", "good");
    refresh();
    const QByteArray index = file("index.csv");
    EXPECT_TRUE(index.startsWith("0,0,none,none\n1,4,thumb1_4.jpg,BigSky\n2,1,thumb2_1.jpg,Dawn\n3,0,none,none\n"))
        << index.toStdString();
    EXPECT_EQ(file("thumb1_4.jpg").size(), 108);
    EXPECT_EQ(file("thumb2_1.jpg")[5], 1);
    EXPECT_FALSE(QFile::exists(folder() + "/thumb2_0.jpg"));
}

std::vector<std::string> formatted_lines;
void keep_line(bool, const char* format, va_list args) {
    char line[256];
    std::vsnprintf(line, sizeof line, format, args);
    formatted_lines.push_back(line);
}

bool logged(const char* text) {
    for (const std::string& l : formatted_lines)
        if (l == text) return true;
    return false;
}

// A thumbnail that came but cannot be stored is reported, not counted as received; the next one
// is still fetched.
TEST_F(HttpLinks, AnMboxThumbnailThatCannotBeStoredIsReported) {
    ASSERT_TRUE(QDir().mkpath(folder() + "/thumb1_4.jpg/inside"));   // a folder in the file's place
    formatted_lines.clear();
    set_console_log_mirror(&keep_line);
    serve(media_mbox, "mbox", "good");
    refresh();
    set_console_log_mirror(nullptr);
    EXPECT_TRUE(logged("MBOX : Got index file"));
    EXPECT_TRUE(logged("Media Server 1 MBOX Write failed"));
    EXPECT_TRUE(logged("Failed to get thumb 1 4"));
    EXPECT_TRUE(QFileInfo(folder() + "/thumb1_4.jpg").isDir());
    EXPECT_EQ(file("thumb2_1.jpg").size(), 108);
    EXPECT_TRUE(file("index.csv").startsWith("0,0,none,none\n1,4,thumb1_4.jpg,BigSky\n"));
}

// An MBOX thumbnail must name its length and come whole within 0.6 s of its first bytes: one that
// does not is not installed (the previous picture stays), a late one is reported with the bytes
// that came; the next thumbnail still comes.
TEST_F(HttpLinks, AnMboxThumbnailWithoutItsLengthOrNotWholeInTimeIsNotInstalled) {
    struct Case {
        const char* mode;
        const char* report;   // the status line, "" for none
    };
    const Case cases[] = {{"slow", "MBOX Failed %1/thumb1_4.jpg : len 108 : got 54"}, {"unsized", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(QDir().mkpath(folder()));
        QFile old(folder() + "/thumb1_4.jpg");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        formatted_lines.clear();
        set_console_log_mirror(&keep_line);
        serve(media_mbox, "mbox", c.mode);
        refresh();
        set_console_log_mirror(nullptr);
        stop_fake();
        EXPECT_EQ(file("thumb1_4.jpg"), QByteArray("old"));
        EXPECT_EQ(file("thumb2_1.jpg").size(), 108);
        const std::string report = QString(c.report).arg(folder()).toStdString();
        bool reported = false;
        for (const std::string& l : formatted_lines) reported = reported || l.find("MBOX Failed") != std::string::npos;
        if (report.empty()) EXPECT_FALSE(reported);
        else EXPECT_TRUE(logged(("Media Server 1 " + report).c_str())) << testing::PrintToString(formatted_lines);
    }
}

int count_logged(const char* text) {
    int n = 0;
    for (const std::string& l : formatted_lines) n += l == text;
    return n;
}

// Each link has its own socket: opened before a request when none is open, and a Catalyst answer
// once whole (or an MBOX answer that says so) closes it; what came and when is logged.
TEST_F(HttpLinks, EachLinksSocketIsOpenedAndClosedAroundItsAnswers) {
    struct Case {
        uint32_t type;
        const char* kind;
        const char* mode;
        const char* got, * closing;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        {media_catalyst, "catalyst", "good", "Got Catalyst socket", "Closing Catalyst socket id 0",
         {"Cat got len 108", "Initial write ", "Received Cat thumb 5 2"}},
        {media_mbox, "mbox", "slow", "Got MBOX socket\n", "Closing MBOX socket id 0",
         {"MBOX : Got index file", "Pic %1/thumb1_4.jpg : len 108 : so_far "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        formatted_lines.clear();
        set_console_log_mirror(&keep_line);
        serve(c.type, c.kind, c.mode);
        refresh();
        set_console_log_mirror(nullptr);
        stop_fake();
        // A line ending in a blank stands for every line that begins with it.
        for (const char* line : c.lines) {
            const std::string text = QString(line).replace("%1", folder()).toStdString();
            bool found = false;
            for (const std::string& l : formatted_lines)
                found = found || l == text || (text.back() == ' ' && l.rfind(text, 0) == 0);
            EXPECT_TRUE(found) << text << testing::PrintToString(formatted_lines);
        }
        EXPECT_GE(count_logged(c.got), 2) << testing::PrintToString(formatted_lines);
        EXPECT_GE(count_logged(c.closing), 1);
        if (c.type == media_catalyst) {
            EXPECT_EQ(count_logged(c.got), count_logged(c.closing));
        }
    }
}

// The same for a probed Catalyst: the image that could not be stored is no thumbnail and no
// index row; the folder's other images still come.
TEST_F(HttpLinks, AProbedCatalystImageThatCannotBeStoredIsNotReceived) {
    settings_record_state.media_servers[0].words[1] = 1;   // version 1
    ASSERT_TRUE(QDir().mkpath(folder() + "/thumb1_2.jpg/inside"));
    formatted_lines.clear();
    set_console_log_mirror(&keep_line);
    serve(media_catalyst, "catalyst", "probe");
    refresh();
    set_console_log_mirror(nullptr);
    EXPECT_TRUE(logged("Failed to get Cat thumb 1 2"));
    EXPECT_FALSE(logged("Received Cat thumb 1 2"));
    EXPECT_TRUE(logged("Received Cat thumb 1 9"));
    EXPECT_EQ(file("thumb1_9.jpg").size(), 108);
    EXPECT_TRUE(file("index.csv").startsWith("0,0,none,none\n1,9,thumb1_9.jpg,Image 9\n")) << file("index.csv").toStdString();
}

TEST_F(HttpLinks, AnOversizeOrStalledListLeavesThePreviousIndex) {
    for (const char* mode : {"oversize", "stall"}) {
        QDir().mkpath(folder());
        QFile f(folder() + "/index.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1,1,thumb1_1.jpg,Old\n");
        f.close();
        serve(media_mbox, "mbox", mode);
        refresh();
        EXPECT_EQ(file("index.csv"), QByteArray("1,1,thumb1_1.jpg,Old\n")) << mode;
        EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_closed)) << mode;
        stop_fake();
    }
}

TEST(MediaListFormats, LinesOfBothListsAreReadOrRefused) {
    struct Case {
        bool mbox;
        const char* line;
        bool ok;
        int folder, file;
        const char* name;
    } cases[] = {
        {false, "<MovieInfo folder=\"12\" file=\"7\" name=\"Sea\"/>", true, 12, 7, "Sea"},
        {false, "<MovieInfo folder=12 name=\"No file\"/>", false, 0, 0, ""},
        {false, "<Other folder=1 file=1 name=\"x\"/>", false, 0, 0, ""},
        {false, "<MovieInfo folder=256 file=1/>", false, 0, 0, ""},
        {true, "type=0;folder=9;file=10;thumb=a/b.jpg;name= Blue  Sky ", true, 9, 10, "BlueSky"},
        {true, "type=0;folder=9;file=10;thumb=/etc/passwd;name=x", false, 0, 0, ""},
        {true, "type=0;folder=9;file=10;thumb=a/../../b.jpg;name=x", false, 0, 0, ""},
        // Dots inside a longer name climb nowhere.
        {true, "type=0;folder=9;file=10;thumb=\xd4../b..jpg;name=x", true, 9, 10, "x"},
        {true, "type=0;folder=9;thumb=a.jpg;name=x", false, 0, 0, ""},
        {true, "type=0;folder=300;file=1;thumb=a.jpg;name=x", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        MediaListEntry e;
        const bool ok = c.mbox ? read_mbox_list_line(c.line, &e) : read_catalyst_list_line(c.line, &e);
        ASSERT_EQ(ok, c.ok) << c.line;
        if (!ok) continue;
        EXPECT_EQ(e.folder, c.folder) << c.line;
        EXPECT_EQ(e.file, c.file) << c.line;
        EXPECT_EQ(e.name, c.name) << c.line;
    }
}

}  // namespace
