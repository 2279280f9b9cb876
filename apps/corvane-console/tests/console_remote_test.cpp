// The started console driven from outside: remote text by UDP from the configured sender (and not
// from any other host), and over a serial line, with OLA watching the playback's cue on the wire.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/corvane-console/tests/console_process.h"
#include "core/input/setup_options.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "core/files/dmx_input_wings.h"
#include "core/files/settings_record.h"
#include "core/output/artnet_codec.h"
#include "core/output/universe_settings.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"
#include "core/platform/tests/test_waits.h"
#include "core/remote/tests/jack_midi_peer.h"
#include "core/remote/tests/private_session_bus.h"
#include "core/remote/position_tracker.h"
#include "core/remote/wyg_link.h"

namespace {

using namespace std::chrono_literals;

constexpr uint16_t remote_port = 7700;
// Playback 1 takes page 1's stack at full (the playback status command) and GOes. The console
// does not load the page stacks at start yet, so a lone "1G" finds no stack.
constexpr const char* go_text = "70,1,1,1,256,0H1G";

std::string cue_channels() {
    std::string s;
    for (const ShowFolderLevel& l : cycle_cue_levels)
        if (l.level) s += std::to_string(l.channel) + "=" + std::to_string(l.level) + " ";
    return s;
}

struct ConsoleRemoteTest : ::testing::Test {
    OlaPeerNetwork net;
    std::string home;
    ShowFolderSpec spec;
    pid_t console = 0;
    int recordings = 0;

    void SetUp() override {
        if (!program_available("socat")) GTEST_SKIP() << "socat is not installed (scripts/install-deps.sh test)";
        std::string why;
        if (!net.start(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(net.patch_input(0, 1)) << "ola_patch of the node's input port to universe 1 failed";
        home = make_scratch_folder("cv-console-remote");
        ASSERT_FALSE(home.empty());
        spec.home = home;
    }
    void TearDown() override {
        if (console > 0) stop_console_program(console);
        if (!home.empty()) run_command("rm -rf '" + home + "'");
    }

    void start_console(const std::function<bool()>& before = {}) {
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        OlaRecording output(net, 1, "start" + std::to_string(++recordings));
        ASSERT_TRUE(output.started());
        console = start_console_program(home, home + "/console-output.txt", [this, before] {
            return net.enter_console() && (!before || before());
        });
        ASSERT_GT(console, 0);
        // The start-up and the output hold-off after it: over when OLA records the console's output.
        ASSERT_TRUE(test_waits::wait_until([&] { return !output.frames_so_far().empty(); }, 60000))
            << "no output from the started console\n" << console_text();
    }

    std::string console_text() {
        return console_log_text(home) + run_command("cat '" + home + "/console-output.txt' 2>/dev/null");
    }

    // Frames of universe 1 for a while, or until the cue's levels show.
    std::vector<std::string> frames_for(std::chrono::milliseconds limit, bool until_lit) {
        OlaRecording recording(net, 1, "remote" + std::to_string(++recordings));
        EXPECT_TRUE(recording.started());
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(250ms);
            if (!until_lit) continue;
            std::ifstream in(recording.file);
            std::stringstream s;
            s << in.rdbuf();
            if (s.str().find("255,0,0,0,0,0,0,0,0,255,128") != std::string::npos) break;
        }
        std::vector<std::string> frames;
        EXPECT_TRUE(recording.stop(frames));
        return frames;
    }

    // A second address on the node's host, for a sender that is not obeyed.
    void add_untrusted_address() {
        int status = 0;
        const std::string added = in_peer_shell(
            std::string("ip addr add ") + untrusted_address + "/24 dev \\$(ip -o -4 addr show | grep 127.10.0.2 | cut -d' ' -f2)",
            &status);
        ASSERT_EQ(status, 0) << added;
    }
    static constexpr const char* untrusted_address = "127.10.0.3";

    // A shell line run whole in the node's namespace.
    std::string in_peer_shell(const std::string& line, int* status) { return net.in_peer("sh -c \"" + line + "\"", status); }

    void send_from(const char* address, const std::string& text, uint16_t port = remote_port) {
        int status = 0;
        const std::string out = in_peer_shell("printf " + text + " | socat -u - UDP-SENDTO:" +
                                                  std::string(OlaPeerNetwork::console_address) + ":" +
                                                  std::to_string(port) + ",bind=" + address,
                                              &status);
        ASSERT_EQ(status, 0) << out;
    }

    // A console hello (Art-Net 0x2051) from the address, speaking for the console at `written`.
    void send_console_hello_from(const char* address, const char* written) {
        std::string packet("Art-Net\0\x51\x20\0\0", 12);
        std::string record(248, '\0');
        const uint32_t ip = inet_addr(written);
        std::memcpy(record.data(), &ip, 4);
        packet += record;
        const std::string path = home + "/hello.bin";
        std::ofstream(path, std::ios::binary) << packet;
        int status = 0;
        const std::string out = in_peer_shell("socat -u OPEN:" + path + " UDP-SENDTO:" +
                                                  std::string(OlaPeerNetwork::console_address) + ":6454,bind=" + address,
                                              &status);
        ASSERT_EQ(status, 0) << out;
    }
};

TEST_F(ConsoleRemoteTest, UdpRemoteTextFromTheConfiguredSenderOnlyGoesThePlayback) {
    spec.setup_values = {{85, 0x8001}, {86, remote_port}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    ASSERT_NO_FATAL_FAILURE(add_untrusted_address());
    start_console();

    send_from(untrusted_address, go_text);
    std::vector<std::string> frames = frames_for(2500ms, false);
    ASSERT_FALSE(frames.empty()) << "OLA received no ArtDmx\n" << console_text();
    EXPECT_EQ(lit_channels(frames.back()), "dark") << "a host that is not trusted went the playback";

    send_from(OlaPeerNetwork::peer_address, go_text);
    frames = frames_for(6s, true);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_EQ(lit_channels(frames.back()), cue_channels()) << console_text();
    EXPECT_NE(console_text().find("Remote protocol port 7700 open"), std::string::npos) << console_text();
}

// A pair of linked pseudo-terminals: the far end's path, and the console's end, which the
// console's own mount namespace puts where COM1 is.
struct SerialLine {
    pid_t link = -1;
    std::string far_end, device;
    bool start(const std::string& home) {
        const std::string a = home + "/serial-a", b = home + "/serial-b";
        link = spawn({"socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b}, home + "/socat.log");
        if (link <= 0) return false;
        for (int i = 0; i < 50 && (access(a.c_str(), F_OK) || access(b.c_str(), F_OK)); ++i) std::this_thread::sleep_for(100ms);
        char target[256] = {};
        if (access(b.c_str(), F_OK) != 0 || readlink(b.c_str(), target, sizeof target - 1) <= 0) return false;
        far_end = a;
        device = target;
        return true;
    }
    std::function<bool()> mounted_as_com1() const {
        return [device = device] {
            return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   mount(device.c_str(), "/dev/ttyS0", nullptr, MS_BIND, nullptr) == 0;
        };
    }
    ~SerialLine() {
        if (link > 0) stop_process(link);
    }
};
// "1,80I" from the trusted sender puts the show's dimmer at 80 %: 204 on the wire.
TEST_F(ConsoleRemoteTest, AChannelIntensityFromRemoteTextReachesTheWire) {
    spec.setup_values = {{85, 0x8001}, {86, remote_port}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    send_from(OlaPeerNetwork::peer_address, "1,80I");
    const std::vector<std::string> frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_EQ(lit_channels(frames.back()), "1=204 ") << console_text();
}

// A channel intensity whose per cent is left out reads it as 0: "1I" takes the dimmer back down.
TEST_F(ConsoleRemoteTest, AChannelIntensityWithoutItsPerCentSetsTheChannelToZero) {
    spec.setup_values = {{85, 0x8001}, {86, remote_port}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    send_from(OlaPeerNetwork::peer_address, "1,80I");
    std::vector<std::string> frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty()) << console_text();
    ASSERT_EQ(lit_channels(frames.back()), "1=204 ") << console_text();
    send_from(OlaPeerNetwork::peer_address, "1I");
    frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_EQ(lit_channels(frames.back()), "dark") << console_text();
}

// Heads set from remote text and recorded into a cue by number: with the programmer cleared the
// wire is dark, and testing the cue brings its level back.
TEST_F(ConsoleRemoteTest, ACueRecordedFromRemoteTextPlaysFromTheStore) {
    spec.setup_values = {{85, 0x8001}, {86, remote_port}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    send_from(OlaPeerNetwork::peer_address, "1,1H5,50H");
    std::vector<std::string> frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty()) << console_text();
    ASSERT_EQ(lit_channels(frames.back()), "1=127 ") << console_text();
    send_from(OlaPeerNetwork::peer_address, "23,2H");
    send_from(OlaPeerNetwork::peer_address, "9H");
    frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(lit_channels(frames.back()), "dark") << console_text();
    send_from(OlaPeerNetwork::peer_address, "80,2H");
    frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(lit_channels(frames.back()), "1=127 ") << "cue 2 was not recorded\n" << console_text();
}

// A remote intensity with a time fades the selected head over it on the wire: two seconds into a
// ten-second fade it is not yet at full, and it gets there.
TEST_F(ConsoleRemoteTest, ARemoteLevelWithATimeFadesOnTheWire) {
    spec.setup_values = {{85, 0x8001}, {86, remote_port}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    send_from(OlaPeerNetwork::peer_address, "1,1H5,100,10H");
    std::vector<std::string> frames = frames_for(2s, false);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_NE(lit_channels(frames.back()), "1=255 ") << "the level came at once\n" << console_text();
    std::string seen;
    for (int tries = 0; tries < 12 && seen != "1=255 "; ++tries) {
        frames = frames_for(2s, false);
        seen = frames.empty() ? std::string("no frames") : lit_channels(frames.back());
    }
    EXPECT_EQ(seen, "1=255 ") << "the fade did not end at the level sent\n" << console_text();
}

// With remote control on, "90,12H" saves the show as show0012.shw in the show folder and
// "91,12H" loads it back: a cue recorded after the save is gone, the one saved with it plays.
TEST_F(ConsoleRemoteTest, ANumberedShowSavedFromRemoteTextLoadsBackFromTheShowFolder) {
    spec.setup_values = {{85, 0x8001}, {86, remote_port}, {132, inet_addr(OlaPeerNetwork::peer_address)}, {125, 1}};
    start_console();
    send_from(OlaPeerNetwork::peer_address, "1,1H5,50H23,2H9H90,12H");
    const std::string saved = home + "/Documents/Corvane/show/show0012.shw";
    ASSERT_TRUE(test_waits::wait_until([&] { return access(saved.c_str(), F_OK) == 0; }, 10000))
        << "no " << saved << "\n" << console_text();
    send_from(OlaPeerNetwork::peer_address, "1,1H5,100H23,3H9H80,3H");
    std::vector<std::string> frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty()) << console_text();
    ASSERT_EQ(lit_channels(frames.back()), "1=255 ") << "cue 3 was not recorded\n" << console_text();
    send_from(OlaPeerNetwork::peer_address, "91,12H");
    frames = frames_for(3s, false);
    send_from(OlaPeerNetwork::peer_address, "80,3H");
    frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(lit_channels(frames.back()), "dark") << "the saved show was not loaded\n" << console_text();
    send_from(OlaPeerNetwork::peer_address, "80,2H");
    frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(lit_channels(frames.back()), "1=127 ") << "cue 2 of the saved show does not play\n" << console_text();
}

TEST_F(ConsoleRemoteTest, SerialRemoteTextAtItsLineSettingsGoesThePlayback) {
    if (access("/dev/ttyS0", F_OK) != 0) GTEST_SKIP() << "no /dev/ttyS0 to stand the pseudo-terminal in for";
    SerialLine serial;
    ASSERT_TRUE(serial.start(home)) << "socat made no pseudo-terminals";
    const std::string a = serial.far_end, device = serial.device;
    // COM1 at 38400 baud, even parity, 8 data bits, 1 stop bit, remote text received.
    spec.setup_values = {{102, 1}, {103, 2}, {104, 1}, {105, 0}, {106, 0}, {107, 1}};
    start_console(serial.mounted_as_com1());

    termios line{};
    const int probe = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    ASSERT_EQ(tcgetattr(probe, &line), 0);
    close(probe);
    EXPECT_EQ(cfgetispeed(&line), speed_t(B38400));
    // A pseudo-terminal keeps its own character size and parity; the stop bits it takes.
    EXPECT_FALSE(line.c_cflag & CSTOPB);

    const int end = open(a.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(end, 0);
    // Noise without a command letter, then a command split across two reads.
    const std::string noise(1500, '-');
    ASSERT_EQ(write(end, noise.data(), noise.size()), ssize_t(noise.size()));
    std::this_thread::sleep_for(300ms);
    for (const std::string part : {"70,1,1,1,25", "6,0H1,10", "0L1G"}) {
        ASSERT_EQ(write(end, part.data(), part.size()), ssize_t(part.size()));
        std::this_thread::sleep_for(300ms);
    }
    close(end);
    const std::vector<std::string> frames = frames_for(6s, true);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_EQ(lit_channels(frames.back()), cue_channels())
        << console_text() << run_command("ls -l /proc/" + std::to_string(console) + "/fd");
    stop_console_program(console);
    EXPECT_EQ(console_text().find("without a command dropped"), std::string::npos) << "the noise is skipped, not dropped";
}

// A serial controller's GO is the console's own playback change: under playback sync it goes on
// over UDP to the consoles that follow, as remote text on the sync port.
TEST_F(ConsoleRemoteTest, ASerialControllersGoReachesTheFollowingConsolesOverUdp) {
    if (access("/dev/ttyS0", F_OK) != 0) GTEST_SKIP() << "no /dev/ttyS0 to stand the pseudo-terminal in for";
    SerialLine serial;
    ASSERT_TRUE(serial.start(home)) << "socat made no pseudo-terminals";
    // COM1 receiving remote text; "Playback sync type" playback messages, sent without a header.
    spec.setup_values = {{102, 1}, {107, 1}, {85, 0x8002}, {86, remote_port}, {131, 1},
                         {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console(serial.mounted_as_com1());
    const std::string heard = home + "/sync.txt";
    pid_t listener = spawn(net.in_peer_ns({"socat", "-u", "UDP4-RECV:" + std::to_string(remote_port) + ",reuseaddr",
                                           "CREATE:" + heard}),
                           home + "/sync-listener.txt");
    ASSERT_GT(listener, 0);
    std::this_thread::sleep_for(500ms);
    const int end = open(serial.far_end.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(end, 0);
    // PB1 takes page 1's stack and is activated, then GOes.
    for (const char* part : {go_text, "1G"}) {
        ASSERT_EQ(write(end, part, std::strlen(part)), ssize_t(std::strlen(part)));
        std::this_thread::sleep_for(500ms);
    }
    close(end);
    std::string text;
    for (int i = 0; i < 40 && text.find("1G") == std::string::npos; ++i) {
        std::this_thread::sleep_for(100ms);
        text = run_command("cat '" + heard + "' 2>/dev/null");
    }
    stop_process(listener);
    EXPECT_NE(text.find("1G"), std::string::npos) << "heard: " << text << "\n" << console_text();
}

// Under wing numbering (playback sync type 39) the main playbacks stand for the first wing's: the
// status round names PB1 as playback 11, with the wing module fitted (the "ostrelwing" marker) and a
// first wing set up as anything but a Fendral/Caddon wing, which keeps its own playbacks. A setup
// without a wing type reads as Fendral/Caddon.
TEST_F(ConsoleRemoteTest, WingNumberingSendsTheMainPlaybacksAsTheFirstWingsWithTheModule) {
    constexpr uint32_t fendral = 0x0008, no_wing = 0x8000;
    const struct {
        bool marker;
        uint32_t first_wing;
        bool as_wing_playbacks;
    } cases[] = {{true, no_wing, true}, {true, fendral, false}, {false, no_wing, false}};
    const std::string marker = show_folder_data_path(home) + "/ostrelwing";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.marker ? "marker, " : "no marker, ") + (c.first_wing == fendral ? "Fendral" : "No Wing"));
        spec.setup_values = {{85, 0x8002}, {86, remote_port}, {131, 39}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
        spec.more_settings = [first_wing = c.first_wing] {
            for (SettingsWingEntry& wing : settings_record_state.wings) wing.words[0] = fendral;
            settings_record_state.wings[0].words[0] = first_wing;
        };
        start_console([marker, with = c.marker] {
            return with ? bool(std::ofstream(marker)) : unlink(marker.c_str()) == 0 || errno == ENOENT;
        });
        const std::string heard = home + "/sync.txt";
        unlink(heard.c_str());
        pid_t listener = spawn(net.in_peer_ns({"socat", "-u", "UDP4-RECV:" + std::to_string(remote_port) + ",reuseaddr",
                                               "CREATE:" + heard}),
                               home + "/sync-listener.txt");
        ASSERT_GT(listener, 0);
        // Many status rounds (five a second); without the wing numbers the round sends nothing.
        std::string text;
        for (int i = 0; i < 50 && text.find("70,20,") == std::string::npos; ++i) {
            std::this_thread::sleep_for(100ms);
            text = run_command("cat '" + heard + "' 2>/dev/null");
        }
        stop_process(listener);
        EXPECT_EQ(text.find("70,11,") != std::string::npos, c.as_wing_playbacks) << "heard: " << text << "\n" << console_text();
        EXPECT_EQ(text.find("70,1,"), std::string::npos) << "PB1 went out under its own number: " << text;
        stop_console_program(console);
    }
}

// Set for the wing fader test link, the serial stage sends every wing fader's level once: three
// bytes each, the fader number 10-29, 0, the level.
TEST_F(ConsoleRemoteTest, TheSerialStageRunsTheDeviceItsProtocolNames) {
    if (access("/dev/ttyS0", F_OK) != 0) GTEST_SKIP() << "no /dev/ttyS0 to stand the pseudo-terminal in for";
    SerialLine serial;
    ASSERT_TRUE(serial.start(home)) << "socat made no pseudo-terminals";
    const int end = open(serial.far_end.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(end, 0);
    spec.setup_values = {{102, 1}, {103, 2}, {107, 256}};
    start_console(serial.mounted_as_com1());
    std::string got;
    char b[256];
    for (int i = 0; i < 50 && got.size() < 60; ++i) {
        const ssize_t n = read(end, b, sizeof b);
        if (n > 0) got.append(b, size_t(n));
        else std::this_thread::sleep_for(100ms);
    }
    close(end);
    ASSERT_GE(got.size(), 60u) << console_text();
    for (int f = 0; f < 20; ++f) EXPECT_EQ(got.substr(size_t(3 * f), 3), std::string({char(10 + f), 0, 0})) << f;
}

// Counts the lines oscdump printed for a message (each after its time tag).
int lines_starting(const std::string& path, const std::string& start) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(" " + start) != std::string::npos) ++n;
    return n;
}

TEST_F(ConsoleRemoteTest, OscFromTheTrustedPeerGoesThePlaybackAndFeedbackReachesOscDump) {
    if (!program_available("oscsend") || !program_available("tshark"))
        GTEST_SKIP() << "oscsend/oscdump (liblo-tools) or tshark is not installed (scripts/install-deps.sh test)";
    // OSC in and out on 8000, feedback to the node's 9000.
    spec.setup_values = {{165, 3}, {163, 8000}, {162, 9000}, {164, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    const std::string dump = home + "/oscdump.txt", pcap = home + "/osc.pcap";
    pid_t oscdump = spawn(net.in_peer_ns({"oscdump", "-L", "9000"}), dump);
    pid_t capture = spawn(net.in_peer_ns({"tshark", "-i", "any", "-f", "udp port 9000", "-w", pcap}), home + "/tshark.txt");
    ASSERT_GT(oscdump, 0);
    ASSERT_GT(capture, 0);
    ASSERT_TRUE(wait_for_capture_start(home + "/tshark.txt")) << run_command("cat '" + home + "/tshark.txt'");

    int status = 0;
    const std::string sent = in_peer_shell(std::string("oscsend 127.10.0.1 8000 /rpc s ") + go_text, &status);
    ASSERT_EQ(status, 0) << sent;
    std::vector<std::string> frames = frames_for(6s, true);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_EQ(lit_channels(frames.back()), cue_channels()) << console_text();

    in_peer_shell("oscsend 127.10.0.1 8000 /feedback/PB+EXEC", &status);
    std::this_thread::sleep_for(300ms);
    in_peer_shell("oscsend 127.10.0.1 8000 /feedback/PB+EXEC", &status);
    // The last playback's line ends the first answer; a second answer would follow it at once.
    const auto answered = std::chrono::steady_clock::now() + 10s;
    while (lines_starting(dump, "/pb/10 f 0.0") == 0 && std::chrono::steady_clock::now() < answered)
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(lines_starting(dump, "/pb/1 f 1.0"), 1) << "playback 1 at full, once\n" << run_command("cat '" + dump + "'");
    for (int n = 2; n <= 10; ++n) EXPECT_EQ(lines_starting(dump, "/pb/" + std::to_string(n) + " f 0.0"), 1) << n;
    stop_process(oscdump);
    stop_process(capture);   // returns once tshark has ended, its file written
    const std::string decoded = run_command("tshark -r '" + pcap + "' --enable-heuristic osc_udp -T fields -e osc.message.header.path 2>/dev/null");
    EXPECT_NE(decoded.find("/pb/10"), std::string::npos) << decoded;
    const std::string malformed = run_command("tshark -r '" + pcap + "' --enable-heuristic osc_udp -Y _ws.malformed 2>/dev/null");
    EXPECT_EQ(malformed, "") << malformed;
}

// Exec feedback and OSC heads of the started console: /feedback/EXEC sends every exec item's state
// once to oscdump (the grid's "Go" cell, item 5, off), /exec/1/5 presses that item, which plays
// PB1's stack on the wire, and an OSC head brought to full sends its level on its address.
TEST_F(ConsoleRemoteTest, OscExecFeedbackReachesOscDumpAndAnExecAddressPressesTheItem) {
    if (!program_available("oscsend")) GTEST_SKIP() << "oscsend/oscdump (liblo-tools) is not installed (scripts/install-deps.sh test)";
    spec.setup_values = {{165, 3}, {163, 8000}, {162, 9000}, {164, inet_addr(OlaPeerNetwork::peer_address)}};
    spec.exec_grid_go = true;
    spec.osc_head = true;
    start_console();
    const std::string dump = home + "/oscdump-exec.txt";
    pid_t oscdump = spawn(net.in_peer_ns({"oscdump", "-L", "9000"}), dump);
    ASSERT_GT(oscdump, 0);
    ASSERT_TRUE(test_waits::wait_until([&] { return !listening_addresses(false, 9000, net.peer_ns).empty(); }, 20000))
        << "oscdump does not listen";
    // The request is one datagram: sent before the console's OSC input is open, it is lost.
    ASSERT_TRUE(test_waits::wait_until([&] { return !listening_addresses(false, 8000, net.console_ns).empty(); }, 20000))
        << "the console's OSC input does not listen";
    int status = 0;
    in_peer_shell("oscsend 127.10.0.1 8000 /feedback/EXEC", &status);
    ASSERT_EQ(status, 0);
    // The answer's line, then a moment in which a second answer would follow it.
    test_waits::wait_until([&] { return lines_starting(dump, "/exec/1/5 f 0.0") > 0; }, 10000);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(lines_starting(dump, "/exec/1/5 f 0.0"), 1) << "the Go item's state, once\n" << run_command("cat '" + dump + "'");
    EXPECT_EQ(lines_starting(dump, "/pb/"), 0) << "playback feedback was not asked for";
    const std::string pressed = in_peer_shell("oscsend 127.10.0.1 8000 /exec/1/5", &status);
    ASSERT_EQ(status, 0) << pressed;
    std::vector<std::string> frames = frames_for(6s, true);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_EQ(lit_channels(frames.back()).find(cue_channels()), 0u) << console_text();
    // The OSC head at channel 20 brought to full by remote text: its level goes out on its own
    // address, once.
    in_peer_shell("oscsend 127.10.0.1 8000 /rpc s 20,100I", &status);
    ASSERT_EQ(status, 0);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (lines_starting(dump, "/lamp/1 i 255") == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(lines_starting(dump, "/lamp/1 i 255"), 1) << run_command("cat '" + dump + "'") << console_text();
    stop_process(oscdump);
}

// An OSC address that an automation listens for types its level into the exec Go cell, which
// then plays.
TEST_F(ConsoleRemoteTest, AnOscAutomationTypesItsLevelIntoTheExecItem) {
    if (!program_available("oscsend")) GTEST_SKIP() << "oscsend/oscdump (liblo-tools) is not installed (scripts/install-deps.sh test)";
    spec.setup_values = {{165, 3}, {163, 8000}, {162, 9000}, {164, inet_addr(OlaPeerNetwork::peer_address)}};
    spec.exec_grid_go = true;
    spec.osc_exec_level_automation = true;
    start_console();
    EXPECT_EQ(lit_channels(frames_for(1500ms, true).back()), "dark") << console_text();
    int status = 0;
    const std::string sent = in_peer_shell("oscsend 127.10.0.1 8000 /golevel f 1.0", &status);
    ASSERT_EQ(status, 0) << sent;
    const std::vector<std::string> frames = frames_for(6s, true);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_EQ(lit_channels(frames.back()).find(cue_channels()), 0u) << console_text();
}

TEST_F(ConsoleRemoteTest, ANoteFromAJackPeerGoesThePlaybackThroughTheMidiMap) {
    JackMidiPeer peer;
    std::string why;
    if (!peer.start(why)) GTEST_SKIP() << why;
    // MIDI in from any channel, the port whose name begins with "cvpeer".
    spec.setup_values = {{120, 1}};
    spec.midi_input_device = "cvpeer";
    // The map: note-on 60 (any channel) takes page 1 and GOes playback 1, note-off 60 releases it.
    const std::string map = show_folder_data_path(home) + "/show/miditable.txt";
    start_console([map] {
        std::ofstream(map) << "128,60,\"1R\"\n144,60,\"" << go_text << "\"\n";
        return true;
    });
    // The console connects its input to the peer's port after its output has started.
    ASSERT_TRUE(test_waits::wait_until([&] { return console_text().find("MIDI input cvpeer:notes open") != std::string::npos; }, 30000))
        << console_text();
    // The note comes after a system exclusive its sender never ended; the MIDI library hands both
    // over together once a later one ends, and the note still counts.
    peer.tell("240 67 16 1");
    peer.tell("144 60 100");
    peer.tell("240 67 1 247");
    const std::vector<std::string> frames = frames_for(6s, true);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_EQ(lit_channels(frames.back()), cue_channels()) << console_text();
    stop_console_program(console);
    EXPECT_NE(console_text().find("MIDI input cvpeer:notes open"), std::string::npos) << console_text();
}

// A port the server cannot connect to is not taken for open: the console says why and tries again
// until the port opens.
TEST_F(ConsoleRemoteTest, AMidiPortThatDoesNotOpenIsRetriedUntilItOpens) {
    JackMidiPeer peer;
    std::string why;
    // The server takes the driver's four ports and the peer's two, not the console's as well,
    // until the peer lets its held port go.
    if (!peer.start(why, 7)) GTEST_SKIP() << why;
    peer.tell("hold");
    spec.setup_values = {{120, 1}};
    spec.midi_input_device = "cvpeer";
    start_console();
    ASSERT_TRUE(test_waits::wait_until([&] { return console_text().find("MIDI input could not be opened") != std::string::npos; }, 30000))
        << "waited for the failed open of the held server\n" << console_text();
    EXPECT_EQ(console_text().find("MIDI input cvpeer:notes open"), std::string::npos) << console_text();
    peer.tell("release");
    EXPECT_TRUE(test_waits::wait_until([&] { return console_text().find("MIDI input cvpeer:notes open") != std::string::npos; }, 30000))
        << "waited for the retry to open the port\n" << console_text();
    // The server ends only when its clients have gone.
    stop_console_program(console);
}

}  // namespace

namespace {

// curl in the peer's namespace against the console's web server: the body, then the status code
// on a line of its own.
std::string web_get(ConsoleRemoteTest& t, const std::string& options, const std::string& target) {
    return t.net.in_peer("curl -s --max-time 10 -w '\\n%{http_code}' " + options + " 'http://" +
                         std::string(OlaPeerNetwork::console_address) + ":8181" + target + "'");
}

bool answered(const std::string& reply, const char* code, const char* text) {
    const size_t tail = reply.rfind('\n');
    return tail != std::string::npos && reply.substr(tail + 1) == code && reply.find(text) != std::string::npos;
}

}  // namespace

TEST_F(ConsoleRemoteTest, WebRemoteServesTheTrustedPeerAndItsUserPageGoesThePlayback) {
    // The web server on port 8181, the peer trusted as the playback sync address.
    spec.setup_values = {{87, 1}, {88, 8181}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    const std::string web = home + "/Documents/Corvane/web";
    run_command("mkdir -p '" + web + "' && echo '<html>user</html>' > '" + web + "/user.html'");
    start_console();

    EXPECT_TRUE(answered(web_get(*this, "", "/"), "200", "Version<TD>1.8.0.5")) << console_text();
    EXPECT_TRUE(answered(web_get(*this, "", "/foo.bmp"), "404", "File extension not supported."));
    EXPECT_TRUE(answered(web_get(*this, "--path-as-is", "/../x.txt"), "404", "File not found."));
    EXPECT_TRUE(answered(web_get(*this, "-X POST -d a=1", "/"), "500", "Only GET is supported."));
    EXPECT_TRUE(answered(web_get(*this, "", "/remote.html?ans=&cmd=CL"), "200", "Programmer cleared"));

    // A user page's commands are remote text: they go playback 1, as OLA sees.
    EXPECT_TRUE(answered(web_get(*this, "", "/user.html?cmd=70%2C1%2C1%2C1%2C256%2C0H1G"), "200", "user"));
    const std::vector<std::string> frames = frames_for(6s, true);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_EQ(lit_channels(frames.back()), cue_channels()) << console_text();
    stop_console_program(console);
    EXPECT_NE(console_text().find("Starting web task"), std::string::npos) << console_text();
}

// Links planted in the web and show folders of the started console lead nowhere: the index page
// is not written through its link into a file outside the data folder, and neither the system's
// files behind the other links nor that file are served.
TEST_F(ConsoleRemoteTest, LinksInTheWebAndShowFoldersAreNeitherWrittenThroughNorServed) {
    spec.setup_values = {{87, 1}, {88, 8181}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    const std::string data = home + "/Documents/Corvane";
    run_command("mkdir -p '" + data + "/web' '" + data + "/show' && echo 'outside text' > '" + home + "/outside.html'");
    ASSERT_EQ(symlink((home + "/outside.html").c_str(), (data + "/web/index.html").c_str()), 0);
    ASSERT_EQ(symlink("/etc/passwd", (data + "/web/evil.html").c_str()), 0);
    ASSERT_EQ(symlink("/etc/hostname", (data + "/show/host.txt").c_str()), 0);
    start_console();

    for (const char* target : {"/", "/index.html", "/evil.html", "/corvane/show/host.txt"}) {
        const std::string reply = web_get(*this, "", target);
        EXPECT_TRUE(answered(reply, "404", "File not found.")) << target << ": " << reply;
        EXPECT_EQ(reply.find("root:"), std::string::npos) << target;
    }
    EXPECT_EQ(run_command("cat '" + home + "/outside.html'"), "outside text\n");
    EXPECT_TRUE(answered(web_get(*this, "", "/remote.html"), "200", "")) << console_text();
    stop_console_program(console);
    console = 0;
    const std::string text = console_text();
    for (const char* line : {"Web page web/index.html not written", "Web server refused web/evil.html",
                             "Web server refused show/host.txt"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// The operator's first undo through the started console: a level from remote text reaches the
// wire, the web remote's CLEAR takes it off, and its UNDO brings the programmer back as the clear
// found it.
TEST_F(ConsoleRemoteTest, UndoFromTheWebRemoteBringsBackWhatItsClearTookOff) {
    spec.setup_values = {{85, 0x8001}, {86, remote_port}, {87, 1}, {88, 8181},
                         {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    send_from(OlaPeerNetwork::peer_address, "1,80I");
    std::vector<std::string> frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty()) << console_text();
    ASSERT_EQ(lit_channels(frames.back()), "1=204 ") << console_text();

    EXPECT_TRUE(answered(web_get(*this, "", "/remote.html?ans=&cmd=CL"), "200", "Programmer cleared"));
    frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(lit_channels(frames.back()), "dark") << console_text();

    EXPECT_TRUE(answered(web_get(*this, "", "/remote.html?ans=&cmd=UN"), "200", ""));
    frames = frames_for(3s, false);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(lit_channels(frames.back()), "1=204 ") << console_text();
    EXPECT_TRUE(answered(web_get(*this, "", "/remote.html"), "200", "Undone")) << console_text();
}

// What the console listens on: CV-Track and Art-Net on its own interface; the web server, file
// transfer, link requests, the wand, OSC, TCNet, the Wyg link and the capture broadcasts on any
// address, from before the console has one (their peers are checked).
TEST_F(ConsoleRemoteTest, TheListenersAreOnTheConsoleInterfaceOrOnAnyAddress) {
    // The web server on 8181, remote access (file transfer, link requests), remote control (the
    // wand), OSC in and out on 8000, TCNet timecode and CV-Track positions.
    spec.setup_values = {{87, 1},   {88, 8181},  {125, 1}, {126, 1}, {132, inet_addr(OlaPeerNetwork::peer_address)},
                         {165, 3},  {163, 8000}, {162, 9000}, {164, inet_addr(OlaPeerNetwork::peer_address)},
                         {118, 6},  {173, 1}};
    // The universe also goes to visualisers over the Wyg link and to a capture visualiser.
    spec.extra_universe_flags = universe_wyg_output | universe_capture_link;
    start_console();
    struct Port {
        bool tcp;
        uint16_t port;
        const char* what;
        bool any_address = false;
    };
    const Port ports[] = {
        {true, 8181, "web server", true},    {true, 4914, "file transfer", true}, {false, 4910, "link requests", true},
        {false, 4920, "wand", true},         {false, 8000, "OSC", true},          {false, 60000, "TCNet broadcast", true},
        {false, 60002, "TCNet data", true},  {false, 6549, "CV-Track"},           {false, 6454, "Art-Net"},
        {false, 4913, "Wyg link", true},     {false, 4810, "capture broadcasts", true},
    };
    for (const Port& p : ports) {
        std::vector<std::string> found;
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while ((found = listening_addresses(p.tcp, p.port, net.console_ns)).empty() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(found.empty()) << p.what << " never opened\n" << console_text();
        std::string listed;
        for (const std::string& a : found) listed += a + " ";
        if (p.any_address)
            EXPECT_EQ(listed, "0.0.0.0:" + std::to_string(p.port) + " ") << p.what;
        else
            EXPECT_TRUE(listens_only_on(found, OlaPeerNetwork::console_address)) << p.what << ": " << listed;
    }
}

// A console with its logging as it comes (extended logging off) says once, per sender and per
// listener, that it refused a host it does not trust: remote text, OSC, the web remote and a
// console hello speaking for the trusted peer, each tried twice from the untrusted address, while
// the trusted peer is obeyed.
TEST_F(ConsoleRemoteTest, ARefusedSenderIsLoggedOncePerListenerOnADefaultConsole) {
    spec.setup_values = {{85, 0x8001}, {86, remote_port}, {87, 1}, {88, 8181}, {132, inet_addr(OlaPeerNetwork::peer_address)},
                         {165, 3},     {163, 8000},       {162, 9000}, {164, inet_addr(OlaPeerNetwork::peer_address)},
                         {opt_extended_logging, 0}};
    ASSERT_NO_FATAL_FAILURE(add_untrusted_address());
    start_console();
    for (int round = 0; round < 2; ++round) {
        send_from(untrusted_address, go_text);
        send_from(untrusted_address, "/rpc", 8000);
        send_console_hello_from(untrusted_address, OlaPeerNetwork::peer_address);
        const std::string reply = web_get(*this, std::string("--interface ") + untrusted_address, "/");
        EXPECT_EQ(reply.find("Version"), std::string::npos) << reply;
    }
    EXPECT_TRUE(answered(web_get(*this, "", "/"), "200", "Version<TD>1.8.0.5")) << console_text();
    std::this_thread::sleep_for(1500ms);
    stop_console_program(console);
    const std::string log = console_log_text(home);
    for (const char* listener : {"remote text", "OSC message", "web request", "console hello"}) {
        const std::string line = std::string("Refused ") + listener + " from untrusted " + untrusted_address;
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        EXPECT_EQ(n, 1u) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("from untrusted " + std::string(OlaPeerNetwork::peer_address)), std::string::npos) << log;
}

// The exec page's button 5 presses the grid's fifth cell, whose stack OLA then sees on the wire.
TEST_F(ConsoleRemoteTest, AnExecButtonOfTheWebRemoteGoesItsStack) {
    spec.setup_values = {{87, 1}, {88, 8181}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    spec.exec_grid_go = true;
    start_console();
    const std::string page = web_get(*this, "", "/exec.html");
    EXPECT_TRUE(answered(page, "200", "Go")) << page << console_text();
    EXPECT_TRUE(answered(web_get(*this, "", "/exec?5=Go"), "200", "Go")) << console_text();
    const std::vector<std::string> frames = frames_for(6s, true);
    ASSERT_FALSE(frames.empty()) << console_text();
    EXPECT_EQ(lit_channels(frames.back()), cue_channels()) << console_text();
}

// The PATCH window's page in its channels view: a row for every channel, each with a cell for
// every column title, however many cells that makes.
TEST_F(ConsoleRemoteTest, ThePatchWindowsWebPageHoldsARowForEveryChannel) {
    // The web server on 8181 and remote control on, the peer trusted as the playback sync address.
    spec.setup_values = {{87, 1}, {88, 8181}, {125, 1}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    // The window counts its rows once it is open: a wand of the peer opens it.
    int status = 0;
    const std::string opened = net.in_peer(std::string("python3 ") + CORVANE_SOURCE_DIR + "/core/remote/tests/wand_peer.py " +
                                               OlaPeerNetwork::console_address + " " + OlaPeerNetwork::peer_address +
                                               " open 3 window 3",
                                           &status);
    ASSERT_EQ(status, 0) << opened << console_text();
    const std::string page = web_get(*this, "", "/patch.html?1=Channels");
    ASSERT_TRUE(answered(page, "200", " WINDOW</EM></CAPTION>")) << page.substr(0, 400) << console_text();
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
        return n;
    };
    const size_t titles = count("<TH>"), rows = count("<TR><TD>"), cells = count("<TD>") - count("<TD><INPUT");
    ASSERT_GT(titles, 0u) << page.substr(0, 400);
    EXPECT_GE(rows, 512u) << "one row per channel of the first universe at least";
    EXPECT_EQ(cells, rows * titles);
    EXPECT_GT(cells, 4000u);
}

TEST_F(ConsoleRemoteTest, AWandOfTheTrustedPeerIsAnsweredOnItsPort) {
    // Remote control on, the peer trusted as the playback sync address.
    spec.setup_values = {{125, 1}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    int status = 0;
    const std::string said = net.in_peer(std::string("python3 ") + CORVANE_SOURCE_DIR + "/core/remote/tests/wand_peer.py " +
                                             OlaPeerNetwork::console_address + " " + OlaPeerNetwork::peer_address,
                                         &status);
    EXPECT_EQ(status, 0) << said << console_text();
    EXPECT_NE(said.find("answer 8001"), std::string::npos) << said;
    // The window list and the console's own PATCH window record.
    EXPECT_NE(said.find("window 3 Patch"), std::string::npos) << said;
    EXPECT_NE(said.find("state of window 3"), std::string::npos) << said;
    EXPECT_NE(said.find("columns of window 3"), std::string::npos) << said;
    stop_console_program(console);
    EXPECT_NE(console_text().find("Wand UDP set as first available"), std::string::npos) << console_text();
}

// The exec page a wand is sent carries each cell's state byte as the EXECUTE window shows it: the
// grid's "Go" cue stack item (grid cell 5, the wand's cell 20 on its second row) reads as off, 2.
TEST_F(ConsoleRemoteTest, AWandsExecPageCarriesTheCellsStateAsTheExecuteWindowShowsIt) {
    spec.setup_values = {{125, 1}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    spec.exec_grid_go = true;
    start_console();
    int status = 0;
    const std::string said = net.in_peer(std::string("python3 ") + CORVANE_SOURCE_DIR + "/core/remote/tests/wand_peer.py " +
                                             OlaPeerNetwork::console_address + " " + OlaPeerNetwork::peer_address +
                                             " page 1",
                                         &status);
    ASSERT_EQ(status, 0) << said << console_text();
    EXPECT_NE(said.find("exec page 1 4x2 cells [20:0002]"), std::string::npos) << said << console_text();
}

// The window state a wand is sent says whether the window shows column titles, and the titles go
// with it, one per column; an opened window reads as open and shown to the wand.
TEST_F(ConsoleRemoteTest, AWandIsSentColumnTitlesOnlyForWindowsThatShowThemAndSeesAnOpenedWindowOpen) {
    spec.setup_values = {{125, 1}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    int status = 0;
    const std::string said = net.in_peer(std::string("python3 ") + CORVANE_SOURCE_DIR + "/core/remote/tests/wand_peer.py " +
                                             OlaPeerNetwork::console_address + " " + OlaPeerNetwork::peer_address +
                                             " window 3 window 5 window 27 window 23 window 4 open 4 window 4",
                                         &status);
    ASSERT_EQ(status, 0) << said << console_text();
    struct Case {
        const char* window;
        const char* state;    // as the wand reads it before anything is opened
        const char* titles;   // the 0x8008 count and the first titles
    };
    const Case cases[] = {
        {"3", "title word 1 state 0000 column count 18", "titles 18 [Head type|DMX|Hd no|"},   // PATCH
        {"5", "title word 0 state 0000 column count 10", "titles 0 []"},                       // GROUP, a grid
        {"27", "title word 0 state 0000 column count 1", "titles 0 []"},                       // EXECUTE, a grid
        {"4", "title word 1 state 0000 column count 2", "titles 2 [Parameter|Setting]"},       // SETUP
        // PALETTE VIEW before it is opened: titled columns whose titles are still empty.
        {"23", "title word 1 state 0000 column count 67", "titles 67 [||||"},
    };
    for (const Case& c : cases) {
        const std::string window = std::string("window ") + c.window + " ";
        EXPECT_NE(said.find(window + c.state), std::string::npos) << window << "\n" << said;
        EXPECT_NE(said.find(window + c.titles), std::string::npos) << window << "\n" << said;
    }
    // Opened from the wand, SETUP reads as open and shown to it, and nothing else of the record.
    EXPECT_NE(said.find("window 4 title word 1 state 8001 column count 2"), std::string::npos) << said;
}

namespace {

// Channel 1's level in a frame OLA recorded.
int channel_one(const std::string& frame) { return std::atoi(frame.c_str()); }

// The last frame of universe 1 within the limit in which channel 1 passes the check.
bool channel_one_becomes(ConsoleRemoteTest& t, const std::function<bool(int)>& check, int* seen) {
    for (int tries = 0; tries < 4; ++tries) {
        const std::vector<std::string> frames = t.frames_for(1500ms, false);
        if (frames.empty()) continue;
        *seen = channel_one(frames.back());
        if (check(*seen)) return true;
    }
    return false;
}

}  // namespace

// DBO from the trusted sender blacks the playing cue's intensity out while it is on and gives it
// back after.
TEST_F(ConsoleRemoteTest, DboFromRemoteTextBlacksTheOutputOutUntilItIsReleased) {
    spec.setup_values = {{85, 0x8001}, {86, remote_port}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    send_from(OlaPeerNetwork::peer_address, go_text);
    std::vector<std::string> frames = frames_for(6s, true);
    ASSERT_FALSE(frames.empty()) << console_text();
    ASSERT_EQ(lit_channels(frames.back()), cue_channels()) << console_text();
    int seen = -1;
    send_from(OlaPeerNetwork::peer_address, "2,1V");
    EXPECT_TRUE(channel_one_becomes(*this, [](int v) { return v == 0; }, &seen)) << seen << console_text();
    frames = frames_for(1500ms, false);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(lit_channels(frames.back()), "10=255 11=128 ") << "DBO holds the dimmer at 0; the RGB head's colour is no intensity";
    send_from(OlaPeerNetwork::peer_address, "2,0V");
    frames = frames_for(6s, true);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(lit_channels(frames.back()), cue_channels()) << "the release gives the levels back";
}

// A DMX-input wing: the console's universe 1 takes Art-Net input on Port-Address 9, and wing 1 is
// a DMX In wing in "DMX chans" mode with one fader on input channel 1, standing for the show's
// dimmer on channel 1. The node's level on that input channel is the dimmer's programmer level.
TEST_F(ConsoleRemoteTest, ADmxInputWingsFaderPutsItsChannelIntoTheProgrammer) {
    constexpr uint16_t input_address = 9;
    spec.universe_flags = {{0, universe_artnet_input}};
    spec.more_settings = [] {
        set_universe_input_address(settings_record_state.universes, 0, input_address);
        SettingsWingEntry& wing = settings_record_state.wings[0];
        wing.words[0] = 0x0004;   // DMX In
        wing.words[1] = 4;        // "DMX chans" from channel 1
        wing.words[wing_entry_start] = 1;
        wing.words[wing_entry_count] = 1;
        wing.words[wing_entry_sensitivity] = 0;
    };
    start_console();

    // The node's ArtDmx on Port-Address 9, channel 1 at the level.
    auto send_input = [this](uint8_t level) {
        uint8_t slots[512] = {}, packet[artnet_dmx_size];
        slots[0] = level;
        const size_t size = build_artnet_dmx(packet, slots, input_address, 0, 0);
        const std::string file = home + "/artdmx-" + std::to_string(level) + ".bin";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(packet), std::streamsize(size));
        for (int i = 0; i < 5; ++i) {
            int status = 0;
            const std::string out = in_peer_shell("socat -u OPEN:" + file + " UDP-SENDTO:" +
                                                      std::string(OlaPeerNetwork::console_address) + ":6454,bind=" +
                                                      OlaPeerNetwork::peer_address,
                                                  &status);
            ASSERT_EQ(status, 0) << out;
            std::this_thread::sleep_for(100ms);
        }
    };
    int seen = -1;
    send_input(100);   // 100 x 272 / 256 = 106
    EXPECT_TRUE(channel_one_becomes(*this, [](int v) { return v == 106; }, &seen)) << seen << console_text();
    send_input(245);   // above 240 is full
    EXPECT_TRUE(channel_one_becomes(*this, [](int v) { return v == 255; }, &seen)) << seen << console_text();
    send_input(0);     // at 0 the channel leaves the programmer
    EXPECT_TRUE(channel_one_becomes(*this, [](int v) { return v == 0; }, &seen)) << seen << console_text();
}

namespace {

// The tracked spot's pan, pan fine, tilt and tilt fine in a frame OLA recorded.
std::string spot_pan_tilt(const std::string& frame) {
    std::vector<std::string> levels;
    std::stringstream s(frame);
    for (std::string v; std::getline(s, v, ',');) levels.push_back(v);
    if (levels.size() < tracked_head_channel + 5) return "short frame";
    std::string out;
    for (uint32_t ch = tracked_head_channel + 2; ch <= tracked_head_channel + 5; ++ch) out += levels[ch - 1] + " ";
    return out;
}

}  // namespace

// "Cv Track" from the trusted sender: the spot whose cue takes its pan and tilt from a palette that
// follows tracker 1 turns to each position the tracker reports, and back to the same levels for
// the same position; a datagram from a host that is not trusted moves nothing.
TEST_F(ConsoleRemoteTest, ATrackerDatagramTurnsTheSpotFollowingItOnTheWire) {
    spec.tracked_head = true;
    spec.activate_playbacks = 1;
    spec.setup_values = {{173, 1}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    ASSERT_NO_FATAL_FAILURE(add_untrusted_address());
    start_console();
    const auto pan_tilt_now = [this] {
        const std::vector<std::string> frames = frames_for(1500ms, false);
        return frames.empty() ? std::string("no frames") : spot_pan_tilt(frames.back());
    };
    const std::string before = pan_tilt_now();
    ASSERT_NE(before, "no frames") << console_text();

    send_from(untrusted_address, "3,0,2,0,Eve_", cv_track_port);
    EXPECT_EQ(pan_tilt_now(), before) << "a host that is not trusted moved the spot";

    send_from(OlaPeerNetwork::peer_address, "3,0,2,0,Bob_", cv_track_port);
    const std::string first = pan_tilt_now();
    EXPECT_NE(first, before) << console_text();
    // The aim is 16-bit: its low bytes go out on the fine channels too.
    std::stringstream aim(first);
    int pan = 0, pan_fine = 0, tilt = 0, tilt_fine = 0;
    aim >> pan >> pan_fine >> tilt >> tilt_fine;
    EXPECT_TRUE(pan_fine != 0 || tilt_fine != 0) << "fine bytes stayed 0: " << first;
    send_from(OlaPeerNetwork::peer_address, "0,0,-3,0,Bob_", cv_track_port);
    const std::string second = pan_tilt_now();
    EXPECT_NE(second, first);
    send_from(OlaPeerNetwork::peer_address, "3,0,2,0,Bob_", cv_track_port);
    EXPECT_EQ(pan_tilt_now(), first);
    stop_console_program(console);
    console = 0;
    EXPECT_NE(console_text().find("track socket opened"), std::string::npos) << console_text();
}

// Remote text steps the selected spot's 16-bit pan: a coarse step moves the pan channel, one with
// the fine field the pan fine channel, on the wire as in the programmer.
TEST_F(ConsoleRemoteTest, RemoteTextStepsASpotsPanCoarseOrFine) {
    spec.tracked_head = true;
    spec.setup_values = {{85, 0x8001}, {86, remote_port}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    start_console();
    const auto pan_becomes = [this](const std::string& want) {
        std::string seen;
        for (int tries = 0; tries < 4 && seen.rfind(want, 0) != 0; ++tries) {
            const std::vector<std::string> frames = frames_for(1500ms, false);
            seen = frames.empty() ? std::string("no frames") : spot_pan_tilt(frames.back());
        }
        return seen;
    };
    // Head 4 selected, its pan at 128.
    send_from(OlaPeerNetwork::peer_address, "1,4H6,4,128H");
    ASSERT_EQ(pan_becomes("128 0 ").substr(0, 6), "128 0 ") << console_text();
    send_from(OlaPeerNetwork::peer_address, "7,4,3,1H");
    EXPECT_EQ(pan_becomes("128 3 ").substr(0, 6), "128 3 ") << "the fine field steps the fine channel";
    send_from(OlaPeerNetwork::peer_address, "8,4,1H");
    EXPECT_EQ(pan_becomes("127 3 ").substr(0, 6), "127 3 ") << "without it the coarse channel";
}

namespace {

std::string tcnet_peer(ConsoleRemoteTest& t, const std::string& arguments, int* status) {
    return t.net.in_peer(std::string("python3 ") + CORVANE_SOURCE_DIR + "/core/remote/tests/tcnet_peer.py " + arguments, status);
}

}  // namespace

// "Timecode decode" TCNet: the console announces itself as a TCNet node on its network, and the
// time packets of the trusted node (not those of another host) become its timecode, which runs an
// automation waiting for 00:00:10.00 that tests stack 1 at full.
TEST_F(ConsoleRemoteTest, TcnetTimeFromTheTrustedNodeRunsAnAutomationWaitingForThatTime) {
    spec.setup_values = {{118, 6}, {132, inet_addr(OlaPeerNetwork::peer_address)}};
    spec.stack_test_at_timecode = 10 * 100;
    ASSERT_NO_FATAL_FAILURE(add_untrusted_address());
    start_console();
    int status = 0;
    const std::string heard = tcnet_peer(*this, "hear", &status);
    ASSERT_EQ(status, 0) << heard << console_text();
    EXPECT_NE(heard.find(std::string("announcement from ") + OlaPeerNetwork::console_address +
                         " id 6666 version 1.0 type 0202 names GW-Keldw GW-TCSSN nodes 0 length 25"),
              std::string::npos)
        << heard;
    const auto lit_now = [this](std::chrono::milliseconds limit) {
        const std::vector<std::string> frames = frames_for(limit, true);
        return frames.empty() ? std::string("no frames") : lit_channels(frames.back());
    };
    EXPECT_EQ(lit_now(1500ms), "dark") << "the step went before its time\n" << console_text();

    const std::string at_ten = std::string(" 0 0 10 5 2");
    std::string sent = tcnet_peer(*this, std::string("send ") + OlaPeerNetwork::console_address + " " + untrusted_address + at_ten, &status);
    ASSERT_EQ(status, 0) << sent;
    EXPECT_EQ(lit_now(1500ms), "dark") << "a host that is not trusted set the time\n" << console_text();

    // The trusted node sends for a while; meanwhile the console's next announcement counts it.
    pid_t node = spawn(net.in_peer_ns({"python3", std::string(CORVANE_SOURCE_DIR) + "/core/remote/tests/tcnet_peer.py", "send",
                                       OlaPeerNetwork::console_address, OlaPeerNetwork::peer_address, "0", "0", "10", "5", "12"}),
                       home + "/tcnet-node.txt");
    ASSERT_GT(node, 0);
    // Once the other host's node is five seconds silent, only this one is counted.
    std::string counted;
    for (int tries = 0; tries < 10 && counted.find("nodes 1 ") == std::string::npos; ++tries)
        counted = tcnet_peer(*this, "hear", &status);
    EXPECT_NE(counted.find("nodes 1 "), std::string::npos) << counted;
    EXPECT_EQ(lit_now(6s), cue_channels()) << console_text();
    EXPECT_TRUE(wait_for_exit(node, 20s)) << "the node's sender did not end";
    stop_console_program(console);
    console = 0;
    EXPECT_NE(console_text().find("TCNet socket opened"), std::string::npos) << console_text();
}

// "Timecode decode" Art-Net: ArtTimeCode from a node of the network becomes the console's
// timecode, which runs an automation waiting for 00:00:10.00 that tests stack 1 at full.
TEST_F(ConsoleRemoteTest, ArtnetTimecodeRunsAnAutomationWaitingForThatTime) {
    spec.setup_values = {{118, 3}};
    spec.stack_test_at_timecode = 10 * 100;
    start_console();
    const auto lit_now = [this](std::chrono::milliseconds limit) {
        const std::vector<std::string> frames = frames_for(limit, true);
        return frames.empty() ? std::string("no frames") : lit_channels(frames.back());
    };
    EXPECT_EQ(lit_now(1500ms), "dark") << "the step went before its time\n" << console_text();
    // 00:00:10 frame 5, EBU: frames, seconds, minutes, hours, type 1.
    std::string packet("Art-Net\0\x00\x97\0\x0e\0\0\x05\x0a\0\0\x01\0", 20);
    const std::string path = home + "/timecode.bin";
    std::ofstream(path, std::ios::binary) << packet;
    for (int i = 0; i < 20; ++i) {
        int status = 0;
        const std::string out = in_peer_shell("socat -u OPEN:" + path + " UDP-SENDTO:" +
                                                  std::string(OlaPeerNetwork::console_address) + ":6454",
                                              &status);
        ASSERT_EQ(status, 0) << out;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(lit_now(6s), cue_channels()) << console_text();
}

namespace {

// A head type of manufacturer and name "Winamp", eight channels: volume first (as the head's only
// pan channel, which the cue-cycle show's cue sets), then balance, transport, position low and
// high, track and two spares, every one 0 at rest.
std::string winamp_head_file() {
    std::string f = "\\ Corvane personality file. \\ The audio player\r\nV,0055,\"Corvane 1\";\r\n\r\n"
                    "P,0000,\"Winamp_Player\",\"Winamp\",\"Player\",\"Winamp\",\r\n"
                    "0008,0000,0000,0000,0000,0000,0001,0001,0200,00000002,\r\n"
                    "\"Volume\",00000036,00000004,\r\n";
    for (const char* name : {"Balance", "Transport", "Position", "Position high", "Track", "Spare 1", "Spare 2"})
        f += std::string("\"") + name + "\",00000012,00000014,\r\n";
    f += "0000,\r\n00000000,\r\n00000000,00000000,00000000,00000000,00000000,00000000,00000000,00000000,\r\n"
         "\"\",00000000,0000,0000,0000,0000,0000,\r\n";
    for (int k = 0; k < 8; ++k) f += "00000000,0000,0000,0000,\r\n";
    f += "\"The audio player\",\r\n0000,\"\",\"\",\"\",0000,0000,0000,0000,0000,00000000,\r\n00000001,\r\n"
         "\"\",\"\",\"\",\r\n0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,\r\n\"\",0000,\r\n"
         "1,0,0,0,0,0,0,0,0.000000,\r\n0,0,0,0,0,0,0,0,0,0,0,\r\n0,0,0,\r\n0,\r\n"
         "00000000,00000000,0000,0000,0000,0000,0000,0000,0000,0000,0000,\r\n0000,0000,0000,00000000,00000000,0,\r\n;\r\n";
    return f;
}

}  // namespace

// The media player on the session bus (a bus of the test's own) is the console's timecode source:
// its track and play position become the time an automation waits for, whose stack then plays
// the cue, and the cue's level on the patched player head's volume channel goes back to the player.
TEST_F(ConsoleRemoteTest, TheMediaPlayersPositionIsTheTimecodeAndThePlayerHeadSetsItsVolume) {
    PrivateSessionBus bus;
    std::string why;
    if (!bus.start(why)) GTEST_SKIP() << why;
    // Track index 2 at 1 min 15.5 s: 3 hours (the track), 1 minute, 15 seconds, 12 frames.
    const std::string player = bus.start_player("corvane_test", 75500, 2, "track-list", why);
    ASSERT_FALSE(player.empty()) << why;
    spec.head_file = home + "/Winamp_Player.hed";
    std::ofstream(spec.head_file, std::ios::binary) << winamp_head_file();
    spec.setup_values = {{opt_timecode_decode, 4}};
    spec.stack_test_at_timecode = 3 * 360000 + 1 * 6000 + 15 * 100 + 12;
    const std::string address = bus.address;
    start_console([address] { return setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1) == 0; });
    const std::vector<std::string> frames = frames_for(8s, true);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(lit_channels(frames.back()), cue_channels() + std::to_string(file_head_channel) + "=" +
                                               std::to_string(file_head_pan_level) + " ")
        << "the player's time did not start the stack\n" << console_text();
    EXPECT_TRUE(test_waits::wait_until(
        [&] { return PrivateSessionBus::calls(player) == std::vector<std::string>{"Set Volume 0.3020"}; }, 10000))
        << "the player was not set to the cue's volume (77 of 255); it took:\n"
        << [&] {
               std::string t;
               for (const std::string& c : PrivateSessionBus::calls(player)) t += c + "\n";
               return t;
           }() << console_text();
}

namespace {

// The first console log line holding all the given texts, or "".
std::string log_line_with(const std::string& text, const std::vector<std::string>& texts) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        bool all = true;
        for (const std::string& p : texts) all = all && line.find(p) != std::string::npos;
        if (all) return line;
    }
    return "";
}

std::string elo_packet(uint8_t status, uint16_t x, uint16_t y) {
    std::string p = {'U', 'T', char(status), char(x & 0xff), char(x >> 8), char(y & 0xff), char(y >> 8), 0, 0};
    unsigned sum = 0xAA;
    for (char c : p) sum += uint8_t(c);
    return p + char(sum & 0xff);
}

}  // namespace

// "Serial remote protocol" set to a touch controller or the serial wand: what the device sends on
// the console's serial port (a pseudo-terminal standing in for COM1) reaches the console's touch
// and Scene Setter key handlers, whose trace lines (code 4: x, y and pressed; code 20: unit,
// button and pressed) the log keeps.
TEST_F(ConsoleRemoteTest, SerialTouchControllersAndTheSerialWandDecodeFromTheLine) {
    if (access("/dev/ttyS0", F_OK) != 0) GTEST_SKIP() << "no /dev/ttyS0 to stand the pseudo-terminal in for";
    const struct {
        uint32_t protocol;
        const char* what;
        std::string noise_then_bytes;
        std::vector<std::string> trace;
    } cases[] = {
        // x 128, y 256, pressed: 128 << 24 | 256 << 16 | 1.
        {8, "A1 touch", std::string("\x05\x81\x10", 3) + std::string("\x81\x01\x00\x02\x00", 5), {",0004,", ",81000001,"}},
        // Noise before the 'U'; pressed (status bit 2 clear) at x 300 (0x12c), y 40: 0x2c << 24 | 40 << 16 | 1
        // (the trace keeps x's low byte).
        {16, "ELO touch", "xy" + elo_packet(0x01, 300, 40), {",0004,", ",2c280001,"}},
        // The framed wand message: key 5 pressed, button 9 of Scene Setter unit 0.
        {32, "Wendric wand", std::string("zz") + std::string("KeldTRP\x40\x03\x84\x05\x00\x00" "dleK", 17),
         {",0014,0000,00000009,00000001,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SerialLine serial;
        ASSERT_TRUE(serial.start(home)) << "socat made no pseudo-terminals";
        // COM1 at 9600 baud, the protocol, touches on monitor 1, "Standard logging" Yes (0) for the
        // trace lines.
        spec.setup_values = {{102, 1}, {103, 0}, {107, c.protocol}, {108, 0}, {147, 0}};
        start_console(serial.mounted_as_com1());
        const int end = open(serial.far_end.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(end, 0);
        ASSERT_EQ(write(end, c.noise_then_bytes.data(), c.noise_then_bytes.size()), ssize_t(c.noise_then_bytes.size()));
        std::string line;
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while ((line = log_line_with(console_log_text(home), c.trace)).empty() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(200ms);
        close(end);
        EXPECT_FALSE(line.empty()) << console_text();
        stop_console_program(console);
        console = 0;
    }
}
