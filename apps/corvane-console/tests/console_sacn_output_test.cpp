// The started console on 127.0.0.1/8: SETUP's DMX I/O view switches universe 1 to sACN output,
// unicast to a peer at 127.0.0.2, and enables it; the program then sends E1.31 data packets there,
// as tshark's ACN dissector reads them (in a private network of the test's own).
#include "core/input/command_keys.h"
#include "core/input/status_line.h"
#include "core/output/sacn_codec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "console/setup/setup_window.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"

namespace {

using namespace std::chrono_literals;

constexpr int window_help = 19;   // its click takes the splash away

// A file that can't be opened reads as an empty string, so a failure message that quotes the
// console's output still prints when there is none.
std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// SET of the typed text on a cell of the DMX I/O view, as the operator's Enter gives it.
DeskStep set_dmx_cell(uint32_t row, uint32_t column, const char* text) {
    // The step runs after this function has returned, so it holds copies of row, column and the
    // text pointer. The pointer must outlive the step, as the string literals passed below do.
    return [row, column, text] {
        const ConsoleWindow* w = console_window(setup_window_id);
        // Looked up when the step runs, not when the list is built. Without the window the step
        // does nothing, and the test then fails for want of a packet.
        if (!w) return;
        // Cells are numbered row by row: row 0, column 11 is cell 11 whatever the column count,
        // while row 1 would start at w->columns.
        window_scroll_to(setup_window_id, row * w->columns + column);
        // Text and mode have to be in place before the Enter key is posted, as the key acts on
        // both.
        set_command_line_text(text);
        command_mode = mode_set;
        post_window_message(setup_window_id, message_command, command_key, window_key_press | 13);
    };
}

TEST(ConsoleSacnOutput, SetupsDmxViewSendsUniverseOneAsSacnToItsUnicastAddress) {
    if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed";
    // Has to come before the listener and the console child, so that both open their sockets
    // inside this network.
    REQUIRE_PRIVATE_NETWORK();
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    ASSERT_TRUE(QDir().mkpath(home + "/Documents"));
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.ip_address = "127.0.0.1";
    spec.subnet_mask = "255.0.0.0";
    spec.artnet_universes = 0;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    // Listening starts before the console does, so even its first packet finds a socket.
    Listener peer("127.0.0.2", sacn_port);
    ASSERT_GT(peer.socket, 0);

    // Order matters: the view is switched before its cells are set, and output is enabled last,
    // once type, universe and address stand. Empty steps leave a turn for posted messages to be
    // handled.
    std::vector<DeskStep> steps = {[] {}, [] {}, [] { click_desk_widget(window_help); }, [] {},
                                   [] { press_desk_shortcut('S'); }, [] {},
                                   [] { post_window_message(setup_window_id, message_command, command_layout_value,
                                                            setup_view_dmx); },
                                   [] {},
                                   set_dmx_cell(0, 3, "3"), [] {},           // Out Type: sACN
                                   set_dmx_cell(0, 4, "1"), [] {},           // sACN universe 1
                                   set_dmx_cell(0, 11, "127.0.0.2"), [] {},  // unicast to the peer
                                   set_dmx_cell(0, 2, "Y"), [] {}};          // enabled
    for (int i = 0; i < 10; ++i) steps.push_back([] {});
    const QString output = home + "/console-output.txt";
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), std::move(steps));
    ASSERT_GT(console, 0);
    std::optional<std::vector<uint8_t>> packet;
    for (auto end = std::chrono::steady_clock::now() + 60s; !packet && std::chrono::steady_clock::now() < end;)
        packet = peer.take(200);
    // Stopped before the check below, because a failed ASSERT returns at once and would leave the
    // console running.
    stop_console_program(console);
    ASSERT_TRUE(packet) << "no sACN packet reached the peer\n" << file_text(output);

    const std::string pcap = home.toStdString() + "/capture.pcap";
    ASSERT_TRUE(write_pcap(pcap, {CapturedDatagram{inet_addr("127.0.0.1"), inet_addr("127.0.0.2"), sacn_port,
                                                   sacn_port, *packet}}));
    const std::string acn = "--enable-heuristic acn -o acn.dmx_enable:TRUE";
    // One packet in the capture gives one line, universe and priority parted by a tab.
    EXPECT_EQ(run_command("tshark -r '" + pcap + "' " + acn +
                          " -T fields -e acn.dmx.universe -e acn.dmx.priority 2>/dev/null"),
              "1\t100\n");
    EXPECT_EQ(run_command("tshark -r '" + pcap + "' " + acn + " -Y _ws.malformed 2>/dev/null"), "");
    SacnPacketView p;
    ASSERT_TRUE(parse_sacn_packet(packet->data(), packet->size(), p));
    EXPECT_STREQ(p.source_name, "Keldwyn Corvane");
    // 512 slots are a full DMX universe.
    EXPECT_EQ(p.slot_count, 512);
}

}  // namespace
