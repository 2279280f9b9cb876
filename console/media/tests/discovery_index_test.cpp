// CITP discovery's peer table as announcements arrive, and the media item list read back from an
// index: the bank shown when the asked one is missing, items without thumbnails, the embedded
// server's "Add" entry.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/socket.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/settings_record.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"
#include "media/src/msex_codec.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/citp_discovery.h"
#include "console/media/media_index.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"
#include "console/media/msex_client.h"
#include "console/media/tests/fake_msex_server.h"

namespace {

int ploc_lines = 0;
void count_ploc(bool, const char* format, va_list) {
    if (std::string(format).rfind("CITP PLOC", 0) == 0) ++ploc_lines;
}

std::vector<uint8_t> ploc(uint16_t port, const char* type) {
    std::vector<uint8_t> b(256);
    msex::Writer w(b.data(), b.size());
    msex::begin_msex(w, 0, 0);
    w.put32(msex::four_cc("PLoc"));
    w.put16(port);
    w.put_bytes(type, std::strlen(type) + 1);
    w.put_bytes("Name", 5);
    w.put_bytes("Running", 8);
    msex::finish_message(w, b.data());
    b.resize(w.size());
    return b;
}

int peers_held() {
    int n = 0;
    for (int i = 0; i < citp_peer_slots; ++i) n += citp_peer(i).address != 0;
    return n;
}

TEST(CitpDiscovery, PeersAreKeptUpdatedAndAFullTableStartsAgain) {
    citp_reset();
    citp_receive_ploc();   // the reset's request to empty the table is met by the next read
    ploc_lines = 0;
    set_console_log_mirror(&count_ploc);
    const std::vector<uint8_t> server = ploc(4820, "MediaServer"), console = ploc(0, "lightingconsole");
    for (unsigned i = 1; i <= 100; ++i) citp_handle_datagram(server.data(), int(server.size()), make_ipv4(127, 20, 0, i));
    EXPECT_EQ(peers_held(), 100);
    EXPECT_EQ(ploc_lines, 100);
    // Known address: port and kind change, no new line.
    const std::vector<uint8_t> moved = ploc(4825, "Visualizer");
    citp_handle_datagram(moved.data(), int(moved.size()), make_ipv4(127, 20, 0, 1));
    EXPECT_EQ(ploc_lines, 100);
    EXPECT_EQ(citp_peer(0).port, 4825);
    EXPECT_EQ(citp_peer(0).kind, citp_visualiser);
    uint16_t ports[4];
    EXPECT_EQ(citp_media_server_ports(make_ipv4(127, 20, 0, 1), ports, 4), 0);
    // The 101st announcer empties the table; the next ones refill it.
    citp_handle_datagram(console.data(), int(console.size()), make_ipv4(127, 30, 0, 1));
    EXPECT_EQ(peers_held(), 0);
    citp_handle_datagram(console.data(), int(console.size()), make_ipv4(127, 30, 0, 1));
    EXPECT_EQ(citp_peer(0).kind, citp_console);
    // Not CITP, or cut short: nothing.
    std::vector<uint8_t> bad = server;
    bad[0] = 'X';
    citp_handle_datagram(bad.data(), int(bad.size()), make_ipv4(127, 40, 0, 1));
    citp_handle_datagram(server.data(), 25, make_ipv4(127, 40, 0, 2));
    EXPECT_EQ(peers_held(), 1);
    set_console_log_mirror(nullptr);
    citp_reset();
}

// The socket listens on every address: a console without an address of its own still hears the
// announcements sent to it.
TEST(CitpDiscovery, WithoutAnAddressOfItsOwnTheSocketStillHearsAnnouncements) {
    const uint32_t address = setup_value(opt_ip_address);
    set_setup_value(opt_ip_address, 0);
    citp_reset();
    citp_receive_ploc();
    int sender = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    const std::vector<uint8_t> server = ploc(4811, "MediaServer");
    const uint32_t loopback = make_ipv4(127, 0, 0, 1);
    ASSERT_EQ(send_datagram(sender, loopback, 4809, server.data(), server.size()), int(server.size()));
    for (int i = 0; i < 200 && peers_held() == 0; ++i) {
        citp_receive_ploc();
        QThread::msleep(10);
    }
    close_socket(sender);
    EXPECT_EQ(peers_held(), 1) << "the announcement waited for within 2 s";
    uint16_t ports[4] = {};
    EXPECT_EQ(citp_media_server_ports(loopback, ports, 4), 1);
    EXPECT_EQ(ports[0], 4811);
    citp_reset();
    set_setup_value(opt_ip_address, address);
}

int interface_failures = 0;
void count_interface_failures(bool, const char* format, va_list) {
    if (std::string(format) == "CITP could not set multicast i/f") ++interface_failures;
}

// An address the multicast interface cannot be set to is tried once; only a new address tries again.
TEST(CitpDiscovery, AnInterfaceAddressThatFailsIsTriedOncePerAddress) {
    const uint32_t address = setup_value(opt_ip_address);
    interface_failures = 0;
    set_console_log_mirror(&count_interface_failures);
    set_setup_value(opt_ip_address, make_ipv4(10, 255, 255, 1));   // not an address of this host
    citp_reset();
    for (int i = 0; i < 6; ++i) citp_receive_ploc();
    EXPECT_EQ(interface_failures, 1);
    set_setup_value(opt_ip_address, make_ipv4(10, 255, 255, 2));
    for (int i = 0; i < 6; ++i) citp_receive_ploc();
    EXPECT_EQ(interface_failures, 2);
    set_console_log_mirror(nullptr);
    set_setup_value(opt_ip_address, address);
    citp_reset();
}

// The reset at core start empties the peer table at the next read.
TEST(CitpDiscovery, TheResetEmptiesThePeerTable) {
    const std::vector<uint8_t> server = ploc(4820, "MediaServer");
    citp_handle_datagram(server.data(), int(server.size()), make_ipv4(127, 20, 0, 9));
    ASSERT_GT(peers_held(), 0);
    citp_reset();
    citp_receive_ploc();
    EXPECT_EQ(peers_held(), 0);
}

// The reset at core start also forgets what the MSEX link learned of each server's libraries.
TEST(CitpDiscovery, TheResetClearsTheMsexLibraryTables) {
    const std::vector<uint8_t> list = fake_library_list();
    msex_handle(3, list.data(), list.size());
    ASSERT_GT(msex_library_count(3), 0);
    citp_reset();
    EXPECT_EQ(msex_library_count(3), 0);
}

class MediaItems : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
    }
    void TearDown() override { set_data_folder(QString()); }
    void index(uint32_t type, const char* name, const QByteArray& text) {
        SettingsMediaServer& m = settings_record_state.media_servers[0];
        m.words[0] = type;
        m.address = type == media_stelmar ? 0 : make_ipv4(127, 0, 0, 1);
        std::snprintf(m.name, sizeof m.name, "%s", name);
        QString folder;
        ASSERT_EQ(media_server_thumb_folder(0, &folder), 1);
        QDir().mkpath(folder);
        QFile f(folder + "/index.csv");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    std::vector<std::string> items() const {
        std::vector<std::string> out;
        for (int i = 0; i < media_item_list.item_count; ++i) out.emplace_back(media_item_list.entries[256 + i].name);
        return out;
    }
    QTemporaryDir data;
};

TEST_F(MediaItems, AMissingBankShowsTheBankBelowIt) {
    index(media_citp_msex, "Deck", "3,0,t3_0.jpg,Three,0,0,0,0,\n3,1,t3_1.jpg,ThreeB,0,0,0,0,clip.txt\n9,0,t9.jpg,Nine,0,0,0,0,\n");
    ASSERT_EQ(load_media_index(0, 7), 1);
    EXPECT_EQ(items(), (std::vector<std::string>{"Three", "ThreeB"}));
    EXPECT_EQ(media_item_list.bank_count, 2);
    // A bank is named by the first line of it.
    EXPECT_STREQ(media_item_list.entries[0].name, "Three");
    EXPECT_STREQ(media_item_list.entries[1].name, "Nine");
    EXPECT_EQ(media_item_list.entries[0].high, 8);   // bank 3 runs up to the next bank
    EXPECT_NE(media_item_list.entries[256].value, 0);
    EXPECT_EQ(media_item_list.entries[257].value, 0);   // a text item has no picture
    // Broken lines are skipped; the rest is read.
    index(media_citp_msex, "Deck", "x,y\n3,400,t.jpg,Bad,0,0,0,0,\n3,2,,Empty\n3,5,t3_5.jpg,Five,0,0,0,0,\n");
    ASSERT_EQ(load_media_index(0, 3), 1);
    EXPECT_EQ(items(), std::vector<std::string>{"Five"});
}

TEST_F(MediaItems, TheEmbeddedServerOffersAddBelowAFullBank) {
    QByteArray text = "4,0,none,none,0,0,0,0,\n5,0,none,none,0,0,0,0,\n";
    index(media_stelmar, "", text);
    ASSERT_EQ(load_media_index(0, 4), 1);
    // Only bank rows: one "none" item, which gives the default list.
    EXPECT_EQ(media_item_list.item_count, 255);
    EXPECT_STREQ(media_item_list.entries[256].name, "Img 0");
    for (int i = 0; i < 255; ++i) text += QByteArray::number(5) + "," + QByteArray::number(i) + ",t.jpg,Img,0,0,0,0,\n";
    index(media_stelmar, "", "4,1,t.jpg,One,0,0,0,0,\n" + text.mid(23));
    ASSERT_EQ(load_media_index(0, 4), 1);
    EXPECT_EQ(items(), (std::vector<std::string>{"One", "Add"}));
    EXPECT_EQ(media_item_list.entries[257].low, 2);
    ASSERT_EQ(load_media_index(0, 5), 1);
    EXPECT_EQ(media_item_list.item_count, 255);
    EXPECT_STRNE(media_item_list.entries[256 + 254].name, "Add");
}

}  // namespace
