// The server's interface choice: the list of the machine's entries, the operator's pick from it
// and where the pick takes the network: DMX broadcasts, the status file and the CITP announcements.
#include "apps/stelmar-server/network_choice.h"
#include "media/src/network_interface_combo.h"
#include "core/files/small_status_files.h"
#include "core/input/setup_options.h"
#include "core/output/artnet.h"
#include "core/output/output_seams.h"
#include "core/platform/socket.h"
#include "media/src/msex_server.h"
// Qt headers last: core records have fields named slots.
#include "apps/stelmar-server/capture/capture_window.h"
#include "apps/stelmar-server/capture/controller.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

InterfaceAddress entry(const char* name, const char* address, const char* mask, bool up = true) {
    InterfaceAddress a;
    std::snprintf(a.name, sizeof a.name, "%s", name);
    a.address = inet_addr(address);
    a.mask = inet_addr(mask);
    a.up = up;
    return a;
}

std::vector<InterfaceAddress> machine;
std::vector<InterfaceAddress> fake_machine() { return machine; }

class NetworkChoice : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "network_choice_test";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QApplication::instance()) new QApplication(argc, argv);
        connect_server_network_identity();
        network_identity_hooks().list_interfaces = &fake_machine;
    }
    void TearDown() override {
        network_identity_hooks().list_interfaces = nullptr;
        take_server_interface(0, 0);
        citp_server_reset(MsexServerSettings{});
        delete ScreenCapture::Controller::instance();
    }
};

TEST_F(NetworkChoice, TheListShowsUsableEntriesAndSelectsTheActiveAddress) {
    const std::vector<InterfaceAddress> two = {entry("lo", "127.0.0.1", "255.0.0.0"), entry("eth0", "192.168.1.5", "255.255.255.0"),
                                               entry("eth1", "0.0.0.0", "0.0.0.0"), entry("wlan0", "10.0.0.7", "255.0.0.0"),
                                               entry("down0", "2.0.0.9", "255.0.0.0", false)};
    // eth0 carries a second address, and the active address twice: the last entry is taken.
    const std::vector<InterfaceAddress> repeated = {entry("eth0", "10.0.0.7", "255.0.0.0"), entry("eth0", "10.0.0.8", "255.0.0.0"),
                                                    entry("eth1", "10.0.0.7", "255.255.0.0")};
    struct Case {
        std::vector<InterfaceAddress> interfaces;
        const char* active;
        QStringList texts;
        bool not_found;
        int current;
    };
    const std::vector<Case> cases = {
        {two, "10.0.0.7", {"eth0 192.168.1.5", "wlan0 10.0.0.7"}, false, 1},
        {two, "192.168.1.5", {"eth0 192.168.1.5", "wlan0 10.0.0.7"}, false, 0},
        {two, "2.0.0.9", {"eth0 192.168.1.5", "wlan0 10.0.0.7"}, true, 0},
        {repeated, "10.0.0.7", {"eth0 10.0.0.7", "eth0 10.0.0.8", "eth1 10.0.0.7"}, false, 2},
        {{entry("lo", "127.0.0.1", "255.0.0.0")}, "127.0.0.1", {}, true, -1},
        {{}, "0.0.0.0", {}, true, -1},
    };
    QComboBox combo;
    combo.addItem("stale");
    for (size_t k = 0; k < cases.size(); ++k) {
        take_server_interface(inet_addr(cases[k].active), inet_addr("255.0.0.0"));
        machine = cases[k].interfaces;
        EXPECT_EQ(fill_network_interface_combo(&combo), cases[k].not_found) << k;
        QStringList texts;
        for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
        EXPECT_EQ(texts, cases[k].texts) << k;
        EXPECT_EQ(combo.currentIndex(), cases[k].current) << k;
    }
    // An entry's data: the address in the low, the mask in the high 32 bits.
    take_server_interface(0, 0);
    machine = two;
    fill_network_interface_combo(&combo);
    EXPECT_EQ(combo.itemData(1).toULongLong(), quint64(inet_addr("255.0.0.0")) << 32 | inet_addr("10.0.0.7"));
}

// The automatic choice writes the whole identity: the DMX protocols' address and mask and the
// status file's.
TEST_F(NetworkChoice, TheAutomaticChoiceTakesTheFirstChoiceEntry) {
    struct Case {
        std::vector<InterfaceAddress> interfaces;
        const char* address;
        const char* mask;
    };
    const std::vector<Case> cases = {
        {{}, "127.0.0.1", "255.0.0.0"},
        {{entry("lo", "127.0.0.1", "255.0.0.0"), entry("eth0", "0.0.0.0", "0.0.0.0")}, "127.0.0.1", "255.0.0.0"},
        {{entry("eth0", "192.168.1.5", "255.255.255.0"), entry("eth1", "10.0.0.7", "255.0.0.0")}, "10.0.0.7", "255.0.0.0"},
        {{entry("eth1", "10.0.0.7", "255.0.0.0"), entry("eth2", "2.0.0.9", "255.0.0.0")}, "2.0.0.9", "255.0.0.0"},
        {{entry("eth0", "192.168.1.4", "255.255.255.0"), entry("eth1", "192.168.2.9", "255.255.0.0")}, "192.168.2.9", "255.255.0.0"},
        {{entry("eth2", "2.0.0.9", "255.0.0.0", false), entry("eth0", "192.168.1.4", "255.255.255.0")}, "192.168.1.4", "255.255.255.0"},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        take_server_interface(0, 0);
        machine = cases[k].interfaces;
        choose_default_interface();
        EXPECT_EQ(server_interface_address(), inet_addr(cases[k].address)) << k;
        EXPECT_EQ(output_engine.ip_address, inet_addr(cases[k].address)) << k;
        EXPECT_EQ(output_engine.subnet_mask, inet_addr(cases[k].mask)) << k;
        EXPECT_EQ(small_status_state.media_server_address, ntohl(inet_addr(cases[k].address))) << k;
        EXPECT_EQ(small_status_state.media_server_mask, ntohl(inet_addr(cases[k].mask))) << k;
        EXPECT_EQ(setup_value(opt_ip_address), inet_addr(cases[k].address)) << k;
        EXPECT_EQ(setup_value(opt_subnet_mask), inet_addr(cases[k].mask)) << k;
    }
}

TEST_F(NetworkChoice, ApplyingAnEntryMovesTheWholeNetworkIdentity) {
    QComboBox combo;
    EXPECT_FALSE(apply_network_interface_combo(&combo));   // nothing listed: nothing changes
    take_server_interface(inet_addr("10.0.0.7"), inet_addr("255.0.0.0"));
    machine = {entry("wlan0", "10.0.0.7", "255.0.0.0"), entry("eth0", "192.168.1.5", "255.255.255.0")};
    fill_network_interface_combo(&combo);
    EXPECT_FALSE(apply_network_interface_combo(&combo));   // the active entry: no change
    EXPECT_EQ(artnet_state.broadcast_address, inet_addr("10.255.255.255"));
    combo.setCurrentIndex(1);
    EXPECT_TRUE(apply_network_interface_combo(&combo));
    EXPECT_EQ(server_interface_address(), inet_addr("192.168.1.5"));
    EXPECT_EQ(output_engine.ip_address, inet_addr("192.168.1.5"));
    EXPECT_EQ(output_engine.subnet_mask, inet_addr("255.255.255.0"));
    EXPECT_EQ(artnet_state.own_address, inet_addr("192.168.1.5"));
    EXPECT_EQ(artnet_state.broadcast_address, inet_addr("192.168.1.255"));
    // The status file's "en" record keeps the first octet in the high byte.
    EXPECT_EQ(small_status_state.media_server_address, 0xC0A80105u);
    EXPECT_EQ(small_status_state.media_server_mask, 0xFFFFFF00u);
    EXPECT_EQ(setup_value(opt_ip_address), inet_addr("192.168.1.5"));
    EXPECT_EQ(setup_value(opt_subnet_mask), inet_addr("255.255.255.0"));
}

// The announcement leaves from the chosen address, and from the new one once the choice changes.
TEST_F(NetworkChoice, TheAnnouncementLeavesFromTheChosenAddress) {
    int peer = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(peer, 0);
    ASSERT_TRUE(bind_socket(peer, inet_addr("127.0.0.1"), 0));
    const timeval patience{5, 0};   // a lost datagram fails the test instead of hanging it
    ASSERT_EQ(setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience), 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ASSERT_EQ(getsockname(peer, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    MsexServerSettings settings;
    settings.announce_address = inet_addr("127.0.0.1");
    settings.announce_port = ntohs(bound.sin_port);
    settings.host_name = "test";
    citp_server_reset(settings);
    for (const char* from : {"127.10.0.1", "127.10.0.2"}) {
        take_server_interface(inet_addr(from), inet_addr("255.0.0.0"));
        ASSERT_TRUE(citp_send_ploc(0)) << from;
        uint8_t buffer[512];
        sockaddr_in source{};
        socklen_t source_length = sizeof source;
        const ssize_t n = recvfrom(peer, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&source), &source_length);
        ASSERT_GT(n, 24) << from;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer) + 20, 4), "PLoc") << from;
        EXPECT_EQ(source.sin_addr.s_addr, inet_addr(from));
    }
    close_socket(peer);
}

// The window's list by the operator's input: picking the second entry makes it the server's interface; when the
// active address leaves the machine the first listed entry takes over at the next refresh.
TEST_F(NetworkChoice, TheCaptureWindowListChoosesAndFollowsTheMachine) {
    machine = {entry("eth0", "192.168.1.5", "255.255.255.0"), entry("eth1", "10.0.0.7", "255.0.0.0")};
    take_server_interface(inet_addr("192.168.1.5"), inet_addr("255.255.255.0"));
    ScreenCapture::Window window;
    window.show();
    auto* combo = window.findChild<QComboBox*>("networkCombo");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "eth0 192.168.1.5");
    // A click opens the list; the operator steps to the second entry and takes it.
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!list->window()->isVisible(), 5000);
    EXPECT_EQ(combo->currentText(), "eth1 10.0.0.7");
    EXPECT_EQ(server_interface_address(), inet_addr("10.0.0.7"));
    EXPECT_EQ(artnet_state.broadcast_address, inet_addr("10.255.255.255"));

    machine = {entry("eth0", "192.168.1.5", "255.255.255.0"), entry("eth2", "2.0.0.9", "255.0.0.0")};
    QTRY_COMPARE_WITH_TIMEOUT(server_interface_address(), inet_addr("192.168.1.5"), 10000);
    EXPECT_EQ(combo->count(), 2);
    // Nothing listed: the server keeps its address.
    machine.clear();
    QTRY_COMPARE_WITH_TIMEOUT(combo->count(), 0, 10000);
    EXPECT_EQ(server_interface_address(), inet_addr("192.168.1.5"));
}

}  // namespace
