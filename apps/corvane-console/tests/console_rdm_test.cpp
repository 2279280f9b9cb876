// The started console's NET MANAGER against OLA as an Art-Net node on a second host, with OLA's
// dummy RDM responders behind the node's port: REFRESH finds the node, GET TOD (SHIFT and the RDM
// view's button 205) fills the table of devices from the node's ArtTodData, the automatic
// information sweep that follows reads every device's labels and DEVICE_INFO over ArtRdm, and
// DISCOVERY (205) asks the node to run its own.
#include "core/input/key_codes.h"
#include "core/output/rdm_devices.h"
#include "core/output/rdm_discovery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "console/setup/setup_window.h"
#include "core/output/tests/ola_peer_network.h"

namespace {

using namespace std::chrono_literals;

constexpr int window_help = 19;   // its click takes the splash away

// In the child: one line per device of the table.
void print_rdm_devices(const char* tag) {
    std::lock_guard<std::recursive_mutex> hold(rdm_data_lock());
    for (const RdmDevice& d : rdm_device_table)
        std::printf("%s device %04X-%08X flags %x node %08x footprint %u label [%s] model [%s]\n", tag,
                    unsigned(d.manufacturer_id), unsigned(d.device_id), unsigned(d.flags), unsigned(d.node_address),
                    unsigned(d.footprint), d.manufacturer_label, d.model_description);
    std::fflush(stdout);
}

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

TEST(ConsoleRdm, NetManagersGetTodListsTheNodesRespondersTheSweepReadsThemAndDiscoveryAsksTheNode) {
    OlaPeerNetwork net;
    net.with_dummy_rdm = true;
    std::string why;
    if (!net.start(why)) GTEST_SKIP() << why;
    ASSERT_TRUE(net.enter_console());
    // The node's port takes OLA universe 1 (Port-Address 1), where the dummy responders are.
    ASSERT_TRUE(net.patch_input(0, 1));
    int status = 0;
    net.in_peer("ola_patch -d " + std::to_string(net.dummy_device) + " -p 0 -u 1", &status);
    ASSERT_EQ(status, 0);

    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    ShowFolderSpec spec;
    spec.home = home.toStdString();   // 127.10.0.1/24, universe 1 sends Art-Net on Port-Address 1
    ASSERT_TRUE(write_show_folder(spec, why)) << why;

    std::vector<DeskStep> steps = {[] {}, [] {}, [] { click_desk_widget(window_help); }, [] {},
                                   [] { press_desk_shortcut('S'); }, [] {},
                                   [] { run_setup_action(0x4003E, 0, 0); }, [] {},   // NET MANAGER
                                   [] { click_desk_widget(201); }, [] {},            // VIEW ARTNET
                                   [] { click_desk_widget(206); }, [] {}, [] {}, [] {},   // REFRESH
                                   [] { click_desk_widget(203); }, [] {},            // VIEW RDM
                                   [] { post_panel_key(key_shift, 1); }, [] { click_desk_widget(205); },
                                   [] { post_panel_key(key_shift, 0); }};             // GET TOD
    // The sweep starts a second after the last new device and asks one thing a pass.
    for (int i = 0; i < 30; ++i) steps.push_back([] {});
    steps.push_back([] { print_rdm_devices("swept"); });
    steps.push_back([] { click_desk_widget(205); });   // DISCOVERY: the node is asked to flush its table
    steps.push_back([] {});

    const QString output = home + "/console-output.txt";
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), std::move(steps));
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + 90s;
    while (file_text(output).find("steps done") == std::string::npos && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    stop_console_program(console);
    const std::string said = file_text(output);

    EXPECT_NE(said.find("Message: Getting ToD for all RDM ports"), std::string::npos) << said;
    EXPECT_NE(said.find("Message: Requested RDM ToD for all RDM ports"), std::string::npos) << said;
    EXPECT_NE(said.find("Message: Forcing discovery on all RDM ports"), std::string::npos) << said;
    EXPECT_NE(said.find("Message: Requested nodes to perform RDM discovery"), std::string::npos) << said;
    // Every device of the node's table, reported by that node, with the dummy's manufacturer.
    char node[16];
    std::snprintf(node, sizeof node, "%08x", unsigned(inet_addr(OlaPeerNetwork::peer_address)));
    const size_t swept = said.find("swept device 7A70-");
    ASSERT_NE(swept, std::string::npos) << said;
    EXPECT_NE(said.find(std::string("flags 52 node ") + node, swept), std::string::npos) << said;
    // After the sweep the devices carry what they said of themselves.
    EXPECT_NE(said.find("label [Open Lighting Project]", swept), std::string::npos) << said;
    EXPECT_NE(said.find("model [Dummy ", swept), std::string::npos) << said;
}

}  // namespace
