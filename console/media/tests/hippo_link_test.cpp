// The Hippotizer links. Version 3 against a fake server written from its text requests (Python,
// on 127.0.0.1:7600 inside the test's own network namespace): the media map becomes the index and
// each entry's thumbnail is fetched, an oversize or stalled map drops the link and leaves the
// previous index, and a layer's preview fills the whole-output image. Version 2: the media map on
// a folder standing for the server's share becomes the index in the steps of its groups, and the
// framed link on 127.0.0.1:2000 (Python) logs in and brings a preview; an oversize frame drops it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/files/settings_record.h"
#include "core/input/command_line_messages.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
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
        std::snprintf(settings_record_state.hippo_user, sizeof settings_record_state.hippo_user, "hippo");
        settings_record_state.hippo_password[0] = 0;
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
    void start_fake(const char* mode, const char* script = "hippo_fake.py") {
        const QString ready = data.path() + "/ready";
        QFile::remove(ready);
        fake.start(CORVANE_PYTHON, {QString(CORVANE_SOURCE_DIR) + "/console/media/tests/" + script, mode, ready, data.path() + "/requests"});
        for (int i = 0; i < 200 && !QFile::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(QFile::exists(ready)) << fake.readAllStandardError().toStdString();
    }
    QByteArray file(const char* name) const {
        QFile f(data.path() + "/thumbs/Hippo/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void refresh() {
        media_table::media_server_request_refresh(0);
        media_thread_pass();
    }
    void set_version(uint32_t version) {
        settings_record_state.media_servers[0].words[1] = version;
        refresh_media_server_snapshots();
    }
    QImage whole_output() {
        std::lock_guard<std::mutex> lock(media_table_mutex);
        return media_server_table[0].whole_output_image.copy();
    }
    // Asks for the preview on each pass until one has come (at most a generous while).
    bool preview_arrives(uint32_t layer) {
        media_server_table[0].requests &= ~media_flag_new_image;
        for (int i = 0; i < 500; ++i) {
            hippo_live_preview(0, layer);
            if (media_server_table[0].requests & media_flag_new_image) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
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

// The all-banks pass fetches the thumbnails of banks 0 to 254; bank 255 only when asked for alone.
TEST_F(HippoLink, TheAllBanksPassLeavesBank255Out) {
    start_fake("topbank");
    refresh();
    EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_connected));
    EXPECT_FALSE(file("thumb0_1.jpg").isEmpty());
    EXPECT_TRUE(file("thumb255_1.jpg").isEmpty());
}

TEST_F(HippoLink, TheIndexKeepsTheBanksInTheOrderOfTheMap) {
    start_fake("reordered");
    refresh();
    const QByteArray index = file("index.csv");
    EXPECT_TRUE(index.startsWith("0,0,none,none\n1,0,none,none\n2,1,thumb2_1.jpg,Image2\n0,1,thumb0_1.jpg,Image2\n"
                                 "0,2,thumb0_2.jpg,Image3\n3,0,none,none\n"))
        << index.toStdString();
}

TEST_F(HippoLink, AThumbnailWhoseFirstAnswerIsShorterThanItsHeadDropsTheLink) {
    start_fake("short");
    refresh();
    EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_closed));
    EXPECT_EQ(file("thumb0_1.jpg"), QByteArray());
}

TEST_F(HippoLink, AnOversizeOrStalledMapDropsTheLinkAndKeepsTheIndex) {
    // "unwritable": a good map whose copy cannot be written (a folder stands in its place).
    for (const char* mode : {"oversize", "stall", "unwritable"}) {
        QDir().mkpath(data.path() + "/thumbs/Hippo");
        const bool unwritable = std::strcmp(mode, "unwritable") == 0;
        if (unwritable) {
            ASSERT_TRUE(QDir().mkpath(data.path() + "/thumbs/Hippo/DMXMediaMap.xml/keep"));
        }
        QFile f(data.path() + "/thumbs/Hippo/index.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0,1,thumb0_1.jpg,Image2\n");
        f.close();
        start_fake(unwritable ? "good" : mode);
        refresh();
        EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_closed)) << mode;
        EXPECT_EQ(file("index.csv"), QByteArray("0,1,thumb0_1.jpg,Image2\n")) << mode;
        EXPECT_EQ(file("thumb0_1.jpg"), QByteArray()) << mode;
        fake.kill();
        fake.waitForFinished();
    }
}

TEST_F(HippoLink, AVersionThreePreviewAsksForTheLayersSourceAndFillsTheWholeOutput) {
    start_fake("good");
    struct Case {
        uint32_t layer;
        const char* source;
    };
    for (const Case& c : {Case{0, "LAYER1"}, Case{7, "LAYER8"}, Case{8, "MASTER"}, Case{0xffff, "MASTER"}}) {
        ASSERT_TRUE(preview_arrives(c.layer)) << c.layer;
        const QImage image = whole_output();
        ASSERT_EQ(image.size(), QSize(120, 90));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.constBits()), 12), QByteArray(c.source).repeated(2).left(12))
            << c.layer;
        EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_connected));
    }
}

TEST_F(HippoLink, AVersionThreePreviewMakesItsImageBeforeConnecting) {
    EXPECT_EQ(hippo_live_preview(0, 0), 0);   // nothing listens
    EXPECT_EQ(whole_output().size(), QSize(120, 90));
}

TEST_F(HippoLink, AVersionTwoMapOnTheShareBecomesTheIndexInTheStepsOfItsGroups) {
    set_version(2);
    QTemporaryDir share;
    ASSERT_TRUE(share.isValid());
    const QString c = share.path() + "/C", d = share.path() + "/D";
    for (const QString& path : {c + "/hippotizerv2/mediamaps", c + "/thumbs", d + "/x"}) QDir().mkpath(path);
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(c + "/hippotizerv2/mediamaps/mediamap.xml",
          "<?xml version=\"1.0\"?>\r\n<MediaMap numgroup=\"100\" nummedia=\"10\">\r\n<group id=\"1\">\r\n"
          "<media id=\"0\" thumb=\"C:\\thumbs\\a.jpg\"/>\r\n<media id=\"1\"\r\n thumb=\"C:\\thumbs\\b.png\"/>\r\n"
          "<media id=\"12\" thumb=\"C:\\thumbs\\a.jpg\"/>\r\n"   // at the item limit
          "</group>\r\n<group id=\"3\"><media id=\"3-0\" thumb=\"D:\\x\\c.jpg\"/>"
          "<media id=\"3-2\" thumb=\"C:\\..\\..\\outside.jpg\"/></group>\r\n</MediaMap>\r\n");
    write(c + "/thumbs/a.jpg", "A");
    write(c + "/thumbs/b.png", "B");
    write(d + "/x/c.jpg", "C");
    write(share.path() + "/outside.jpg", "X");
    std::snprintf(settings_record_state.media_servers[0].texts[0], 160, "%s", c.toUtf8().constData());
    refresh_media_server_snapshots();

    refresh();   // all banks: the first item of each group only
    EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_index_read));
    const QByteArray index = file("index.csv");
    EXPECT_TRUE(index.startsWith("0,0,thumb0_0.jpg,\n0,1,thumb0_1.png,\n2,0,none,none\n4,0,thumb4_0.jpg,\n4,2,thumb4_2.jpg,\n"
                                 "7,0,none,none\n"))
        << index.toStdString();
    EXPECT_TRUE(index.endsWith("254,0,none,none\n")) << index.toStdString();
    EXPECT_EQ(file("thumb0_0.jpg"), QByteArray("A"));
    EXPECT_EQ(file("thumb4_0.jpg"), QByteArray("C"));   // D: is the share beside C
    EXPECT_TRUE(file("thumb0_1.png").isEmpty());
    EXPECT_TRUE(file("thumb4_2.jpg").isEmpty());         // outside the share: not copied

    media_table::media_server_request_refresh(0);
    media_server_table[0].bank_state = 1;   // a value of the first group's step
    media_thread_pass();
    EXPECT_EQ(file("thumb0_1.png"), QByteArray("B"));

    // A map that cannot be opened is not asked for again for a while.
    QFile::remove(c + "/hippotizerv2/mediamaps/mediamap.xml");
    EXPECT_EQ(hippo_fetch_media(0), 0);
    write(c + "/hippotizerv2/mediamaps/mediamap.xml", "<MediaMap numgroup=\"3\"></MediaMap>");
    EXPECT_EQ(hippo_fetch_media(0), 0);
}

// A group id of the map's step count or more is ignored: its media stay in the group before it.
TEST_F(HippoLink, AVersionTwoGroupIdNotBelowTheStepCountIsIgnored) {
    set_version(2);
    QTemporaryDir share;
    ASSERT_TRUE(share.isValid());
    const QString c = share.path() + "/C";
    for (const QString& path : {c + "/hippotizerv2/mediamaps", c + "/thumbs"}) QDir().mkpath(path);
    QFile map(c + "/hippotizerv2/mediamaps/mediamap.xml");
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write("<MediaMap numgroup=\"3\" nummedia=\"10\"><group id=\"1\"><media id=\"0\" thumb=\"C:\\thumbs\\a.jpg\"/>"
              "</group><group id=\"3\"><media id=\"1\" thumb=\"C:\\thumbs\\a.jpg\"/></group></MediaMap>");
    map.close();
    std::snprintf(settings_record_state.media_servers[0].texts[0], 160, "%s", c.toUtf8().constData());
    refresh_media_server_snapshots();
    refresh();
    const QByteArray index = file("index.csv");
    EXPECT_TRUE(index.startsWith("0,0,thumb0_0.jpg,\n0,1,thumb0_1.jpg,\n")) << index.toStdString();
    EXPECT_FALSE(index.contains("254,1,")) << index.toStdString();
}

std::vector<std::string> posted_messages;
void keep_message(const CommandLineMessage& m) { posted_messages.push_back(m.text); }

// The thumbnail being copied is shown by the start of its group's step and the start of its item's.
TEST_F(HippoLink, AVersionTwoThumbnailIsShownByTheStepStartsOfItsGroupAndItem) {
    set_version(2);
    QTemporaryDir share;
    ASSERT_TRUE(share.isValid());
    const QString c = share.path() + "/C";
    QDir().mkpath(c + "/hippotizerv2/mediamaps");
    QFile map(c + "/hippotizerv2/mediamaps/mediamap.xml");
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write("<MediaMap numgroup=\"100\" nummedia=\"10\"><group id=\"2\"><media id=\"3\" thumb=\"C:\\t.jpg\"/></group></MediaMap>");
    map.close();
    QFile thumb(c + "/t.jpg");
    ASSERT_TRUE(thumb.open(QIODevice::WriteOnly));
    thumb.write("T");
    thumb.close();
    std::snprintf(settings_record_state.media_servers[0].texts[0], 141, "%s", c.toUtf8().constData());
    refresh_media_server_snapshots();
    posted_messages.clear();
    set_command_line_sink(&keep_message);
    media_table::media_server_request_refresh(0);
    media_server_table[0].bank_state = 2;   // the second group's step starts at 2
    media_thread_pass();
    set_command_line_sink(nullptr);
    EXPECT_EQ(file("thumb2_3.jpg"), QByteArray("T"));
    EXPECT_NE(std::find(posted_messages.begin(), posted_messages.end(), "Server 1 get thumb 2-7..."), posted_messages.end());
}

// The login sends the console's one user name and password of all Hippotizer servers, each
// between double quotes (a server entry's own texts play no part); a value holding a quote is not
// sent, nor one too long for a request.
TEST_F(HippoLink, AVersionTwoLoginSendsTheConsolesUserNameAndPasswordWhenTheyArePlain) {
    const std::string long_password(151, 'p');
    struct Case {
        const char* user;
        std::string password;
        std::string login;
    };
    const Case cases[] = {
        {"operator", "pa55 word", "login=\"operator\" password=\"pa55 word\""},
        {"a\" b=\"c", "pa55", "login=\"\" password=\"pa55\""},
        {"hippo", "x\" y", "login=\"hippo\" password=\"\""},
        {"fifteen_chars_x", long_password, "login=\"fifteen_chars_x\" password=\"\""},
        {"fifteen_chars_x", long_password.substr(1), "login=\"fifteen_chars_x\" password=\"" + long_password.substr(1) + "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login);
        std::snprintf(settings_record_state.media_servers[0].short_texts[0], 16, "entry");
        std::snprintf(settings_record_state.hippo_user, sizeof settings_record_state.hippo_user, "%s", c.user);
        std::snprintf(settings_record_state.hippo_password, sizeof settings_record_state.hippo_password, "%s", c.password.c_str());
        set_version(2);
        QFile::remove(data.path() + "/requests");
        start_fake("good", "hippo2_fake.py");
        ASSERT_TRUE(preview_arrives(0));
        hippo_drop(0);
        fake.waitForFinished(5000);
        QFile requests(data.path() + "/requests");
        ASSERT_TRUE(requests.open(QIODevice::ReadOnly));
        const QByteArray said = requests.readAll();
        EXPECT_TRUE(said.startsWith(QByteArray("1072005 1 0 0 tcpip/connect?") + c.login.c_str() + "\n")) << said.toStdString();
    }
}

TEST_F(HippoLink, AVersionTwoLinkLogsInAndItsPreviewFrameFillsTheWholeOutput) {
    set_version(2);
    start_fake("good", "hippo2_fake.py");
    ASSERT_TRUE(preview_arrives(3));
    const QImage image = whole_output();
    ASSERT_EQ(image.size(), QSize(100, 100));
    EXPECT_EQ(uint8_t(image.constBits()[0]), 0x40);
    EXPECT_EQ(uint8_t(image.constBits()[35199]), 0x40);
    EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_connected));
    QFile requests(data.path() + "/requests");
    ASSERT_TRUE(requests.open(QIODevice::ReadOnly));
    const QByteArray said = requests.readAll();
    EXPECT_TRUE(said.startsWith("1072005 1 0 0 tcpip/connect?login=\"hippo\" password=\"\"\n")) << said.toStdString();
    EXPECT_TRUE(said.contains("1072005 1 0 0 tree(0)/getframe?node=\"5:3\" cx=\"88\" cy=\"64\"\n")) << said.toStdString();
}

// The console's preview node list: when it begins with a comma, field 1 names the whole output's
// node and field layer + 2 a layer's; an empty, missing or quote-holding field keeps the default.
TEST_F(HippoLink, APreviewNodeListThatBeginsWithACommaNamesTheNodesAskedFor) {
    set_version(2);
    start_fake("good", "hippo2_fake.py");
    struct Case {
        const char* list;
        uint32_t layer;
        const char* node;
    };
    const Case cases[] = {
        {",Out,First,Second,,Bad\"Node", 0xffff, "Out"},
        {",Out,First,Second,,Bad\"Node", 0, "First"},
        {",Out,First,Second,,Bad\"Node", 1, "Second"},
        {",Out,First,Second,,Bad\"Node", 2, "5:2"},
        {",Out,First,Second,,Bad\"Node", 3, "5:3"},
        {",Out,First,Second,,Bad\"Node", 6, "5:6"},
        {"Out,First,Second", 0, "5:0"},
        {"", 9, "5:0"},
    };
    // Each case's last ask is made with its own list; a case may ask more than once.
    std::vector<std::string> wanted;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << " layer " << c.layer);
        set_setup_text_value(opt_reserved, c.list);
        refresh_media_server_snapshots();
        ASSERT_TRUE(preview_arrives(c.layer));
        if (wanted.empty() || wanted.back() != c.node) wanted.push_back(c.node);
    }
    set_setup_text_value(opt_reserved, "");
    std::vector<std::string> asked;
    for (int i = 0; i < 100 && asked.size() < wanted.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QFile requests(data.path() + "/requests");
        ASSERT_TRUE(requests.open(QIODevice::ReadOnly));
        asked.clear();
        for (const QByteArray& line : requests.readAll().split('\n')) {
            const int from = line.indexOf("getframe?node=\""), to = line.indexOf("\" cx=\"88\" cy=\"64\"");
            if (from < 0 || to < 0) continue;
            const std::string node = line.mid(from + 15, to - from - 15).toStdString();
            if (asked.empty() || asked.back() != node) asked.push_back(node);
        }
    }
    EXPECT_EQ(asked, wanted);
}

TEST_F(HippoLink, AVersionTwoFrameAboveTheLargestDropsTheLink) {
    set_version(2);
    start_fake("oversize", "hippo2_fake.py");
    for (int i = 0; i < 500 && current_command_line_message().text != "Invalid hippo size"; ++i) {
        hippo_live_preview(0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(current_command_line_message().text, "Invalid hippo size");
    EXPECT_TRUE(current_command_line_message().error);
    EXPECT_EQ(media_server_table[0].link_status.load(), uint32_t(link_closed));
}

}  // namespace
