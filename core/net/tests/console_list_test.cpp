#include "core/net/console_list.h"

#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/comms_message.h"
#include "core/net/peer_trust.h"
#include "core/net/sync_roles.h"
#include "core/output/artnet.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"

#include <sys/socket.h>

#include <QDir>
#include <QTemporaryDir>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t fake_tick = 0;

struct ConsoleListTest : ::testing::Test {
    void SetUp() override {
        reset_setup_values();
        reset_peer_trust();
        reset_console_list();
        fake_tick = 10000;
        set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
    }
    void TearDown() override {
        reset_console_list();
        reset_peer_trust();
        reset_setup_values();
        set_engine_tick_source(nullptr, nullptr);
    }

    // A hello as console `ip` builds it, in session `session`.
    void hear(uint32_t ip, uint32_t session = 0, const char* name = "desk") {
        uint8_t r[console_hello_size] = {};
        std::memcpy(r, &ip, 4);
        put_u16(r + 10, hello_extended | hello_type_code | hello_console);
        std::strncpy(reinterpret_cast<char*>(r + 12), name, 15);
        put_u32(r + 208, session);
        put_u32(r + 240, console_type_code);
        store_console_hello(ip, r, sizeof r);
    }
    int used() {
        int n = 0;
        for (const ConsoleListEntry& e : console_list) n += e.heard_tick != 0;
        return n;
    }
};

uint32_t ip(unsigned d) { return make_ipv4(127, 10, 0, d); }

TEST_F(ConsoleListTest, TheEleventhConsoleReplacesTheOneHeardLongestAgo) {
    for (unsigned i = 1; i <= 10; ++i) {
        hear(ip(i));
        ++fake_tick;
    }
    hear(ip(1));   // heard again: refreshed in place, not a second entry
    ++fake_tick;
    EXPECT_EQ(used(), 10);
    hear(ip(11));
    EXPECT_EQ(used(), 10);
    char text[64];
    EXPECT_EQ(console_name_text(ip(2), text, sizeof text), 0);
    EXPECT_EQ(console_name_text(ip(1), text, sizeof text), 1);
    EXPECT_STREQ(text, "desk 127.10.0.1");
    EXPECT_EQ(console_name_text(ip(11), text, sizeof text), 1);
}

// What the show grab noted of a console stays through its next hellos; a new console starts
// without a note.
TEST_F(ConsoleListTest, AConsolesGrabNoteOutlivesItsHellos) {
    hear(ip(1));
    ASSERT_EQ(console_list[0].ip, ip(1));
    console_list[0].grab_stamp = 1234;
    for (int i = 0; i < 3; ++i) {
        ++fake_tick;
        hear(ip(1));
        EXPECT_EQ(console_list[0].grab_stamp, 1234u) << "hello " << i;
    }
    hear(ip(2));
    EXPECT_EQ(console_list[1].grab_stamp, 0u);
}

TEST_F(ConsoleListTest, AnEntryHeard59sAgoSurvivesOne61sAgoIsFreed) {
    set_setup_value(126, 1);   // "Enable remote access"
    const uint32_t first = fake_tick;
    hear(ip(1));
    fake_tick = first + uint32_t(2 * 33.3333);
    hear(ip(2));
    fake_tick = first + uint32_t(61 * 33.3333);
    check_consoles_tick();   // the first pass checks at once
    char text[64];
    EXPECT_EQ(console_name_text(ip(1), text, sizeof text), 0);
    EXPECT_EQ(console_name_text(ip(2), text, sizeof text), 1);
    // The next check comes 20 s later, not before.
    fake_tick = first + uint32_t(62 * 33.3333) + 2 * 34;
    check_consoles_tick();
    EXPECT_EQ(console_name_text(ip(2), text, sizeof text), 1);
    fake_tick = first + uint32_t(82 * 33.3333);
    check_consoles_tick();
    EXPECT_EQ(console_name_text(ip(2), text, sizeof text), 0);
}

TEST_F(ConsoleListTest, NoAgingWhileRemoteAccessIsOff) {
    hear(ip(1));
    fake_tick += uint32_t(120 * 33.3333);
    check_consoles_tick();
    EXPECT_EQ(used(), 1);
}

// A console on another subnet writes its control-net address into its hello: the list keeps that
// address, but only when the packet came from a sender the operator trusts; the session's master
// is looked for by the trust of where its hellos come from.
TEST_F(ConsoleListTest, AHelloSpeakingForAnotherAddressIsKeptOnlyFromATrustedSender) {
    set_setup_value(opt_net_session_id, 7);
    set_setup_text_value(177, "127.20.0.2");   // "Remote allow list": the sender's own address
    take_setup_allow_list();
    struct Case {
        uint32_t source, written;
        bool kept;
    };
    const Case cases[] = {
        {make_ipv4(127, 20, 0, 2), ip(2), true},    // trusted, its control-net address
        {ip(6), ip(5), false},                      // a stranger speaking for another console
        {ip(7), ip(7), true},                       // anyone may be listed under its own address
        {make_ipv4(127, 20, 0, 2), 0, false},       // no address at all
    };
    for (const Case& c : cases) {
        reset_console_list();
        uint8_t r[console_hello_size] = {};
        std::memcpy(r, &c.written, 4);
        put_u16(r + 10, hello_extended | hello_type_code | hello_console);
        put_u32(r + 200, 2);   // session mode
        put_u32(r + 204, 1);   // MASTER
        put_u32(r + 208, 7);
        store_console_hello(c.source, r, sizeof r);
        char text[64];
        EXPECT_EQ(console_name_text(c.written, text, sizeof text), c.kept ? 1 : 0) << std::hex << c.source;
        EXPECT_EQ(console_name_text(c.source, text, sizeof text), c.kept && c.source == c.written ? 1 : 0);
        // Only the trusted sender may lead the session.
        EXPECT_EQ(find_master_console(100), c.kept && peer_is_trusted(c.source) ? c.written : 0u) << std::hex << c.source;
    }
}

// Once a trusted sender keeps an entry, a stranger writing the same address does not replace it.
TEST_F(ConsoleListTest, AStrangerDoesNotTakeOverAnEntryATrustedSenderKeeps) {
    set_setup_text_value(177, "127.20.0.2");
    take_setup_allow_list();
    uint8_t r[console_hello_size] = {};
    const uint32_t written = ip(2);
    std::memcpy(r, &written, 4);
    std::strncpy(reinterpret_cast<char*>(r + 12), "backup", 15);
    store_console_hello(make_ipv4(127, 20, 0, 2), r, sizeof r);
    std::strncpy(reinterpret_cast<char*>(r + 12), "stranger", 15);
    ++fake_tick;
    store_console_hello(ip(2), r, sizeof r);
    char text[64];
    ASSERT_EQ(console_name_text(ip(2), text, sizeof text), 1);
    EXPECT_STREQ(text, "backup 127.10.0.2");
}

// A hello carrying this console's session id makes nobody trusted (anyone may send one): only the
// consoles the operator allows are, in the session or out of it.
TEST_F(ConsoleListTest, ASessionHelloAloneTrustsNobody) {
    set_setup_value(opt_net_session_id, 7);
    set_setup_text_value(177, "127.10.0.2");   // "Remote allow list"
    take_setup_allow_list();
    hear(ip(1), 7);
    hear(ip(2), 7);
    EXPECT_FALSE(peer_is_trusted(ip(1)));
    EXPECT_TRUE(peer_is_trusted(ip(2)));
    fake_tick += 1000;
    hear(ip(1), 7);
    EXPECT_FALSE(peer_is_trusted(ip(1)));
    // The session's master is looked for among the trusted ones alone.
    EXPECT_EQ(console_in_session(ip(1)), 1);
}

// A console of this session that the operator has not allowed is said in the log of a console
// with its logging as it comes (extended logging off): it is why the session never syncs.
TEST_F(ConsoleListTest, AnUntrustedConsoleOfTheSessionIsLoggedWithoutExtendedLogging) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    set_data_folder(folder.path());
    QDir(folder.path()).mkpath("log");
    ASSERT_TRUE(open_console_log(std::time_t(0), nullptr));
    set_log_options(true, false);
    set_setup_value(opt_net_session_id, 7);
    hear(ip(1), 7);
    flush_console_log();
    std::ifstream file(folder.path().toStdString() + "/" + log_file_name());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    close_console_log();
    set_data_folder(QString());
    EXPECT_NE(text.find("Console 127.10.0.1 of this session is not in the Remote allow list: not trusted"),
              std::string::npos)
        << text;
}

TEST_F(ConsoleListTest, TheHelloCarriesThisConsole) {
    set_setup_value(opt_ip_address, ip(1));
    set_setup_value(opt_net_session_id, 7);
    set_setup_value(126, 1);
    uint8_t r[console_hello_size];
    build_console_hello(ip(2), r);
    uint32_t own;
    std::memcpy(&own, r, 4);
    EXPECT_EQ(own, ip(1));
    EXPECT_EQ(get_u16(r + 10), hello_extended | hello_type_code | hello_console | hello_remote_access |
                                   hello_no_remote_control);
    EXPECT_EQ(get_u32(r + 208), 7u);
    EXPECT_EQ(get_u32(r + 240), 29u);
    EXPECT_EQ(get_u32(r + 196), fake_tick);
}

// The master flag tells the other consoles who sends show changes: a sync master, or a console
// whose show data sync type is Master Control.
TEST_F(ConsoleListTest, TheHelloFlagsASyncMasterAndAMasterControlConsole) {
    const struct {
        bool sync_master;
        uint32_t sync_type;
        bool flagged;
    } cases[] = {{false, 0, false}, {true, 4, true}, {false, 6, true}, {false, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sync_type);
        set_setup_value(opt_show_data_sync_type, c.sync_type);
        set_sync_roles(c.sync_master, false, false);
        uint8_t r[console_hello_size];
        build_console_hello(0, r);
        EXPECT_EQ((get_u16(r + 10) & hello_master) != 0, c.flagged);
    }
    set_sync_roles(false, false, false);
}

TEST_F(ConsoleListTest, ListTextAndQueries) {
    hear(ip(1), 0, "front");
    fake_tick += 100;
    char text[200];
    ASSERT_EQ(console_list_text(0, text, sizeof text), 1);
    EXPECT_STREQ(text, "Corvane front 127.10.0.1  [01c0] 3s ");
    EXPECT_EQ(console_list_text(1, text, sizeof text), 0);
    EXPECT_EQ(console_list_text(10, text, sizeof text), 0);
    EXPECT_EQ(count_remote_consoles(), 1);
    uint32_t first = 0;
    EXPECT_EQ(count_consoles_with_flags(hello_console, &first), 1);
    EXPECT_EQ(first, ip(1));
    EXPECT_EQ(first_active_console_ip(), ip(1));
    EXPECT_EQ(console_in_session(ip(1)), 1);
}

}  // namespace

namespace {

// A message made here goes out as the Art-Net message packet only while a console of this
// session is listed.
TEST_F(ConsoleListTest, MessagesGoToTheSessionOnlyWhenItHasConsoles) {
    REQUIRE_PRIVATE_NETWORK();
    Listener peer("127.0.0.2", artnet_port);
    ASSERT_GT(peer.socket, 0);
    artnet_state.socket = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_TRUE(bind_socket(artnet_state.socket, make_ipv4(127, 0, 0, 1), 0));
    artnet_state.broadcast_address = make_ipv4(127, 0, 0, 2);
    set_setup_value(opt_net_session_id, 7);
    EXPECT_EQ(send_message_to_session_consoles(5, 0, "Break"), 0);
    hear(ip(1), 8);
    EXPECT_EQ(send_message_to_session_consoles(5, 0, "Break"), 0);
    hear(ip(2), 7);
    EXPECT_EQ(send_message_to_session_consoles(5, 0, "Break"), 1);
    auto packet = peer.take(500);
    ASSERT_TRUE(packet);
    ArtnetCommandView c;
    ASSERT_TRUE(parse_artnet_command(packet->data(), packet->size(), c));
    EXPECT_EQ(std::string(c.text, c.text_length).c_str(), std::string("Break"));
    EXPECT_EQ(c.command, 5);
    close_socket(artnet_state.socket);
}

}  // namespace
