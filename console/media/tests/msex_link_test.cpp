// The console's MSEX link against a fake media server on 127.0.0.1 (the test runs in a network
// namespace of its own): the media list written as the server's index with its thumbnails, the
// item list read back, and connections closed on oversize, bad-cookie and stalled messages with the
// previous index left in place.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>

#include "core/files/settings_record.h"
#include "core/input/engine_tick_source.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "console/media/msex_client.h"
#include "console/media/tests/fake_msex_server.h"

namespace {

// Ticks that run faster than the engine's, so the link's 3 s bounds pass in under 1 s.
std::atomic<uint32_t> fast_ticks{1000};
uint32_t fast_tick() { return fast_ticks += 4; }

class MsexLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        set_engine_tick_source(&fast_tick, nullptr);
        media_thread_init();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        SettingsMediaServer& m = settings_record_state.media_servers[0];
        std::snprintf(m.name, sizeof m.name, "Deck");
        m.words[0] = media_citp_msex;
        m.address = make_ipv4(127, 0, 0, 1);
        m.flags = media_flag_enabled;
        refresh_media_server_snapshots();
    }
    void TearDown() override {
        msex_reset_all();
        set_engine_tick_source(nullptr, nullptr);
        set_data_folder(QString());
    }
    QString folder() const { return data.path() + "/thumbs/Deck"; }
    QString index_text() const {
        QFile f(folder() + "/index.csv");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    int refresh() {
        media_table::media_server_request_refresh(0);
        media_thread_pass();
        return int(media_server_table[0].link_status);
    }
    QTemporaryDir data;
};

TEST_F(MsexLink, AFetchWritesTheIndexAndTheThumbnailsOfEveryBank) {
    FakeMsexServer server(4811, FakeMsexServer::Behaviour::good);
    EXPECT_EQ(refresh(), link_connected);
    EXPECT_EQ(index_text(), "0,0,none,none,0,0,0,0,\n"
                            "10,0,thumb10_0.jpg,Image1,64,46,100,25,\"Sky, blue\"\n"
                            "10,1,thumb10_1.jpg,Image2,64,46,100,25,Sea\n");
    for (int element = 0; element < 2; ++element) {
        const QImage thumb(folder() + QString("/thumb10_%1.jpg").arg(element));
        ASSERT_FALSE(thumb.isNull()) << element;
        const QColor c = thumb.pixelColor(32, 23), want = QColor::fromRgb(fake_element_colour(element));
        EXPECT_NEAR(c.red(), want.red(), 8);
        EXPECT_NEAR(c.blue(), want.blue(), 8);
    }
    EXPECT_FALSE(QFile::exists(folder() + "/temp.csv"));
    EXPECT_EQ(media_server_table[0].bank_state.load(), -1);
    EXPECT_EQ(media_server_table[0].current_thumbnail.load(), 0u);

    // The item list of bank 10 names both items and points at their thumbnails; bank 7 falls back
    // to the bank below it (0, which has no items: the defaults).
    ASSERT_EQ(load_media_index(0, 10), 1);
    ASSERT_EQ(media_item_list.item_count, 2);
    EXPECT_STREQ(media_item_list.entries[256].name, "Image1");
    EXPECT_EQ(media_item_list.extras[0].width, 64);
    EXPECT_STREQ(media_item_list.extras[0].text, "Sky, blue");
    EXPECT_EQ(QString::fromUtf8(media_item_thumbnail_path(media_item_list.entries[257].value)),
              folder() + "/thumb10_1.jpg");
    EXPECT_EQ(media_item_list.bank_count, 2);
}

// A server sends a thumbnail late, once it has made it: by then another library's elements were
// asked for, and the thumbnail still goes under its own library's and element's names.
TEST_F(MsexLink, ALateThumbnailIsStoredUnderItsOwnLibrary) {
    QDir().mkpath(folder());
    const std::vector<uint8_t> libraries = fake_library_list(), clips = fake_element_info(1), none = fake_element_info(0);
    msex_handle(0, libraries.data(), libraries.size());
    msex_handle(0, clips.data(), clips.size());
    msex_handle(0, none.data(), none.size());
    const std::vector<uint8_t> late = fake_thumbnail(1, 1), stranger = fake_thumbnail(1, 7);
    msex_handle(0, stranger.data(), stranger.size());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList()) << "an element no list names is dropped";
    msex_handle(0, late.data(), late.size());
    const QImage thumb(folder() + "/thumb10_1.jpg");
    ASSERT_FALSE(thumb.isNull());
    EXPECT_NEAR(thumb.pixelColor(32, 23).blue(), QColor::fromRgb(fake_element_colour(1)).blue(), 8);
}

TEST_F(MsexLink, BrokenRepliesCloseTheConnectionAndKeepThePreviousIndex) {
    QDir().mkpath(folder());
    {
        QFile f(folder() + "/index.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("3,0,none,none,0,0,0,0,\n");
    }
    const FakeMsexServer::Behaviour cases[] = {FakeMsexServer::Behaviour::oversize, FakeMsexServer::Behaviour::bad_cookie,
                                               FakeMsexServer::Behaviour::stall};
    for (FakeMsexServer::Behaviour b : cases) {
        FakeMsexServer server(4811, b);
        media_server_table[0].connect_stamp = 0;
        EXPECT_EQ(refresh(), link_closed) << int(b);
        EXPECT_FALSE(msex_connected(0));
        EXPECT_EQ(server.requests.load(), 1) << int(b);
        EXPECT_EQ(index_text(), "3,0,none,none,0,0,0,0,\n");
        EXPECT_EQ(media_server_table[0].bank_state.load(), -1);
    }
}

TEST_F(MsexLink, ADisabledEntryOrOneSharingAnEarlierAddressIsLeftAlone) {
    FakeMsexServer server(4811, FakeMsexServer::Behaviour::good);
    settings_record_state.media_servers[1] = settings_record_state.media_servers[0];
    std::snprintf(settings_record_state.media_servers[1].name, 16, "Twin");
    settings_record_state.media_servers[0].flags = 0;
    refresh_media_server_snapshots();
    media_table::media_server_request_refresh(0);
    media_thread_pass();
    EXPECT_EQ(server.connections.load(), 0);   // disabled
    settings_record_state.media_servers[0].flags = media_flag_enabled;
    media_server_table[0].requests = 0;
    refresh_media_server_snapshots();
    media_table::media_server_request_refresh(1);
    media_thread_pass();
    EXPECT_EQ(server.connections.load(), 0);   // served by entry 0, which was asked nothing
    EXPECT_FALSE(QFile::exists(data.path() + "/thumbs/Twin/index.csv"));
}

// Where the link looks for a server it heard no announcement from: a server of another make only
// with version setting 0 or 3 tries the usual MSEX ports and then 4820; with 1 or 2 it stops; the
// console's own media server kind goes straight to 4820.
TEST_F(MsexLink, UnannouncedServersAreTriedOnThePortsTheirVersionAllows) {
    struct Case {
        uint16_t type, version, listening;
        int connects;
    };
    const Case cases[] = {
        {media_citp_msex, 0, 4820, 1}, {media_citp_msex, 1, 4820, 0}, {media_citp_msex, 2, 4820, 0},
        {media_citp_msex, 3, 4814, 1}, {media_citp_msex, 2, 4811, 0}, {media_stelmar, 1, 4811, 0},
        {media_stelmar, 1, 4820, 1},
    };
    for (const Case& c : cases) {
        FakeMsexServer server(c.listening, FakeMsexServer::Behaviour::good);
        SettingsMediaServer& m = settings_record_state.media_servers[0];
        m.words[0] = c.type;
        m.words[1] = c.version;
        refresh_media_server_snapshots();
        msex_close(0);
        media_server_table[0].connect_stamp = 0;
        EXPECT_EQ(msex_connect(0), c.connects) << "type " << c.type << " version " << c.version << " port " << c.listening;
        msex_close(0);
    }
}

}  // namespace
