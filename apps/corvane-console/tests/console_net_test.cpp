// Two started consoles of one net session on two hosts (network namespaces on a bridge, 127.10.0.x)
// find each other over Art-Net, list each other and keep a console link on 4911; a third host
// outside the session is refused; a stopped peer's link times out. tshark reads the discovery
// packets from a capture on the first host.
#include "apps/corvane-console/tests/bridged_hosts.h"
#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/loopback_status_file.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/files/settings_record.h"
#include "core/files/show_save.h"
#include "core/files/status_file.h"
#include "core/input/setup_options.h"
#include "core/input/engine_tick_source.h"
#include "core/input/input_events.h"
#include "core/input/key_codes.h"
#include "core/net/comms_message.h"
#include "core/net/master_slave.h"
#include "core/output/artnet_codec.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/universe_settings.h"
#include "core/remote/wyg_link.h"
#include "core/platform/tests/test_waits.h"
#include "core/services/data_paths.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "core/heads/gel_table.h"
#include "core/input/key_macros.h"
#include "core/input/shell_state.h"
#include "core/input/status_line.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_palettes.h"
#include "core/show/channel_slots.h"
#include "core/show/fx_table.h"
#include "core/show/groups.h"
#include "core/show/page_table.h"
#include "core/engine/engine_clock.h"
#include "core/net/sync_roles.h"

// After the protocol headers: they bring Qt's keywords.
#include "console/cues/fx_store_window.h"
#include "console/patch/patch_fields.h"
#include "console/patch/patch_rows.h"
#include "console/patch/patch_state.h"
#include "console/setup/setup_file_steps.h"
#include "core/show/cue_table.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using Host = BridgedHost;


// The consoles of the session, as the operator allows them on each (the third host is not one).
constexpr const char* session_allow_list = "127.10.0.1 127.10.0.2";

// A data folder below home whose status file gives the console its address on the /24, session id
// 5 without an election (net session mode 0) and with remote access, full logging, Art-Net on
// universe 1, the session's allow list, and (for a slave) the console it follows.
bool write_status(const std::string& home, const char* address, uint32_t followed,
                  const std::function<void()>& more = nullptr, const char* show = "") {
    return write_status_file_folder(home, address, "255.255.255.0", [followed, &more] {
        set_setup_value(opt_standard_logging, 0);
        set_setup_value(opt_extended_logging, 1);
        set_setup_value(126, 1);   // "Enable remote access"
        set_setup_value(opt_net_session_id, 5);
        set_setup_text_value(opt_remote_allow_list, session_allow_list);
        if (followed) {
            set_setup_value(opt_show_data_sync_type, 5);
            set_setup_value(134, followed);   // "Show data sync IP"
        }
        settings_record_state.universes.flags[0] = universe_output_enabled | universe_artnet_output;
        if (more) more();
    }, show);
}

struct ConsoleNetTest : ::testing::Test {
    std::string tag = std::to_string(getpid());
    std::string net_prefix = "cvn";   // of the namespaces and links
    BridgedHosts net;
    Host hosts[3];
    std::string scratch;
    pid_t consoles[2] = {0, 0};
    std::string capture_pid;

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
        if (!program_available("tshark") || !program_available("dumpcap"))
            GTEST_SKIP() << "tshark is not installed (scripts/install-deps.sh test)";
        std::string error;
        ASSERT_TRUE(net.make(net_prefix, tag, "127.10.0.", 3, error)) << error;
        for (int i = 0; i < 3; ++i) hosts[i] = net.hosts[size_t(i)];
        scratch = make_scratch_folder("cv-console-net");
        ASSERT_FALSE(scratch.empty());
    }

    void TearDown() override {
        for (pid_t& p : consoles)
            if (p > 0) {
                kill(p, SIGCONT);
                stop_console_program(p);
            }
        if (!capture_pid.empty()) run_command("kill " + capture_pid + " 2>/dev/null");
        net.remove();
        if (!scratch.empty()) run_command("rm -rf '" + scratch + "'");
    }

    std::string home(int i) { return scratch + "/home" + std::to_string(i); }

    void start(int i, uint32_t followed, const std::function<void()>& more = nullptr, const char* show = "") {
        ASSERT_TRUE(write_status(home(i), hosts[i].address.c_str(), followed, more, show));
        const std::string ns = hosts[i].ns;
        consoles[i] = start_console_program(home(i), home(i) + "/output.txt", [ns] { return enter_network_namespace(ns); });
        ASSERT_GT(consoles[i], 0);
    }

    // dumpcap on host i's interface writing to pcap, from when its file is there.
    void start_capture(int i, const std::string& filter, int seconds, const std::string& pcap) {
        capture_pid = ::start_capture(hosts[i], filter, seconds, pcap);
        ASSERT_FALSE(capture_pid.empty()) << "dumpcap did not start";
    }
    void stop_capture() { EXPECT_TRUE(::stop_capture(capture_pid)) << "dumpcap did not end"; }

    // Waits up to the limit for the console's log to hold the text.
    bool log_shows(int i, const std::string& text, std::chrono::seconds limit) {
        return text_appears([this, i] { return console_log_text(home(i)); }, text, limit);
    }

    // One datagram from the third host (a child process in its namespace sends it).
    void send_from_stranger(const std::string& to, uint16_t port, const void* data, size_t length) {
        const pid_t child = fork();
        if (child == 0) {
            if (!enter_network_namespace(hosts[2].ns)) _exit(1);
            send_datagram_here(to, port, data, length);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
    }

    void send_datagram_here(const std::string& to, uint16_t port, const void* data, size_t length) {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        int yes = 1;
        setsockopt(s, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr(hosts[2].address.c_str());
        a.sin_port = htons(port == artnet_port ? artnet_port : 0);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        a.sin_addr.s_addr = inet_addr(to.c_str());
        a.sin_port = htons(port);
        sendto(s, data, length, 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
        close(s);
    }
};

TEST_F(ConsoleNetTest, TwoSessionConsolesListEachOtherAndKeepALink) {
    const std::string pcap = scratch + "/discovery.pcap";
    ASSERT_NO_FATAL_FAILURE(start_capture(0, "udp port 6454", 60, pcap));
    start(0, 0);
    start(1, inet_addr(hosts[0].address.c_str()));

    // Outside an election the consoles ask every 20 s: the second one is heard at the first
    // console's next request.
    EXPECT_TRUE(log_shows(0, "RX new Keldwyn console from IP 127.10.0.2", 25s)) << console_log_text(home(0));
    EXPECT_TRUE(log_shows(1, "RX new Keldwyn console from IP 127.10.0.1", 20s)) << console_log_text(home(1));
    // The follower asks on 4910; the followed console connects to it on 4911.
    EXPECT_TRUE(log_shows(0, "Connected comms to 127.10.0.2", 10s)) << console_log_text(home(0));
    EXPECT_TRUE(log_shows(1, "Accepted remote connection from 127.10.0.1", 10s)) << console_log_text(home(1));

    // The third host is in no session: its link request, take-over request and a hello in the
    // first console's name are refused.
    uint8_t request[comms_link_request_size];
    build_link_request(request, link_show_sync, "stranger");
    send_from_stranger(hosts[0].address, comms_request_port, request, sizeof request);
    const uint32_t demote[5] = {0x0a, 1, 5, 1, 0};
    uint8_t take_over[artnet_console_request_size];
    build_artnet_console_request(take_over, demote);
    send_from_stranger(hosts[0].address, artnet_port, take_over, sizeof take_over);
    uint8_t packet[artnet_console_reply_size];
    uint8_t record[248] = {};
    const uint32_t claimed = inet_addr(hosts[1].address.c_str());
    std::memcpy(record, &claimed, 4);
    build_artnet_console_reply(packet, record);
    send_from_stranger(hosts[0].address, artnet_port, packet, sizeof packet);
    EXPECT_TRUE(log_shows(0, "Refused link request from untrusted 127.10.0.3", 5s)) << console_log_text(home(0));
    EXPECT_TRUE(log_shows(0, "Refused console request from untrusted 127.10.0.3", 5s));
    EXPECT_TRUE(log_shows(0, "Ignored console hello for 127.10.0.2 from 127.10.0.3", 5s));
    EXPECT_EQ(console_log_text(home(0)).find("Trying to connect comms to 127.10.0.3"), std::string::npos);

    // A stopped follower sends no hellos: its link is gone within 21 s.
    EXPECT_EQ(console_log_text(home(0)).find("Dropped comms to 127.10.0.2"), std::string::npos);
    kill(consoles[1], SIGSTOP);
    EXPECT_TRUE(log_shows(0, "Dropped comms to 127.10.0.2 comms time out in check_expired.", 23s))
        << console_log_text(home(0));
    kill(consoles[1], SIGCONT);

    stop_capture();
    const std::string fields = run_command("tshark -r '" + pcap +
                                           "' -Y 'artnet' -T fields -e ip.src -e artnet.header.opcode -e udp.length 2>/dev/null");
    EXPECT_NE(fields.find("127.10.0.2\t0x2050\t40"), std::string::npos) << fields;   // 32-byte request
    EXPECT_NE(fields.find("127.10.0.2\t0x2051\t268"), std::string::npos) << fields;  // 260-byte hello
    EXPECT_NE(fields.find("127.10.0.1\t0x2051\t268"), std::string::npos) << fields;
    EXPECT_EQ(run_command("tshark -r '" + pcap + "' -Y _ws.malformed 2>/dev/null"), "");
}

// Mode 2 "Sync Auto Takeover", Equal Prog, a 2 s detect time, an automatic 3 s takeover fade and
// universe 1 a hot-takeover universe that also listens to the other console's Art-Net: the
// console that starts second follows the first, and takes the output over within the detect time
// when the master's process dies, holding the master's last levels and fading them out. tshark on
// the third host reads both consoles' ArtDmx.
const std::vector<std::pair<uint32_t, uint32_t>> auto_takeover_options = {
    {opt_standard_logging, 0}, {opt_extended_logging, 1}, {126, 1}, {opt_net_session_id, 5},
    {opt_net_session_mode, 2}, {opt_show_data_sync_type, 7}, {opt_hot_takeover_mode, 1},
    {129, 67},    // "Hot takeover detect time": 2 s, the least a status file keeps
    {128, 0},     // "Hot takeover fade type": Automatic
    {130, 100},   // "Hot takeover fade time": 3 s
};
// Universe 1 sends and listens on Port-Address 1.
constexpr uint32_t takeover_universe_flags = universe_hot_takeover | universe_artnet_input | 0x11;

void auto_takeover_session() {
    for (const auto& [id, value] : auto_takeover_options) set_setup_value(id, value);
    settings_record_state.universes.flags[0] |= takeover_universe_flags;
}

struct ArtDmxFrame {
    double time;
    std::vector<uint8_t> levels;
};

// The ArtDmx frames each console sent: capture time (seconds) and levels.
// The capture time is relative to the capture's start, or with "frame.time_epoch" the host's.
std::vector<ArtDmxFrame> artdmx_frames(const std::string& pcap, const std::string& source,
                                       const char* time_field = "frame.time_relative") {
    const std::string text = run_command("tshark -r '" + pcap + "' -Y 'artnet.header.opcode == 0x5000 && ip.src == " +
                                         source + "' -T fields -e " + time_field + " -e udp.payload 2>/dev/null");
    std::vector<ArtDmxFrame> frames;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t tab = line.find('\t');
        if (!line.empty()) {
            ArtDmxFrame f{std::stod(line.substr(0, tab)), {}};
            // The levels follow the 18-byte ArtDmx header.
            if (tab != std::string::npos)
                for (size_t i = tab + 1 + 2 * 18; i + 1 < line.size(); i += 2)
                    f.levels.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
            frames.push_back(std::move(f));
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return frames;
}

TEST_F(ConsoleNetTest, TheSlaveTakesTheOutputOverWhenTheMasterDies) {
    const std::string pcap = scratch + "/takeover.pcap";
    ASSERT_NO_FATAL_FAILURE(start_capture(2, "udp port 6454", 90, pcap));
    // The master runs a show of its own (a dimmer at 1 and an RGB head at 10-12, their levels in
    // PB1's one cue) and plays PB1 from the start, as its last run left it; the slave starts with
    // no show and, with no such run behind it, plays nothing of its own.
    ShowFolderSpec show;
    show.home = home(0);
    show.show_name = "net";
    show.setup_values = auto_takeover_options;
    // The third host is also the master's visualiser companion, which may patch heads on it.
    show.setup_texts = {{opt_remote_allow_list, std::string(session_allow_list) + " 127.10.0.3"}};
    show.activate_playbacks = 2;
    show.pb1_last_active = true;
    show.extra_universe_flags = takeover_universe_flags | universe_wyg_output;
    std::string why;
    ASSERT_TRUE(write_show_folder(show, why)) << why;
    const std::string ns = hosts[0].ns;
    consoles[0] = start_console_program(home(0), home(0) + "/output.txt", [ns] { return enter_network_namespace(ns); });
    ASSERT_GT(consoles[0], 0);
    ASSERT_TRUE(log_shows(0, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(0));
    start(1, 0, auto_takeover_session);
    ASSERT_TRUE(log_shows(1, "Master clash - demoting to Slave", 15s)) << console_log_text(home(1));
    EXPECT_TRUE(log_shows(1, "Set MS state SLAVE", 1s));
    EXPECT_TRUE(log_shows(1, "Starting kftp task", 1s));
    // The slave asks the master to save its show, fetches it over the file transfer and loads it.
    EXPECT_TRUE(log_shows(1, "Synced to master show file", 15s)) << console_log_text(home(1));
    EXPECT_TRUE(log_shows(0, "KFTP got connection from 127.10.0.2", 1s)) << console_log_text(home(0));
    // What the slave holds is the file the master saved for it, byte for byte.
    const QString master_copy = QString::fromStdString(home(0) + "/Documents/Corvane/show/net.sbk");
    const QString slave_copy = QString::fromStdString(home(1) + "/Documents/Corvane/show/net.sbk");
    QFile a(master_copy), b(slave_copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly)) << master_copy.toStdString();
    ASSERT_TRUE(b.open(QIODevice::ReadOnly)) << slave_copy.toStdString();
    const QByteArray first_show = a.readAll();
    EXPECT_EQ(first_show, b.readAll());
    a.close();
    b.close();
    // The companion patches a second dimmer on the master: the master announces its changed
    // patch, and the slave fetches the show again.
    const uint8_t patch_head[] = {'Z', 'O', 'V', 'R', 1, 0, 2, 0, 25, 0, 0, 0, 5, 0, 1, 0, 100, 0,
                                  'D', 'i', 'm', 'm', 'e', 'r', 0};
    send_from_stranger(hosts[0].address, wyg_link_port, patch_head, sizeof patch_head);
    EXPECT_TRUE(log_shows(0, "Patching Wyg personality Dimmer (1) head no 5 at chan 1-100", 5s))
        << console_log_text(home(0));
    ASSERT_TRUE(log_shows(1, "Master patch changed.  Resyncing...", 10s)) << console_log_text(home(1));
    const auto after_resync = [this] {
        const std::string text = console_log_text(home(1));
        const size_t at = text.find("Master patch changed.  Resyncing...");
        return at == std::string::npos ? std::string() : text.substr(at);
    };
    ASSERT_TRUE(text_appears(after_resync, "Synced to master show file", 20s)) << console_log_text(home(1));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray patched_show = a.readAll();
    EXPECT_NE(patched_show, first_show) << "the master saved no show with the new head";
    EXPECT_EQ(patched_show, b.readAll());
    // The slave's own output stops; it may promote itself only 5 s after its demotion.
    std::this_thread::sleep_for(6s);
    EXPECT_EQ(console_log_text(home(1)).find("Promoting to Master"), std::string::npos);
    kill(consoles[0], SIGKILL);
    int status = 0;
    waitpid(consoles[0], &status, 0);
    consoles[0] = 0;
    ASSERT_TRUE(log_shows(1, "No Master found.  Promoting to Master", 10s)) << console_log_text(home(1));
    // Captured until the slave's dimmer has faded out, the end of the snapshot's fade.
    EXPECT_TRUE(test_waits::wait_until([&] {
        const std::vector<ArtDmxFrame> sent = artdmx_frames(pcap, hosts[1].address);
        return !sent.empty() && !sent.back().levels.empty() && sent.back().levels[0] == 0;
    }, 30000)) << "the slave's dimmer never reached 0";
    stop_capture();

    const std::vector<ArtDmxFrame> master = artdmx_frames(pcap, hosts[0].address);
    const std::vector<ArtDmxFrame> slave = artdmx_frames(pcap, hosts[1].address);
    ASSERT_FALSE(master.empty());
    ASSERT_FALSE(slave.empty());
    const ArtDmxFrame& last_of_master = master.back();
    // The master sent its cue.
    ASSERT_GE(last_of_master.levels.size(), 12u);
    EXPECT_EQ(last_of_master.levels[0], 255);
    EXPECT_EQ(last_of_master.levels[9], 255);
    EXPECT_EQ(last_of_master.levels[10], 128);
    size_t first_after = slave.size();
    for (size_t i = 0; i < slave.size(); ++i)
        if (slave[i].time > last_of_master.time) {
            first_after = i;
            break;
        }
    ASSERT_LT(first_after, slave.size()) << "the slave sent no ArtDmx after the master died";
    const double gap = slave[first_after].time - last_of_master.time;
    EXPECT_LE(gap, 3.5) << "output gap of " << gap << " s";
    // In the last 5 s of the master the slave was silent.
    int slave_frames_while_master = 0;
    for (const ArtDmxFrame& f : slave) slave_frames_while_master += f.time > last_of_master.time - 5.0 && f.time < last_of_master.time;
    EXPECT_EQ(slave_frames_while_master, 0);
    // The slave's first frame is the master's last; then the snapshot fades out over the 3 s fade
    // to the slave's own output (nothing plays there): the dimmer falls step by step, never rises.
    EXPECT_EQ(slave[first_after].levels, last_of_master.levels);
    bool between = false;
    uint8_t previous = 255;
    bool monotonic = true;
    for (size_t i = first_after; i < slave.size(); ++i) {
        const uint8_t level = slave[i].levels.empty() ? 0 : slave[i].levels[0];
        between |= level > 0 && level < 255;
        monotonic &= level <= previous;
        previous = level;
    }
    EXPECT_TRUE(between) << "the dimmer jumped instead of fading";
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(previous, 0) << "the snapshot did not fade out";
}


// Two consoles on two subnets of one wire, each also holding an address on the other's subnet (its
// "Control net IP address"): the second console (127.20.0.2) answers the first one's requests with
// its control-net address 127.10.0.2 in its hello but sends from 127.20.0.2, as a console does whose
// packets reach the other network from its own address. The first keeps it under the address it
// wrote, because the operator trusts where it came from; the second lists the first likewise.
TEST_F(ConsoleNetTest, ConsolesOnTwoSubnetsListEachOtherByTheirControlNetAddresses) {
    const auto in_host = [this](int i, const std::string& line) {
        const std::string out = run_command("ip netns exec " + hosts[i].ns + " sh -c '" + line + "' 2>&1; echo rc=$?");
        EXPECT_NE(out.find("rc=0"), std::string::npos) << line << ": " << out;
    };
    in_host(0, "ip addr add 127.20.0.1/24 dev " + hosts[0].device);
    in_host(1, "ip addr add 127.20.0.2/24 dev " + hosts[1].device);
    // The second console reaches the first from its own network's address.
    in_host(1, "ip route replace 127.10.0.1/32 dev " + hosts[1].device + " src 127.20.0.2");
    const auto console_on = [](const char* allow, const char* control) {
        return [allow, control] {
            set_setup_text_value(opt_remote_allow_list, allow);
            set_setup_value(opt_control_net_ip, inet_addr(control));
        };
    };
    ASSERT_TRUE(write_status(home(0), "127.10.0.1", 0, console_on("127.20.0.2 127.10.0.2", "127.20.0.1")));
    ASSERT_TRUE(write_status(home(1), "127.20.0.2", 0, console_on("127.20.0.1 127.10.0.1", "127.10.0.2")));
    for (int i = 0; i < 2; ++i) {
        const std::string ns = hosts[i].ns;
        consoles[i] = start_console_program(home(i), home(i) + "/output.txt", [ns] { return enter_network_namespace(ns); });
        ASSERT_GT(consoles[i], 0);
    }
    EXPECT_TRUE(log_shows(0, "RX new Keldwyn console from IP 127.10.0.2", 45s)) << console_log_text(home(0));
    EXPECT_TRUE(log_shows(1, "RX new Keldwyn console from IP 127.20.0.1", 45s)) << console_log_text(home(1));
    EXPECT_EQ(console_log_text(home(0)).find("Ignored console hello"), std::string::npos) << console_log_text(home(0));
}

// A peer on the third host, trusted by the console, asks for a link, then for the channel words
// of channels 1 to 3 (type 2): the started console answers with its own channel sources (none
// drives these channels: source 255, level 0), not with words other consoles sent it (zero).
TEST_F(ConsoleNetTest, AChannelWordRequestIsAnsweredWithTheConsolesOwnChannelSources) {
    const std::string peer = hosts[2].address;
    start(0, 0, [peer] { set_setup_text_value(opt_remote_allow_list, (std::string(session_allow_list) + " " + peer).c_str()); });
    const std::string words_file = scratch + "/channel-words.txt";
    const std::string console = hosts[0].address;
    const pid_t child = fork();
    if (child == 0) {
        if (!enter_network_namespace(hosts[2].ns)) _exit(2);
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr(peer.c_str());
        a.sin_port = htons(comms_link_port);
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 1) != 0) _exit(3);
        uint8_t request[comms_link_request_size];
        build_link_request(request, 0, "peer");
        int link = -1;
        for (int second = 0; second < 20 && link < 0; ++second) {
            send_datagram_here(console, comms_request_port, request, sizeof request);
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 1000) > 0) link = accept(listener, nullptr, nullptr);
        }
        if (link < 0) _exit(4);
        uint8_t hello[28] = {}, ask[14] = {};
        put_u16(hello + 8, comms_link_hello);
        stamp_comms_header(hello, sizeof hello);
        put_u16(ask + 8, comms_channel_word_request);
        put_u16(ask + 10, 3);
        put_u16(ask + 12, 1);
        stamp_comms_header(ask, sizeof ask);
        if (send(link, hello, sizeof hello, 0) != ssize_t(sizeof hello) || send(link, ask, sizeof ask, 0) != ssize_t(sizeof ask))
            _exit(5);
        std::vector<uint8_t> stream;
        for (int wait = 0; wait < 100; ++wait) {
            pollfd p{link, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            uint8_t buffer[4096];
            const ssize_t n = recv(link, buffer, sizeof buffer, 0);
            if (n <= 0) _exit(6);
            stream.insert(stream.end(), buffer, buffer + n);
            for (size_t at = 0; at + 10 <= stream.size();) {
                const uint32_t length = comms_header_length(stream.data() + at);
                if (length < 10 || at + length > stream.size()) break;
                if (comms_message_type(stream.data() + at) == comms_channel_words && length >= 16) {
                    std::ofstream out(words_file);
                    const uint8_t* m = stream.data() + at;
                    out << get_u16(m + 10) << " " << get_u16(m + 12);
                    for (uint32_t i = 0; i < get_u16(m + 10) && 16 + 4 * i + 4 <= length; ++i) out << " " << get_u32(m + 16 + 4 * i);
                    out.close();   // _exit flushes nothing
                    _exit(out ? 0 : 8);
                }
                at += length;
            }
        }
        _exit(7);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << console_log_text(home(0));
    std::ifstream in(words_file);
    uint32_t count = 0, first = 0;
    in >> count >> first;
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(first, 1u);
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t word = 0;
        in >> word;
        EXPECT_EQ(word, 0xffu) << "channel " << i + 1;
    }
}

// A master that has never saved a show (started from its settings alone): the slave's first sync
// request makes it save one, and the slave fetches it instead of asking for ever.
TEST_F(ConsoleNetTest, AFreshMasterSavesItsShowForTheFirstSyncRequest) {
    start(0, 0, auto_takeover_session);
    ASSERT_TRUE(log_shows(0, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(0));
    start(1, 0, auto_takeover_session);
    ASSERT_TRUE(log_shows(1, "Master clash - demoting to Slave", 15s)) << console_log_text(home(1));
    EXPECT_TRUE(log_shows(1, "Synced to master show file", 30s)) << console_log_text(home(1)) << console_log_text(home(0));
    EXPECT_EQ(console_log_text(home(1)).find("No response to sync request"), std::string::npos);
}

// What SETUP's configure step leaves on a console of a net session in that mode (1 "Sync Manual
// Takeover", 2 "Sync Auto Takeover"): Equal Prog, Enhanced Playback on the sync port 6553, no sync
// address, no remote protocol, the default detect time.
std::vector<std::pair<uint32_t, uint32_t>> configured_session(uint32_t mode) {
    return {{opt_standard_logging, 0},        {opt_extended_logging, 1},         {126, 1},
            {opt_net_session_id, 5},          {opt_net_session_mode, mode},      {opt_ethernet_remote_protocol, 0},
            {opt_show_data_sync_type, 7},     {opt_playback_sync_type, 7},       {opt_playback_sync_port, 6553},
            {opt_playback_sync_ip, 0},        {opt_hot_takeover_mode, mode == 2 ? 1u : 5u}};
}

// Both consoles hold the cue-cycle show, nothing playing, and allow each other.
ShowFolderSpec session_show(const std::string& home, const char* address, uint32_t mode) {
    ShowFolderSpec show;
    show.home = home;
    show.show_name = "net";
    show.ip_address = address;
    show.setup_values = configured_session(mode);
    // Whom a console trusts is the operator's word, not the session's.
    show.setup_texts = {{opt_remote_allow_list, session_allow_list}};
    return show;
}

// Every frame carries the cue's levels (dimmer 1 and the RGB head at 10-12).
bool carries_the_cue(const ArtDmxFrame& f) {
    if (f.levels.size() < 12) return false;
    for (const ShowFolderLevel& l : cycle_cue_levels)
        if (f.levels[l.channel - 1] != l.level) return false;
    return true;
}

// An OLA frame ("v1,v2,...") with the cue's levels.
bool ola_frame_carries_cue(const std::string& frame) {
    std::vector<int> levels;
    size_t at = 0;
    while (at <= frame.size()) {
        const size_t comma = std::min(frame.find(',', at), frame.size());
        levels.push_back(std::atoi(frame.substr(at, comma - at).c_str()));
        at = comma + 1;
    }
    for (const ShowFolderLevel& l : cycle_cue_levels)
        if (levels.size() < l.channel || levels[l.channel - 1] != int(l.level)) return false;
    return true;
}

// The master's operator: once the test leaves the mark "go-pb1" in its home, GO on PB1.
std::vector<DeskStep> go_on_pb1_steps() {
    std::vector<DeskStep> steps;
    for (int i = 0; i < 400; ++i)
        steps.push_back([] {
            static bool pressed = false;
            const std::string mark = std::string(std::getenv("HOME")) + "/go-pb1";
            if (pressed || access(mark.c_str(), F_OK) != 0) return;
            press_panel_key(key_go_1);
            pressed = true;
            std::printf("master pressed GO on PB1\n");
            std::fflush(stdout);
        });
    return steps;
}

struct ConsoleSessionTest : ConsoleNetTest {
    std::string pcap;
    // OLA's olad on the third host, an Art-Net node listening to universe 1 as a rig would.
    OlaPeerNetwork ola;
    std::unique_ptr<OlaRecording> recording;

    void TearDown() override {
        recording.reset();
        stop_process(ola.olad);
        ConsoleNetTest::TearDown();
    }

    void start_session(uint32_t mode) {
        std::string why;
        ASSERT_TRUE(ola.start_node_in(hosts[2].ns, hosts[2].address, why)) << why;
        ASSERT_TRUE(ola.patch_input(0, 1)) << "ola_patch of the node's input port to universe 1 failed";
        recording = std::make_unique<OlaRecording>(ola, 1, "session");
        ASSERT_TRUE(recording->started());
        pcap = scratch + "/session.pcap";
        start_capture(2, "udp port 6454 or udp port 6553", 120, pcap);
        if (HasFatalFailure()) return;
        start_desk(0, mode, go_on_pb1_steps());
        if (HasFatalFailure()) return;
        ASSERT_TRUE(log_shows(0, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(0));
    }

    void start_second(uint32_t mode) {
        std::string why;
        ASSERT_TRUE(write_show_folder(session_show(home(1), hosts[1].address.c_str(), mode), why)) << why;
        const std::string ns1 = hosts[1].ns;
        consoles[1] = start_console_program(home(1), home(1) + "/output.txt", [ns1] { return enter_network_namespace(ns1); });
        ASSERT_GT(consoles[1], 0);
    }

    // Console i as a desk that the operator works (the steps), forked in its host.
    void start_desk(int i, uint32_t mode, std::vector<DeskStep> steps) {
        std::string why;
        ASSERT_TRUE(write_show_folder(session_show(home(i), hosts[i].address.c_str(), mode), why)) << why;
        const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(own, 0);
        ASSERT_TRUE(enter_network_namespace(hosts[i].ns));
        consoles[i] = start_console_desk_child(home(i), desk_output(i), std::move(steps), 500ms);
        const bool back = setns(own, CLONE_NEWNET) == 0;
        close(own);
        ASSERT_TRUE(back);
        ASSERT_GT(consoles[i], 0);
    }

    std::string desk_output(int i = 1) { return home(i) + "/desk-output.txt"; }

    bool desk_shows(const std::string& text, std::chrono::seconds limit, int i = 1) {
        return text_appears([this, i] { return run_command("cat '" + desk_output(i) + "' 2>/dev/null"); }, text, limit);
    }

    // Once the slave holds the master's show, the master's operator plays PB1.
    void go_on_the_master() {
        QFile mark(QString::fromStdString(home(0) + "/go-pb1"));
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
        mark.close();
        ASSERT_TRUE(desk_shows("master pressed GO on PB1", 10s, 0)) << run_command("cat '" + desk_output(0) + "'");
    }

    // What OLA received: dark until the master's GO, then the cue on every frame, through the
    // master's death, for as long as the recording ran.
    void expect_ola_kept_the_stage() {
        std::vector<std::string> frames;
        recording->stop(frames);
        size_t lit = 0;
        while (lit < frames.size() && !ola_frame_carries_cue(frames[lit])) ++lit;
        ASSERT_LT(lit, frames.size()) << "OLA never received the cue";
        for (size_t i = lit; i < frames.size(); ++i)
            ASSERT_TRUE(ola_frame_carries_cue(frames[i]))
                << "OLA frame " << i - lit << " after the cue came has " << lit_channels(frames[i]);
    }

    void kill_master() {
        kill(consoles[0], SIGKILL);
        int status = 0;
        waitpid(consoles[0], &status, 0);
        consoles[0] = 0;
    }

    // What went over the sync port, as text.
    std::string sync_text() {
        return run_command("tshark -r '" + pcap + "' -Y 'udp.port == 6553' -T fields -e frame.time_relative -e ip.src "
                           "-e udp.payload 2>/dev/null | head -c 20000");
    }

    // The capture as far as it is written.
    std::vector<ArtDmxFrame> frames_of(int host) { return artdmx_frames(pcap, hosts[host].address); }

    // Once the master has gone on sending for two seconds of capture time past its latest frame
    // now (the capture may lag behind the moment), the capture time it reached.
    double master_lives_on() {
        std::vector<ArtDmxFrame> f;
        EXPECT_TRUE(text_appears([&] { return (f = frames_of(0)).empty() ? "" : "sent"; }, "sent", 10s));
        const double now = f.empty() ? 0.0 : f.back().time;
        EXPECT_TRUE(text_appears([&] {
            f = frames_of(0);
            return !f.empty() && f.back().time > now + 2.0 ? "on" : "";
        }, "on", 10s));
        return f.empty() ? now : f.back().time;
    }

    // The second console's output after the master's last frame: it starts within the limit with
    // the master's levels and keeps them for 6 s (past the takeover fade); since the given capture
    // time, while the master lived, it sent nothing.
    void expect_the_same_stage(double since, double limit) {
        std::vector<ArtDmxFrame> master = frames_of(0), second;
        ASSERT_FALSE(master.empty());
        const double died = master.back().time;
        ASSERT_TRUE(carries_the_cue(master.back())) << "the master did not play PB1";
        size_t first = 0;
        const auto taken_over_for = [&](double seconds) {
            second = frames_of(1);
            for (first = 0; first < second.size() && second[first].time <= died; ++first) {}
            return first < second.size() && second.back().time - second[first].time >= seconds;
        };
        ASSERT_TRUE(text_appears([&] { return taken_over_for(6.0) ? "on" : ""; }, "on", 30s))
            << "the second console sent no ArtDmx for 6 s after the master died";
        EXPECT_LE(second[first].time - died, limit);
        for (size_t i = first; i < second.size(); ++i)
            ASSERT_TRUE(carries_the_cue(second[i])) << "frame " << i - first << " after the takeover at "
                                                     << second[i].time - died << " s differs: ch1 "
                                                     << int(second[i].levels.empty() ? -1 : second[i].levels[0])
                                                     << "\n" << console_log_text(home(1)) << sync_text();
        int while_master = 0;
        for (const ArtDmxFrame& f : second) while_master += f.time > since && f.time < died;
        EXPECT_EQ(while_master, 0) << "the second console output while the master lived";
    }
};

// Mode 2: the slave plays what the master plays, from the master's playback messages and status
// on the sync port, so that after the master's death it outputs the same stage.
TEST_F(ConsoleSessionTest, TheSlaveOfAConfiguredSessionTakesOverWithTheMastersStage) {
    start_session(2);
    start_second(2);
    ASSERT_TRUE(log_shows(1, "Master clash - demoting to Slave", 15s)) << console_log_text(home(1));
    // The master's show, loaded on the slave, starts with nothing playing: the master's next
    // status plays PB1 there.
    ASSERT_TRUE(log_shows(1, "Synced to master show file", 20s)) << console_log_text(home(1));
    const double demoted = master_lives_on();
    // The slave follows the GO from the master's playback messages on the sync port.
    go_on_the_master();
    master_lives_on();
    kill_master();
    // The default detect time is 5 s.
    ASSERT_TRUE(log_shows(1, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(1));
    expect_the_same_stage(demoted, 5.0 + 3.0);
    expect_ola_kept_the_stage();
}


// The operator at the second console: every step says how long it has run and whether it still
// follows a master; once the test leaves the mark "take-control-now" in its home, SETUP, VIEW DMX
// I/O, the take-control button, and YES to its question.
std::vector<DeskStep> take_control_steps() {
    std::vector<DeskStep> steps;
    for (int i = 0; i < 400; ++i)
        steps.push_back([] {
            static int stage = 0;
            static bool followed = false;
            if (current_engine_tick() > 1000) std::printf("desk past thirty seconds\n");
            followed |= setup_value(134) != 0;   // "Show data sync IP"
            if (followed && setup_value(134) == 0) std::printf("desk lost its master in state %u\n", unsigned(ms_state));
            const std::string mark = std::string(std::getenv("HOME")) + "/take-control-now";
            switch (stage) {
                case 0:
                    if (access(mark.c_str(), F_OK) == 0) press_desk_shortcut('S'), stage = 1;
                    break;
                case 1: click_desk_widget(202), stage = 2; break;   // VIEW DMX I/O
                case 2: click_desk_widget(207), stage = 3; break;   // take control
                case 3:
                    std::printf("asked %s\n", confirm_dialog_state.open ? confirm_dialog_state.question : "nothing");
                    type_desk_key(int(Qt::Key_Y));
                    stage = 4;
                    break;
                case 4: std::printf("desk state %u\n", unsigned(ms_state)); break;
            }
            std::fflush(stdout);
        });
    return steps;
}

// Mode 1: the second console is disabled: it keeps its own show and sends nothing while the master
// lives, and past its first 30 s it never promotes itself. Once the master has died, the operator
// takes control in SETUP and the output comes from the second console.
TEST_F(ConsoleSessionTest, UnderManualTakeoverTheOperatorTakesControlOfADisabledConsole) {
    start_session(1);
    start_desk(1, 1, take_control_steps());
    ASSERT_TRUE(log_shows(1, "Master clash - demoting to Disabled", 20s)) << console_log_text(home(1));
    ASSERT_TRUE(desk_shows("desk past thirty seconds", 45s)) << console_log_text(home(1));
    const double demoted = master_lives_on();
    go_on_the_master();
    master_lives_on();
    kill_master();
    // The master's absence is seen after the detect time (5 s); the console stays disabled.
    ASSERT_TRUE(desk_shows("desk lost its master in state 4", 20s)) << console_log_text(home(1));
    const std::string log = console_log_text(home(1));
    EXPECT_EQ(log.find("Promoting to Master"), std::string::npos);
    EXPECT_EQ(log.find("Synced to master show file"), std::string::npos) << "a disabled console took the master's show";
    EXPECT_EQ(run_command("find '" + home(1) + "' -name '*_swap.shw'"), "") << "a disabled console wrote a swap copy";
    QFile mark(QString::fromStdString(home(1) + "/take-control-now"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    ASSERT_TRUE(desk_shows("asked Force Master?", 10s)) << run_command("cat '" + desk_output() + "'");
    ASSERT_TRUE(log_shows(1, "User take control", 5s)) << console_log_text(home(1));
    EXPECT_TRUE(desk_shows("desk state 1", 5s));
    const double died = frames_of(0).back().time;
    std::vector<ArtDmxFrame> second;
    EXPECT_TRUE(text_appears([&] {
        second = frames_of(1);
        return !second.empty() && second.back().time > died ? "on" : "";
    }, "on", 30s)) << "the second console sent no ArtDmx once it took control";
    int while_master = 0;
    for (const ArtDmxFrame& f : second) while_master += f.time > demoted && f.time < died;
    EXPECT_EQ(while_master, 0) << "the second console output while the master lived";
}


// The show items the master records below, as the console running the steps holds them now: ""
// when it holds each one, else the missing ones.
std::string missing_items() {
    std::string missing;
    const CueStack* stack = page_table[1].stacks[1];
    const uint32_t cue = stack && stack->step_count ? stack->steps[0].cue_number : 0;
    if (!stack || !cue || cue > max_cue_number || !cue_table[cue]) missing += " stack-and-cue";
    for (uint16_t id : {0x1004, 0x2001, 0x3001, 0x4001}) {
        Palette** slot = palette_slot(id);
        if (!slot || !*slot || !(*slot)->entry_count) missing += " palette-" + std::to_string(id);
    }
    if (!group_table[3]) missing += " group-3";
    if (!fx_table[1]) missing += " fx-1";
    if (!key_macro_table[7]) missing += " macro-7";
    const ChannelSlot* pan = slot_of(spot_channel + 2);
    if (!pan || !(pan->patch_flags & patch_inverted)) missing += " pan-invert";
    const ChannelSlot* rgb = slot_of(10);
    if (!rgb || rgb->window_word[0] != 255) missing += " colour-tag";
    const ChannelSlot* dimmer = slot_of(1);
    if (!dimmer || !(dimmer->patch_flags & patch_inverted)) missing += " dimmer-invert";
    if (!dimmer || dimmer->low_level == 0) missing += " dimmer-min";
    return missing;
}

// Every step says what the console holds ("holds every item as 1" with its ms state).
std::vector<DeskStep> watch_items_steps() {
    std::vector<DeskStep> steps;
    for (int i = 0; i < 400; ++i)
        steps.push_back([] {
            const std::string missing = missing_items();
            if (missing.empty()) std::printf("holds every item as %u\n", unsigned(ms_state));
            else std::printf("missing%s\n", missing.c_str());
            std::fflush(stdout);
        });
    return steps;
}

// The master's operator: once the test leaves the mark "record-now" in its home, "1 THRU 5 FULL
// ENTER" with every colour, position and beam channel of the heads in the programmer, REC onto
// PB2, one palette of each type, group 3, FX 1 and key macro 7, CLEAR; in PATCH's Heads view the
// spot's pan inverted and the RGB head's colour tag, in its Channels view the dimmer's minimum and
// invert.
std::vector<DeskStep> record_each_item_steps() {
    std::vector<DeskStep> steps;
    for (int i = 0; i < 400; ++i)
        steps.push_back([] {
            static int stage = 0;
            const std::string mark = std::string(std::getenv("HOME")) + "/record-now";
            switch (stage) {
            case 0:
                if (access(mark.c_str(), F_OK) == 0) stage = 1;
                return;
            case 1:
                for (uint32_t k : {uint32_t('1'), uint32_t(key_thru), uint32_t('5'), uint32_t(key_full), uint32_t(key_enter)})
                    press_panel_key(k);
                break;
            case 2:
                for (uint32_t ch : {10u, 11u, 12u}) set_channel_programmer_value(ch, 200, nullptr);
                for (uint32_t ch = spot_channel + 1; ch < spot_channel + 16; ++ch) set_channel_programmer_value(ch, 200, nullptr);
                break;
            case 3: {
                for (uint16_t id : {0x1004, 0x2001, 0x3001, 0x4001})
                    record_palette_entry(palette_reference(id), palette_type_attributes(palette_type_of(id)), true);
                record_group_from_selection(3);
                break;
            }
            case 4: {
                press_panel_key(key_record);
                press_panel_key(key_select_1 + 1);
                record_fx(1);
                KeyMacro* m = new_key_macro(1);
                m->number = 7;
                m->steps[0] = KeyMacroStep{0, 1, uint16_t(key_go_1), 1, 0};
                key_macro_table[7] = m;
                key_macro_changed(m);
                break;
            }
            case 5:
                press_panel_key(key_clear);
                press_panel_key(key_clear);
                break;
            case 6: {
                post_window_message(patch_window_id, message_command, command_open, 0);
                post_window_message(patch_window_id, message_command, command_soft_button, 200);   // Heads view
                for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
                break;
            }
            case 7: {
                const ConsoleWindow* w = console_window(patch_window_id);
                uint32_t row = 0;
                while (w && row < 64 && patch_row_head(patch_view_heads, row) != spot_channel) ++row;
                set_command_line_text("1");
                int set = w ? patch_set_item(row * w->columns + 6) : 0;   // pan invert
                // The RGB head's colour tag (column 3).
                row = 0;
                while (w && row < 64 && patch_row_head(patch_view_heads, row) != 10) ++row;
                set_command_line_text("255");
                set += w ? patch_set_item(row * w->columns + 3) : 0;
                set_command_line_text("");
                post_window_message(patch_window_id, message_command, command_soft_button, 201);   // Channels view
                for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
                std::printf("heads view edits %d\n", set);
                break;
            }
            case 8: {
                // The dimmer's row: its minimum (column 5) and its invert (column 8).
                const ConsoleWindow* w = console_window(patch_window_id);
                set_command_line_text("10");
                int set = w ? patch_set_item(5) : 0;
                set_command_line_text("1");
                set += w ? patch_set_item(8) : 0;
                set_command_line_text("");
                std::printf("master recorded, patch edits %d: %s\n", set, missing_items().c_str());
                break;
            }
            default: return;
            }
            ++stage;
            std::fflush(stdout);
        });
    return steps;
}

// The console-link messages in a capture, by the address that sent them, in order.
struct LinkMessage {
    std::string from;
    std::vector<uint8_t> bytes;
};
std::vector<LinkMessage> link_messages(const std::string& pcap) {
    // A segment sent again (a loaded machine's late acknowledgement) holds bytes the stream already has.
    const std::string text = run_command("tshark -r '" + pcap + "' -Y 'tcp.port == 4911 && tcp.len > 0 && !tcp.analysis.retransmission' "
                                         "-T fields -e ip.src -e tcp.srcport -e tcp.payload 2>/dev/null");
    std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;   // (address:port, bytes)
    std::vector<LinkMessage> messages;
    std::stringstream lines(text);
    std::string from, port, payload;
    std::vector<std::string> order;
    while (lines >> from >> port >> payload) {
        const std::string key = from + ":" + port;
        auto at = std::find_if(streams.begin(), streams.end(), [&](const auto& s) { return s.first == key; });
        if (at == streams.end()) at = streams.insert(streams.end(), {key, {}});
        for (size_t i = 0; i + 1 < payload.size(); i += 2) at->second.push_back(uint8_t(std::stoi(payload.substr(i, 2), nullptr, 16)));
        // Whole messages leave the stream as they complete.
        std::vector<uint8_t>& b = at->second;
        // A segment the capture missed leaves the stream mid-message: the next header starts it again.
        while (b.size() >= comms_header_size && !comms_header_valid(b.data(), 1u << 24)) b.erase(b.begin());
        while (b.size() >= comms_header_size && comms_header_valid(b.data(), 1u << 24) && b.size() >= comms_header_length(b.data())) {
            const uint32_t n = comms_header_length(b.data());
            messages.push_back({from, std::vector<uint8_t>(b.begin(), b.begin() + n)});
            b.erase(b.begin(), b.begin() + n);
        }
    }
    return messages;
}

// Two consoles of a session (mode 2): every kind of item the master records, and a pan inverted in
// its patch, reaches the slave in one item message each, with nothing sent back; the slave keeps
// them when it takes over, outputs the pan inverted, and the old master, started again, fetches
// them from the new one.
TEST_F(ConsoleSessionTest, EveryItemTheMasterRecordsReachesTheSlaveOnceAndOutlivesATakeover) {
    pcap = scratch + "/items.pcap";
    ASSERT_NO_FATAL_FAILURE(start_capture(1, "tcp port 4911 or udp port 6454", 150, pcap));
    for (int i = 0; i < 2; ++i) {
        ShowFolderSpec show = session_show(home(i), hosts[i].address.c_str(), 2);
        show.spots = 1;
        std::string why;
        ASSERT_TRUE(write_show_folder(show, why)) << why;
    }
    const auto start_with = [this](int i, std::vector<DeskStep> steps) {
        const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(own, 0);
        ASSERT_TRUE(enter_network_namespace(hosts[i].ns));
        consoles[i] = start_console_desk_child(home(i), desk_output(i), std::move(steps), 500ms);
        const bool back = setns(own, CLONE_NEWNET) == 0;
        close(own);
        ASSERT_TRUE(back);
        ASSERT_GT(consoles[i], 0);
    };
    ASSERT_NO_FATAL_FAILURE(start_with(0, record_each_item_steps()));
    ASSERT_TRUE(log_shows(0, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(0));
    ASSERT_NO_FATAL_FAILURE(start_with(1, watch_items_steps()));
    ASSERT_TRUE(log_shows(1, "Synced to master show file", 25s)) << console_log_text(home(1));
    const std::string slave_output = desk_output(1);
    const size_t before = run_command("cat '" + slave_output + "'").size();

    QFile mark(QString::fromStdString(home(0) + "/record-now"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    ASSERT_TRUE(desk_shows("master recorded, patch edits 2: \n", 20s, 0)) << run_command("cat '" + desk_output(0) + "'");
    ASSERT_TRUE(text_appears([&] { return run_command("cat '" + slave_output + "'").substr(before); },
                             "holds every item as 2", 15s))
        << run_command("tail -5 '" + slave_output + "'") << console_log_text(home(1)) << console_log_text(home(0));
    // Long enough for an echo to have gone round many times.
    std::this_thread::sleep_for(4s);

    // The pan channel the master outputs now (inverted).
    const double recorded = master_lives_on();
    std::vector<ArtDmxFrame> master = frames_of(0);
    ASSERT_FALSE(master.empty());
    ASSERT_GT(master.back().levels.size(), spot_channel + 2);
    const uint8_t pan_out = master.back().levels[spot_channel + 1];

    kill_master();
    ASSERT_TRUE(log_shows(1, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(1));
    EXPECT_TRUE(desk_shows("holds every item as 1", 10s)) << run_command("tail -3 '" + slave_output + "'");
    // The new master's output carries the pan as the old one did: inverted.
    std::vector<ArtDmxFrame> second;
    ASSERT_TRUE(text_appears([&] {
        second = frames_of(1);
        return !second.empty() && second.back().time > recorded + 3.0 ? "on" : "";
    }, "on", 20s)) << "the new master sent no ArtDmx";
    ASSERT_GT(second.back().levels.size(), spot_channel + 2);
    EXPECT_EQ(int(second.back().levels[spot_channel + 1]), int(pan_out));

    // The old master comes back, follows the new one and fetches the show with every item.
    const std::string first_output = desk_output(0);
    run_command("rm -f '" + first_output + "' '" + home(0) + "/record-now'");
    ASSERT_NO_FATAL_FAILURE(start_with(0, watch_items_steps()));
    EXPECT_TRUE(log_shows(0, "Synced to master show file", 40s)) << console_log_text(home(0));
    EXPECT_TRUE(desk_shows("holds every item as 2", 15s, 0)) << run_command("tail -3 '" + first_output + "'");
    stop_capture();

    // On the wire: each item went from the first console to the second in type-29 messages with
    // flags 2, one per edit, and the second sent no item back.
    std::map<std::pair<char, uint32_t>, int> sent;
    int sent_back = 0;
    for (const LinkMessage& m : link_messages(pcap)) {
        if (m.bytes.size() < 40 || comms_message_type(m.bytes.data()) != comms_item_sync) continue;
        if (m.from == hosts[1].address) {
            sent_back += get_u16(m.bytes.data() + 10) & 1;
            continue;
        }
        ++sent[{char(m.bytes[36]), get_u32(m.bytes.data() + 24)}];
    }
    std::string counts;
    for (const auto& [item, n] : sent) counts += std::string(1, item.first) + std::to_string(item.second) + "x" + std::to_string(n) + " ";
    EXPECT_EQ(sent_back, 0) << counts;
    // The group, the FX and the macro change once; a palette may be changed once more by the later
    // steps (at most two messages, as every item).
    for (const auto& item : std::vector<std::pair<char, uint32_t>>{{'G', 3}, {'X', 1}, {'K', 7}})
        EXPECT_EQ(sent[item], 1) << item.first << item.second << ": " << counts;
    for (uint32_t palette : {0x1004u, 0x2001u, 0x3001u, 0x4001u}) EXPECT_GE(sent[std::make_pair('F', palette)], 1) << palette << ": " << counts;
    for (const auto& [item, n] : sent) EXPECT_LE(n, 2) << item.first << item.second << ": " << counts;
}

// The patch edits below as the console running the steps holds them: "" when it holds all three.
std::string missing_patch_edits() {
    std::string missing;
    const ChannelSlot* dimmer = slot_of(1);
    if (!dimmer || dimmer->gel != parse_gel_number("L201")) missing += " dimmer-gel";
    const ChannelSlot* pan = slot_of(spot_channel + 2);
    if (!pan || !(pan->patch_flags & patch_inverted)) missing += " pan-invert";
    if (!dimmer || dimmer->low_level == 0) missing += " dimmer-min";
    return missing;
}

// Every step says whether the console holds the three patch edits ("holds the edits as 1" with
// its ms state).
std::vector<DeskStep> watch_patch_edits_steps() {
    std::vector<DeskStep> steps;
    for (int i = 0; i < 3000; ++i)
        steps.push_back([] {
            const std::string missing = missing_patch_edits();
            if (missing.empty()) std::printf("holds the edits as %u\n", unsigned(ms_state));
            else std::printf("missing%s\n", missing.c_str());
            std::fflush(stdout);
        });
    return steps;
}

// The master's operator: once the test leaves the mark "edit-now", in PATCH's Heads view a gel
// on the dimmer (a patch change, after which the slave asks for a fresh save and fetches the
// show); as soon as that save is made, while the slave fetches it, the spot's pan inverted and, in
// the Channels view, the dimmer's minimum.
std::vector<DeskStep> edit_during_resync_steps() {
    std::vector<DeskStep> steps;
    for (int i = 0; i < 3000; ++i)
        steps.push_back([] {
            static int stage = 0;
            static uint32_t saved_before = 0;
            const std::string mark = std::string(std::getenv("HOME")) + "/edit-now";
            const auto head_row = [](uint32_t head) {
                uint32_t row = 0;
                while (row < 64 && patch_row_head(patch_view_heads, row) != head) ++row;
                return row;
            };
            switch (stage) {
            case 0:
                if (access(mark.c_str(), F_OK) != 0) return;
                post_window_message(patch_window_id, message_command, command_open, 0);
                post_window_message(patch_window_id, message_command, command_soft_button, 200);   // Heads view
                for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
                break;
            case 1: {
                const ConsoleWindow* w = console_window(patch_window_id);
                // Once the window lists the heads.
                if (!w || (w->view & 0xff) != patch_view_heads || head_row(spot_channel) * w->columns + 6 >= w->item_count)
                    return;
                saved_before = show_saved_tick;
                set_command_line_text("L201");
                const int set = w ? patch_set_item(head_row(1) * w->columns + 5) : 0;   // gel
                set_command_line_text("");
                std::printf("master gel %d\n", set);
                break;
            }
            case 2: {
                if (show_saved_tick == saved_before) return;   // not saved for the slave yet
                const ConsoleWindow* w = console_window(patch_window_id);
                set_command_line_text("1");
                const int set = w ? patch_set_item(head_row(spot_channel) * w->columns + 6) : 0;   // pan invert
                set_command_line_text("");
                post_window_message(patch_window_id, message_command, command_soft_button, 201);   // Channels view
                for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
                std::printf("master inverted %d\n", set);
                break;
            }
            case 3: {
                const ConsoleWindow* w = console_window(patch_window_id);
                // Once the window lists the channels.
                if (!w || (w->view & 0xff) != patch_view_channels || w->columns <= 5 || w->item_count <= 5) return;
                set_command_line_text("10");
                const int set = w ? patch_set_item(5) : 0;   // the dimmer's minimum
                set_command_line_text("");
                std::printf("master edited %d:%s\n", set, missing_patch_edits().c_str());
                break;
            }
            default: return;
            }
            ++stage;
            std::fflush(stdout);
        });
    return steps;
}

// Two consoles of a session (mode 2): the master's gel edit makes the slave fetch its show again,
// and the invert and minimum the master makes while that show is on its way still reach the
// slave; it keeps them when it takes over and outputs the pan as the master did.
// What a console's show holds, as "cues <n> heads <n>".
std::string held_show_summary() {
    int cues = 0, heads = 0;
    for (const Cue* c : cue_table) cues += c != nullptr;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) ++heads;
    return "cues " + std::to_string(cues) + " heads " + std::to_string(heads);
}

// The master's operator: once the test leaves the mark "load-now" in its home, loads the show file
// show/damaged.shw as SETUP's file chooser does, and says what the console holds then.
std::vector<DeskStep> load_damaged_show_steps() {
    std::vector<DeskStep> steps;
    for (int i = 0; i < 400; ++i)
        steps.push_back([] {
            static int stage = 0;
            const std::string mark = std::string(std::getenv("HOME")) + "/load-now";
            if (stage == 0 && access(mark.c_str(), F_OK) == 0) {
                std::printf("master holds %s before the load\n", held_show_summary().c_str());
                load_show_via_setup("show/damaged.shw");
                stage = 1;
            } else if (stage == 1) {
                std::printf("master holds %s after the load\n", held_show_summary().c_str());
                stage = 2;
            }
            std::fflush(stdout);
        });
    return steps;
}

// A slave says what its show holds whenever that changes.
std::vector<DeskStep> watch_held_show_steps() {
    std::vector<DeskStep> steps;
    for (int i = 0; i < 400; ++i)
        steps.push_back([] {
            static std::string said;
            const std::string now = held_show_summary();
            if (now == said) return;
            said = now;
            std::printf("slave holds %s\n", now.c_str());
            std::fflush(stdout);
        });
    return steps;
}

// A copy of the show with one bad number in a 3D-layout (H) record, loaded on the master, is
// refused: the master keeps the show it held, and the slave holds that same show.
TEST_F(ConsoleSessionTest, ADamagedShowLoadedOnTheMasterLeavesMasterAndSlaveHoldingTheSameShow) {
    for (int i = 0; i < 2; ++i) {
        ShowFolderSpec show = session_show(home(i), hosts[i].address.c_str(), 2);
        show.layout_heads = true;
        std::string why;
        ASSERT_TRUE(write_show_folder(show, why)) << why;
    }
    {
        const QString show = QString::fromStdString(show_folder_data_path(home(0))) + "/show/";
        QFile good(show + "net.shw");
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        QByteArray bytes = good.readAll();
        // The first digit of the first layout item's first field, one bit off ('0' reads 'p').
        const int item = bytes.indexOf("\nH,") + 3;
        ASSERT_GT(item, 3);
        ASSERT_EQ(bytes[item], '0');
        bytes[item] = char(bytes[item] ^ 0x40);
        QFile damaged(show + "damaged.shw");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly) && damaged.write(bytes) == bytes.size());
    }
    const auto start_with = [this](int i, std::vector<DeskStep> steps) {
        const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(own, 0);
        ASSERT_TRUE(enter_network_namespace(hosts[i].ns));
        consoles[i] = start_console_desk_child(home(i), desk_output(i), std::move(steps), 500ms);
        const bool back = setns(own, CLONE_NEWNET) == 0;
        close(own);
        ASSERT_TRUE(back);
        ASSERT_GT(consoles[i], 0);
    };
    ASSERT_NO_FATAL_FAILURE(start_with(0, load_damaged_show_steps()));
    ASSERT_TRUE(log_shows(0, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(0));
    ASSERT_NO_FATAL_FAILURE(start_with(1, watch_held_show_steps()));
    ASSERT_TRUE(log_shows(1, "Synced to master show file", 25s)) << console_log_text(home(1));

    QFile mark(QString::fromStdString(home(0) + "/load-now"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    ASSERT_TRUE(desk_shows("after the load\n", 20s, 0)) << run_command("cat '" + desk_output(0) + "'");
    const std::string master = run_command("cat '" + desk_output(0) + "'");
    const size_t at = master.find("master holds ");
    ASSERT_NE(at, std::string::npos) << master;
    const std::string held = master.substr(at + 13, master.find(" before the load", at) - at - 13);
    EXPECT_NE(held, "cues 0 heads 0") << master;
    EXPECT_NE(master.find("master holds " + held + " after the load"), std::string::npos) << master;
    // Time for anything the load sent to reach the slave; its show is then the master's.
    std::this_thread::sleep_for(5s);
    const std::string slave = run_command("cat '" + desk_output(1) + "'");
    const size_t last = slave.rfind("slave holds ");
    ASSERT_NE(last, std::string::npos) << slave;
    EXPECT_EQ(slave.substr(last + 12, slave.find('\n', last) - last - 12), held) << slave << master;
}

TEST_F(ConsoleSessionTest, PatchEditsMadeWhileTheSlaveFetchesTheShowReachIt) {
    pcap = scratch + "/resync.pcap";
    ASSERT_NO_FATAL_FAILURE(start_capture(1, "udp port 6454", 120, pcap));
    for (int i = 0; i < 2; ++i) {
        ShowFolderSpec show = session_show(home(i), hosts[i].address.c_str(), 2);
        show.spots = 1;
        std::string why;
        ASSERT_TRUE(write_show_folder(show, why)) << why;
    }
    const auto start_with = [this](int i, std::vector<DeskStep> steps) {
        const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(own, 0);
        ASSERT_TRUE(enter_network_namespace(hosts[i].ns));
        // Steps close together, so that the master edits while the slave's fetch is under way.
        consoles[i] = start_console_desk_child(home(i), desk_output(i), std::move(steps), 20ms);
        const bool back = setns(own, CLONE_NEWNET) == 0;
        close(own);
        ASSERT_TRUE(back);
        ASSERT_GT(consoles[i], 0);
    };
    ASSERT_NO_FATAL_FAILURE(start_with(0, edit_during_resync_steps()));
    ASSERT_TRUE(log_shows(0, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(0));
    ASSERT_NO_FATAL_FAILURE(start_with(1, watch_patch_edits_steps()));
    ASSERT_TRUE(log_shows(1, "Synced to master show file", 25s)) << console_log_text(home(1));

    QFile mark(QString::fromStdString(home(0) + "/edit-now"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    ASSERT_TRUE(desk_shows("master edited 1:\n", 20s, 0))
        << run_command("tail -5 '" + desk_output(0) + "'") << console_log_text(home(0));
    ASSERT_TRUE(log_shows(1, "Master patch changed.  Resyncing...", 10s)) << console_log_text(home(1));
    const auto after_resync = [this] {
        const std::string text = console_log_text(home(1));
        const size_t at = text.find("Master patch changed.  Resyncing...");
        return at == std::string::npos ? std::string() : text.substr(at);
    };
    ASSERT_TRUE(text_appears(after_resync, "Synced to master show file", 30s)) << console_log_text(home(1));
    const std::string slave_output = desk_output(1);
    const auto latest = [&] {
        const std::string text = run_command("tail -1 '" + slave_output + "'");
        return text.find("holds the edits as 2") != std::string::npos ? text : std::string();
    };
    EXPECT_TRUE(text_appears(latest, "holds the edits as 2", 15s))
        << run_command("tail -3 '" + slave_output + "'") << console_log_text(home(1)) << console_log_text(home(0));

    // The pan channel the master outputs now (inverted), and the new master's after the takeover.
    const double edited = master_lives_on();
    std::vector<ArtDmxFrame> master = frames_of(0);
    ASSERT_FALSE(master.empty());
    ASSERT_GT(master.back().levels.size(), spot_channel + 2);
    const uint8_t pan_out = master.back().levels[spot_channel + 1];
    kill_master();
    ASSERT_TRUE(log_shows(1, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(1));
    EXPECT_TRUE(desk_shows("holds the edits as 1", 10s)) << run_command("tail -3 '" + slave_output + "'");
    std::vector<ArtDmxFrame> second;
    ASSERT_TRUE(text_appears([&] {
        second = frames_of(1);
        return !second.empty() && second.back().time > edited + 3.0 ? "on" : "";
    }, "on", 20s)) << "the new master sent no ArtDmx";
    ASSERT_GT(second.back().levels.size(), spot_channel + 2);
    EXPECT_EQ(int(second.back().levels[spot_channel + 1]), int(pan_out));
    EXPECT_EQ(int(second.back().levels[0]), int(master.back().levels[0]));
}

// A console of a session (mode 2) as SETUP's configure step leaves it, started before anything
// was patched: no show, universe 1 on Art-Net Port-Address 1 but not switched on; a detect time
// of 20 s.
void fresh_session() {
    for (const auto& [id, value] : configured_session(2)) set_setup_value(id, value);
    set_setup_value(129, 667);   // "Hot takeover detect time"
    settings_record_state.universes.flags[0] = universe_artnet_output | 1;
}

// The host's clock, as the capture stamps its frames.
double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The number the desk printed after the text ("" when it has not).
double printed_number(const std::string& output, const std::string& text) {
    const size_t at = output.find(text);
    return at == std::string::npos ? 0.0 : std::atof(output.c_str() + at + text.size());
}

// The master's operator, once the test leaves the mark "patch-now": in PATCH's Heads view the
// generic dimmer (SHIFT CHOOSE DIMMER), "10@1-1" and PATCH IT; PB1's fader up, "1 THRU 5 FULL
// ENTER", REC onto PB1, CLEAR, GO on PB1.
std::vector<DeskStep> patch_and_go_steps() {
    std::vector<DeskStep> steps;
    for (int i = 0; i < 400; ++i)
        steps.push_back([] {
            static int stage = 0;
            const auto deliver = [] {
                for (int pass = 0; pass < 8 && queued_window_messages() > 0; ++pass) drain_window_messages();
            };
            switch (stage) {
            case 0:
                if (access((std::string(std::getenv("HOME")) + "/patch-now").c_str(), F_OK) != 0) return;
                post_window_message(patch_window_id, message_command, command_open, 0);
                post_window_message(patch_window_id, message_command, command_soft_button, 200);   // Heads view
                deliver();
                set_key_down(key_shift, 1);
                post_window_message(patch_window_id, message_command, command_soft_button, 205);
                deliver();
                set_key_down(key_shift, 0);
                set_command_line_text("10@1-1");
                post_window_message(patch_window_id, message_command, command_soft_button, 206);
                deliver();
                if (patch_state.pending == pending_first_patch) {
                    set_command_line_text("N");
                    post_window_message(patch_window_id, message_command, command_key, 0x800000 | key_enter);
                    deliver();
                }
                post_window_message(patch_window_id, message_close, 0, 0);
                deliver();
                std::printf("master patched %u heads at %.3f\n", unsigned(patched_head_count), wall_seconds());
                break;
            case 1:
                post_main_fader(0, 255);
                for (uint32_t k : {uint32_t('1'), uint32_t(key_thru), uint32_t('5'), uint32_t(key_full), uint32_t(key_enter)})
                    press_panel_key(k);
                break;
            case 2:
                press_panel_key(key_record);
                press_panel_key(key_select_1);
                break;
            case 3: press_panel_key(key_clear); break;
            case 4:
                press_panel_key(key_go_1);
                std::printf("master pressed GO at %.3f\n", wall_seconds());
                break;
            default: return;
            }
            ++stage;
            std::fflush(stdout);
        });
    return steps;
}

struct FreshSessionTest : ConsoleSessionTest {
    FreshSessionTest() { net_prefix = "cvd"; }

    // Console i, fresh, as a desk that the operator works (the steps), forked in its host.
    void start_fresh_desk(int i, std::vector<DeskStep> steps) {
        ASSERT_TRUE(write_status(home(i), hosts[i].address.c_str(), 0, fresh_session));
        const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(own, 0);
        ASSERT_TRUE(enter_network_namespace(hosts[i].ns));
        consoles[i] = start_console_desk_child(home(i), desk_output(i), std::move(steps), 500ms);
        const bool back = setns(own, CLONE_NEWNET) == 0;
        close(own);
        ASSERT_TRUE(back);
        ASSERT_GT(consoles[i], 0);
    }
};

// The session is set up on two fresh consoles before anything is patched; then the master's
// operator patches, records and plays PB1. The master's ArtDmx is on the wire within a second of
// the patch, with the cue within a second of GO, and OLA receives it; the slave outputs nothing.
TEST_F(FreshSessionTest, AMasterPromotedBeforeThePatchOutputsWhatItPatches) {
    std::string why;
    ASSERT_TRUE(ola.start_node_in(hosts[2].ns, hosts[2].address, why)) << why;
    ASSERT_TRUE(ola.patch_input(0, 1)) << "ola_patch of the node's input port to universe 1 failed";
    recording = std::make_unique<OlaRecording>(ola, 1, "fresh");
    ASSERT_TRUE(recording->started());
    pcap = scratch + "/fresh.pcap";
    ASSERT_NO_FATAL_FAILURE(start_capture(2, "udp port 6454", 150, pcap));
    ASSERT_NO_FATAL_FAILURE(start_fresh_desk(0, patch_and_go_steps()));
    ASSERT_TRUE(log_shows(0, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(0));
    start(1, 0, fresh_session);
    ASSERT_TRUE(log_shows(1, "Master clash - demoting to Slave", 20s)) << console_log_text(home(1));
    ASSERT_TRUE(log_shows(1, "Synced to master show file", 30s)) << console_log_text(home(1)) << console_log_text(home(0));

    QFile mark(QString::fromStdString(home(0) + "/patch-now"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    ASSERT_TRUE(desk_shows("master pressed GO at ", 20s, 0)) << run_command("cat '" + desk_output(0) + "'");
    const std::string desk = run_command("cat '" + desk_output(0) + "'");
    EXPECT_NE(desk.find("master patched 10 heads"), std::string::npos) << desk;
    const double patched = printed_number(desk, " heads at "), went = printed_number(desk, "master pressed GO at ");
    ASSERT_GT(patched, 0.0) << desk;

    std::vector<ArtDmxFrame> master;
    const auto lit = [&] {
        master = artdmx_frames(pcap, hosts[0].address, "frame.time_epoch");
        for (const ArtDmxFrame& f : master)
            if (!f.levels.empty() && f.levels[0] == 255) return true;
        return false;
    };
    EXPECT_TRUE(test_waits::wait_until(lit, 10000)) << "the master never sent the cue\n" << console_log_text(home(0));
    ASSERT_FALSE(master.empty()) << "the master sent no ArtDmx\n" << console_log_text(home(0));
    EXPECT_LE(master.front().time, patched + 1.0) << "first ArtDmx " << master.front().time - patched << " s after the patch";
    double first_lit = 0.0;
    for (const ArtDmxFrame& f : master)
        if (!f.levels.empty() && f.levels[0] == 255) {
            first_lit = f.time;
            break;
        }
    EXPECT_GT(first_lit, 0.0);
    EXPECT_LE(first_lit, went + 1.0) << "the cue came " << first_lit - went << " s after GO";
    // OLA's node received it.
    EXPECT_TRUE(test_waits::wait_until([&] {
        for (const std::string& f : recording->frames_so_far())
            if (std::atoi(f.c_str()) == 255) return true;
        return false;
    }, 10000)) << "OLA never received the cue";
    stop_capture();
    EXPECT_TRUE(frames_of(1).empty()) << "the slave output while the master lived";
}

// The slave's clock, 25 times as fast as its engine's from the moment it holds the master's show.
uint32_t fast_from_tick = 0, fast_from_engine = 0;
uint32_t fast_tick() { return fast_from_tick + (engine::engine_tick_for_log() - fast_from_engine) * 25; }

// The slave's steps: once synchronised, the fast clock; then how long it has run on it.
std::vector<DeskStep> fast_clock_steps() {
    std::vector<DeskStep> steps;
    for (int i = 0; i < 2000; ++i)
        steps.push_back([] {
            static bool fast = false;
            if (!fast) {
                if (!(show_sync_flags & 0x4)) return;
                fast_from_engine = engine::engine_tick_for_log();
                fast_from_tick = current_engine_tick();
                set_engine_tick_source(&fast_tick, nullptr);
                fast = true;
                std::printf("slave clock runs fast\n");
            }
            std::printf("slave clock on for %u min\n", unsigned(double(current_engine_tick() - fast_from_tick) / 33.3333 / 60));
            std::fflush(stdout);
        });
    return steps;
}

// Two fresh consoles of a session, the master never having loaded a show: once the slave holds the
// master's show, an hour passes on its clock while it walks its counters to the master; the master
// finds every page as the slave has it and resends none.
TEST_F(FreshSessionTest, ASyncedPairLeftForAnHourResendsNoPage) {
    pcap = scratch + "/hour.pcap";
    ASSERT_NO_FATAL_FAILURE(start_capture(1, "tcp port 4911", 400, pcap));
    start(0, 0, fresh_session);
    ASSERT_TRUE(log_shows(0, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(0));
    ASSERT_NO_FATAL_FAILURE(start_fresh_desk(1, fast_clock_steps()));
    ASSERT_TRUE(log_shows(1, "Synced to master show file", 30s)) << console_log_text(home(1)) << console_log_text(home(0));
    ASSERT_TRUE(desk_shows("slave clock runs fast", 10s)) << run_command("tail -3 '" + desk_output() + "'");
    ASSERT_TRUE(desk_shows("slave clock on for 60 min", 200s)) << run_command("tail -3 '" + desk_output() + "'");
    stop_capture();

    // The slave walked its counters, pages included, to the master.
    int page_tables = 0, pages_resent = 0;
    for (const LinkMessage& m : link_messages(pcap)) {
        if (m.bytes.size() < 44) continue;
        const uint16_t type = comms_message_type(m.bytes.data());
        if (type == 31 && m.from == hosts[1].address && get_u16(m.bytes.data() + 12) == 6) ++page_tables;
        if (type == comms_item_sync && m.from == hosts[0].address && m.bytes.size() > 36 && m.bytes[36] == 'B') ++pages_resent;
    }
    EXPECT_GE(page_tables, 1) << "the slave sent no page counters";
    EXPECT_EQ(pages_resent, 0);
    const std::string master_log = console_log_text(home(0));
    EXPECT_EQ(master_log.find("MC mismatch Bank"), std::string::npos) << master_log.substr(0, 4000);
    const std::string slave_log = console_log_text(home(1));
    EXPECT_EQ(slave_log.find("Dropped comms"), std::string::npos) << slave_log.substr(0, 4000);
    EXPECT_EQ(slave_log.find("Promoting to Master"), std::string::npos);
}

// A session whose consoles take remote text again ("Ethernet remote protocol" rx without header,
// set after SETUP's configure step reset it) and allow the third host: the slave follows the master
// as configure leaves it (its sync addresses the master's). Remote text from the allowed host is
// refused by both, each saying why: the master takes none in a session (and still empties its
// port), the slave obeys only its master.
TEST_F(FreshSessionTest, RemoteTextInASessionIsRefusedWithItsReason) {
    const std::string allow = std::string(session_allow_list) + " " + hosts[2].address;
    const auto remote_session = [allow](uint32_t master) {
        return [allow, master] {
            fresh_session();
            set_setup_value(opt_ethernet_remote_protocol, 32769);   // "Keldwyn Rem (rx no header)"
            set_setup_text_value(opt_remote_allow_list, allow.c_str());
            set_setup_value(134, master);                    // "Show data sync IP"
            set_setup_value(opt_playback_sync_ip, master);
        };
    };
    start(0, 0, remote_session(0));
    ASSERT_TRUE(log_shows(0, "No Master found.  Promoting to Master", 15s)) << console_log_text(home(0));
    start(1, 0, remote_session(inet_addr(hosts[0].address.c_str())));
    ASSERT_TRUE(log_shows(1, "Set MS state SLAVE", 20s)) << console_log_text(home(1));

    const char go[] = "5G";
    for (int i = 0; i < 40; ++i) {
        send_from_stranger(hosts[0].address, 6553, go, 2);
        send_from_stranger(hosts[1].address, 6553, go, 2);
    }
    EXPECT_TRUE(log_shows(0, "Refused remote text from 127.10.0.3: the master of a net session takes no remote text", 10s))
        << console_log_text(home(0));
    EXPECT_TRUE(log_shows(1, "Refused remote text from 127.10.0.3: a slave of a net session obeys only its master 127.10.0.1",
                          10s))
        << console_log_text(home(1));
    for (int i = 0; i < 2; ++i) {
        const std::string log = console_log_text(home(i));
        EXPECT_EQ(log.find("Refused remote text from untrusted"), std::string::npos) << log;
        // Once per sender and reason.
        size_t refusals = 0;
        for (size_t at = log.find("Refused remote text from 127.10.0.3"); at != std::string::npos;
             at = log.find("Refused remote text from 127.10.0.3", at + 1))
            ++refusals;
        EXPECT_EQ(refusals, 1u) << log;
    }
    // Nothing waits on the master's port.
    const auto waiting = [this] {
        return run_command("ip netns exec " + hosts[0].ns + " ss -Huan 'sport = :6553' | awk '{print $2}'");
    };
    EXPECT_TRUE(text_appears(waiting, "0\n", 5s)) << waiting();
}

}  // namespace
