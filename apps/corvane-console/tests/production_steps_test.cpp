// The production test's steps that need a peer: the Keldnet LED step against a node on a host of
// its own (network namespaces), the audio out step on a sound server's null sink, recorded, the
// monitor steps on an X display of several screens, the DMX steps with the engine's output looped
// back to its input, and the USB steps with a marked stick in a folder standing for the drive. Each step is reached through the BOARD
// TEST window of the console as its wiring connects it.
#include "core/platform/tests/test_waits.h"
#include "core/output/keldnet.h"
#include "core/output/destination_map.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_universe_modes.h"
#include "core/files/settings_record.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/services/data_paths.h"

// Before any Qt header: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/tests/window_harness.h"
#include "apps/corvane-console/tests/bridged_hosts.h"
#include "apps/corvane-console/tests/connected_console.h"
#include "media/src/tests/pulse_test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/cues/group_window.h"
#include "console/setup/board_test_window.h"
#include "console/setup/production_test.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/screen_table.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "console/setup/file_manager.h"
#include "console/windows/keyboard_dialog.h"
#include "core/input/board_test.h"
#include "core/input/input_events.h"
#include "core/input/touch_input.h"
#include "core/input/panel_devices.h"
#include "core/input/console_services.h"
#include "core/input/panel_lamps.h"
#include "core/input/remote_trigger.h"
#include "core/input/service_commands.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/tests/hook_recorder.h"
#include "core/input/setup_options.h"

namespace {

constexpr int board = board_test_window_id;

// Waits, letting the application run, until the condition holds or the limit passes.
bool wait_until(const std::function<bool()>& done, int limit_ms) {
    return test_waits::wait_until([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }, limit_ms);
}

class ProductionSteps : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        start_connected_console();
        ASSERT_TRUE(dir.isValid());
        kept = QDir::currentPath();
        QDir::setCurrent(dir.path());   // the data folder and the results' "systest" are here
        reset_board_test_state();
        reset_production_test();
        board_test_active = true;
        open_window(board);
    }
    void TearDown() override {
        end_production_test();
        reset_production_test();
        drain_engine_queue();   // the universe settings the steps posted
        reset_board_test_state();
        QDir::setCurrent(kept);
        WindowHarness::TearDown();
    }
    // The one test chosen from "Select one test".
    void run_one_test(const char* code) {
        press_button(board, 209);   // PROD TEST
        answer(board, "16");
        answer(board, code);
    }
    std::string results(const char* file) {
        QFile f(QString("systest/") + file);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    QTemporaryDir dir;
    QString kept;
};

// ---- The remote input step: the remote trigger, operated while the step shows, passes it.

// The keyboard step marks its dialog pending before it opens the keyboard prompt.
TEST_F(ProductionSteps, TheKeyboardStepOpensItsPromptAsAPendingDialog) {
    run_one_test("43");
    ASSERT_EQ(production_test().test_code, 43);
    ASSERT_TRUE(keyboard_dialog_state.open);
    EXPECT_STREQ(keyboard_dialog_state.prompt, "Type lamp and press return");
    EXPECT_NE(keyboard_dialog_state.keypad, 0);
}

TEST_F(ProductionSteps, TheRemoteInputStepPassesWhenTheRemoteTriggerIsOperated) {
    run_one_test("11");
    ProductionTest& p = production_test();
    ASSERT_EQ(p.test_code, 11);
    handle_remote_key(1, 0);
    EXPECT_NE(p.test_code, 11) << "the step passed on";
    const std::string said = results("onetest.txt");
    EXPECT_NE(said.find("Remote input"), std::string::npos) << said;
    EXPECT_NE(said.find("PASS"), std::string::npos) << said;
}

// ---- The Keldnet LED step, against a node on a second host.

// The node's socket on its own host: its address and the Keldnet port, on whichever interface.
struct NodeSocket {
    int fd = -1;
    explicit NodeSocket(const char* address) {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(keldnet_port);
        a.sin_addr.s_addr = inet_addr(address);
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~NodeSocket() {
        if (fd >= 0) close(fd);
    }
    std::optional<std::vector<uint8_t>> take(int wait_ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, wait_ms) != 1) return std::nullopt;
        std::vector<uint8_t> d(2000);
        const ssize_t n = recv(fd, d.data(), d.size(), 0);
        if (n < 0) return std::nullopt;
        d.resize(size_t(n));
        return d;
    }
};

struct NodeHost {
    BridgedHosts net;
    int own_ns = -1;
    ~NodeHost() {
        if (own_ns >= 0) {
            setns(own_ns, CLONE_NEWNET);
            close(own_ns);
        }
        net.remove();
    }
};

// A two-output node in Keldnet mode with DIP id 0 announcing itself, scrambled as a node does.
std::vector<uint8_t> node_announcement(uint32_t mode_word) {
    std::vector<uint8_t> payload(keldnet_announcement_ports_offset + 2 * keldnet_port_record_size);
    const uint32_t address = inet_addr("127.10.0.2"), mask = inet_addr("255.255.255.0");
    std::memcpy(payload.data(), &address, 4);
    std::memcpy(payload.data() + 4, &mask, 4);
    const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x65};
    std::memcpy(payload.data() + 8, mac, 6);
    payload[24] = uint8_t(keldnet_product_two_output);
    payload[25] = uint8_t(keldnet_product_two_output >> 8);
    payload[26] = 0;   // Keldnet mode
    payload[27] = 0;   // DIP 0000
    std::strncpy(reinterpret_cast<char*>(payload.data() + 28), "Bench node", 40);
    keldnet_put32(payload.data() + 68, mode_word);
    for (int p = 0; p < 2; ++p) {
        uint8_t* r = payload.data() + keldnet_announcement_ports_offset + size_t(p) * keldnet_port_record_size;
        r[0] = uint8_t(p);
        r[1] = 1;
        r[3] = 2;
        r[11] = 0x02;   // 512 slots
    }
    std::vector<uint8_t> d(keldnet_header_size + payload.size());
    build_keldnet_datagram(d.data(), 0x6565, keldnet_announcement, payload.data(), payload.size());
    keldnet_encode(d.data(), d.size(), keldnet_node_key);
    return d;
}

// The LED state of the next device settings the node is sent (its port settings pass by); -1
// when none comes within the wait.
int next_led_state(NodeSocket& node, int wait_ms = 3000) {
    for (int i = 0; i < 8; ++i) {
        auto wire = node.take(wait_ms);
        if (!wire) return -1;
        std::vector<uint8_t> d = *wire;
        keldnet_decode(d.data(), d.size(), keldnet_console_key);
        KeldnetDatagram g{};
        if (!read_keldnet_datagram(d.data(), d.size(), g) || g.command != keldnet_device_settings || g.payload_length < 52)
            continue;
        return int(keldnet_get32(g.payload + 48) & 3);
    }
    return -1;
}

TEST_F(ProductionSteps, TheKeldnetLedStepLightsTheNodeUntilTheTesterConfirms) {
    NodeHost host;
    std::string error;
    if (!host.net.make("cvk", std::to_string(getpid()), "127.10.0.", 2, error)) GTEST_SKIP() << error << " (needs root)";
    host.own_ns = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(host.own_ns, 0);
    // The node's socket is made on its own host, the console's on the first.
    ASSERT_TRUE(enter_network_namespace(host.net.hosts[1].ns));
    NodeSocket node("127.10.0.2");
    ASSERT_GE(node.fd, 0);
    ASSERT_TRUE(enter_network_namespace(host.net.hosts[0].ns));
    reset_keldnet_state();
    keldnet_settings.ip_address = inet_addr("127.10.0.1");
    keldnet_settings.subnet_mask = inet_addr("255.255.255.0");
    keldnet_settings.wings_and_interfaces = 1;
    // The node's group (its id, 0) is its own address here: no multicast leaves a test.
    set_group_destination(inet_addr("239.229.223.0"), inet_addr("127.10.0.2"), keldnet_port);
    ASSERT_EQ(open_keldnet_socket(), 1);
    sockaddr_in console{};
    console.sin_family = AF_INET;
    console.sin_port = htons(keldnet_port);
    console.sin_addr.s_addr = inet_addr("127.10.0.1");
    auto announce = [&] {
        const std::vector<uint8_t> d = node_announcement(0);
        ASSERT_EQ(sendto(node.fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&console), sizeof console),
                  ssize_t(d.size()));
    };
    auto node_listed = [] {
        keldnet_receive(100);
        for (const KeldnetDevice& d : keldnet_device_table)
            if ((d.flags & keldnet_online) && (d.flags & keldnet_mode) && d.id == 0) return true;
        return false;
    };
    announce();
    ASSERT_TRUE(wait_until(node_listed, 5000)) << "the console did not list the node";

    // Ferrowin V63: 1 2 3 60 16 17 18 19 61 65 ...; the steps before 65 are passed over with NEXT STEP.
    press_button(board, 209);
    answer(board, "15");
    answer(board, "V63-000065");
    answer(board, "KT");
    ProductionTest& p = production_test();
    for (int code : {60, 16, 17, 18, 19, 61}) {
        ASSERT_EQ(p.test_code, code);
        press_button(board, 209);
    }
    ASSERT_EQ(p.test_code, 65);
    EXPECT_STREQ(confirm_dialog_state.question, "Set to Keldnet (DIP 0000) and confirm all LEDS on?");
    EXPECT_EQ(next_led_state(node), 2) << "the node is told to light its LEDs";
    poll_production_test();
    EXPECT_EQ(next_led_state(node, 300), -1) << "a node already lit is not told again";
    // The node restarts and reports its LEDs off: the next pass lights them again.
    announce();
    ASSERT_TRUE(wait_until([] {
        keldnet_receive(200);
        return (keldnet_device_table[0].mode_word & 3) == 0;
    }, 5000));
    poll_production_test();
    EXPECT_EQ(next_led_state(node), 2);

    answer(board, "y");
    EXPECT_EQ(next_led_state(node), 0) << "confirmed: the LEDs go off again";
    EXPECT_EQ(p.test_code, 62);
    EXPECT_NE(results("Ferrowin V63_V63-000065.txt").find("====== Keldnet LED test: PASS ======"), std::string::npos);
    reset_keldnet_state();
    clear_group_destinations();
}

// ---- The audio out step, on a sound server of the test's own.

constexpr int sound_rate = 48000;
constexpr double left_hz = 440, right_hz = 1000;

// One second of a different tone on each side, as 16-bit stereo.
void write_left_right(const QString& path) {
    QByteArray data;
    for (int i = 0; i < sound_rate; ++i)
        for (double hz : {left_hz, right_hz}) {
            const int16_t v = int16_t(12000 * std::sin(2 * M_PI * hz * i / sound_rate));
            data.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
        }
    auto u32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const QByteArray wav = "RIFF" + u32(36 + uint32_t(data.size())) + "WAVEfmt " + u32(16) + u16(1) + u16(2) +
                           u32(sound_rate) + u32(sound_rate * 4) + u16(4) + u16(16) + "data" + u32(uint32_t(data.size())) + data;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav);
}

// One side of interleaved stereo samples.
std::vector<int16_t> side(const QByteArray& raw, int channel) {
    std::vector<int16_t> s(size_t(raw.size()) / 4);
    for (size_t i = 0; i < s.size(); ++i) std::memcpy(&s[i], raw.constData() + 4 * i + 2 * channel, 2);
    return s;
}

// The seconds of sound: frames louder than a whisper on either side.
double sounding_seconds(const QByteArray& raw) {
    size_t loud = 0;
    const std::vector<int16_t> l = side(raw, 0), r = side(raw, 1);
    for (size_t i = 0; i < l.size(); ++i) loud += (std::abs(int(l[i])) > 1500 || std::abs(int(r[i])) > 1500) ? 1 : 0;
    return double(loud) / sound_rate;
}

bool ends_silent(const QByteArray& raw, double seconds) {
    const size_t frames = size_t(seconds * sound_rate);
    const std::vector<int16_t> l = side(raw, 0), r = side(raw, 1);
    if (l.size() < frames) return false;
    for (size_t i = l.size() - frames; i < l.size(); ++i)
        if (std::abs(int(l[i])) > 200 || std::abs(int(r[i])) > 200) return false;
    return true;
}

// The frequency of a tone from its rising zero crossings over the loud stretch.
double tone_hz(const std::vector<int16_t>& s) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0 && int(s[i]) - int(s[i - 1]) > 100) {
            const double t = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? double(crossings - 1) * sound_rate / (last - first) : 0;
}

// The sink of a sound server of the test's own, recorded in stereo from before the step starts.
// One server for all the tests: the program's sound library stays with the first it reached.
class ProductionSound : public ProductionSteps {
protected:
    static void TearDownTestSuite() {
        delete pulse;
        pulse = nullptr;
        qunsetenv("PULSE_SERVER");
    }
    void SetUp() override {
        ProductionSteps::SetUp();
        if (!PulseTestServer::tools_installed() || QStandardPaths::findExecutable("parec").isEmpty())
            GTEST_SKIP() << "needs pulseaudio and pulseaudio-utils";
        if (!pulse) {
            pulse = new PulseTestServer;
            std::string why;
            ASSERT_TRUE(pulse->start(why)) << why;
            qputenv("PULSE_SERVER", QByteArray::fromStdString(pulse->address()));
        }
        // The show folder's audio, not the data folder's.
        const QString audio = show_file_path(QStringLiteral("audio"));
        ASSERT_TRUE(QDir().mkpath(audio));
        write_left_right(audio + "/leftright.wav");
        recorded = dir.filePath("heard.raw");
        recorder.start("parec", {"-d", pulse_test_monitor_name(), "--raw", "--format=s16le", "--rate=48000", "--channels=2",
                                 "--file-format=raw", recorded});
        ASSERT_TRUE(recorder.waitForStarted());
    }
    void TearDown() override {
        recorder.terminate();
        recorder.waitForFinished(3000);
        ProductionSteps::TearDown();
    }
    QByteArray heard() const {
        QFile f(recorded);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static PulseTestServer* pulse;
    QString recorded;
    QProcess recorder;
};

PulseTestServer* ProductionSound::pulse = nullptr;

TEST_F(ProductionSound, TheAudioOutStepPlaysTheLeftRightFileOverAndOverUntilConfirmed) {
    run_one_test("89");
    ProductionTest& p = production_test();
    ASSERT_EQ(p.test_code, 89);
    EXPECT_STREQ(confirm_dialog_state.question, "Confirm audio on headphone socket?");
    // The one-second file plays on: more than two seconds of it reach the sink.
    EXPECT_TRUE(wait_until([&] { return sounding_seconds(heard()) > 2.2; }, 30000))
        << sounding_seconds(heard()) << " s of sound heard";
    answer(board, "Y");
    EXPECT_FALSE(p.running);
    // Confirmed: the sound stops.
    EXPECT_TRUE(wait_until([&] { return ends_silent(heard(), 0.5); }, 15000)) << "the sound went on after the answer";

    const QByteArray raw = heard();
    // Each side carries its own tone: the file's left on the left, its right on the right.
    std::vector<int16_t> l = side(raw, 0), r = side(raw, 1);
    size_t start = 0;
    while (start < l.size() && std::abs(int(l[start])) < 1500) ++start;
    const size_t span = std::min<size_t>(sound_rate, l.size() - start);
    l = std::vector<int16_t>(l.begin() + long(start), l.begin() + long(start + span));
    r = std::vector<int16_t>(r.begin() + long(start), r.begin() + long(start + span));
    EXPECT_NEAR(tone_hz(l), left_hz, 5.0);
    EXPECT_NEAR(tone_hz(r), right_hz, 5.0);
    EXPECT_NE(results("onetest.txt").find("====== Audio Out test: PASS ======"), std::string::npos);
}

TEST_F(ProductionSound, ARunCancelledDuringTheAudioOutStepStopsItsSound) {
    run_one_test("89");
    ASSERT_TRUE(wait_until([&] { return sounding_seconds(heard()) > 0.5; }, 30000)) << "no sound reached the sink";
    press_button(board, 210);   // CANCEL TEST
    EXPECT_FALSE(production_test().running);
    EXPECT_TRUE(wait_until([&] { return ends_silent(heard(), 0.5); }, 15000)) << "the sound went on after the cancel";
}

// ---- The monitor steps, on an X display of three screens.

constexpr const char* inside_xvfb = "CORVANE_PRODUCTION_TEST_INSIDE_XVFB";

// Several screens need a real X server: the test runs itself again under Xvfb, where the copy
// inside walks the steps. False when it ran here and the caller has nothing more to do.
bool inside_display_of_three_screens() {
    if (qEnvironmentVariableIsSet(inside_xvfb)) return true;
    const QString xvfb_run = QStandardPaths::findExecutable("xvfb-run");
    if (xvfb_run.isEmpty() || QStandardPaths::findExecutable("Xvfb").isEmpty()) {
        ADD_FAILURE() << "xvfb-run and Xvfb are needed for several screens (package xvfb)";
        return false;
    }
    const ::testing::TestInfo* me = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(inside_xvfb, "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    // The X keyboard library hands strndup unterminated names, which strict string checks report
    // as the sanitizer's own overflow.
    if (env.contains("ASAN_OPTIONS")) env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":strict_string_checks=0");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfb_run, {"-a", "-s", "-nolisten tcp -screen 0 1024x768x24 -screen 1 800x600x24 -screen 2 1280x720x24",
                           QCoreApplication::applicationFilePath(),
                           QString("--gtest_filter=%1.%2").arg(me->test_suite_name(), me->name())});
    EXPECT_TRUE(child.waitForFinished(120000)) << "the test under Xvfb did not finish";
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    return false;
}

TEST_F(ProductionSteps, TheMonitorStepsShowTheGroupWindowOnEachExternalMonitorInTurnOnARealDisplay) {
    if (!inside_display_of_three_screens()) return;
    ASSERT_EQ(QGuiApplication::screens().size(), 3);
    update_screen_geometry(1);
    // Monitor 1 is switched off (its enabled bit 0x4 clear); the monitor steps switch it on meanwhile.
    screen_table[1].flags = uint16_t(screen_table[1].flags & ~monitor_enabled);
    const uint16_t monitor_1_flags = screen_table[1].flags;

    // Rear Panel Halm: 1 2 3 43 44 45 11 46 47 ...
    press_button(board, 209);
    answer(board, "12");
    answer(board, "RPH-0000046");
    answer(board, "KT");
    ProductionTest& p = production_test();
    for (int code : {43, 44, 45, 11}) {
        ASSERT_EQ(p.test_code, code);
        press_button(board, 209);
    }
    const struct {
        int code, screen, width, height;
        const char* question;
        const char* reply;
    } steps[] = {{46, 1, 800, 600, "Confirm external VGA 1 is clear and correct?", "y"},
                 {47, 2, 1280, 720, "Confirm external VGA 2 is clear and correct?", "Yes"}};
    for (const auto& s : steps) {
        ASSERT_EQ(p.test_code, s.code);
        EXPECT_STREQ(confirm_dialog_state.question, s.question);
        const ConsoleWindow* group = console_window(group_window_id);
        EXPECT_EQ(group->screen, s.screen);
        EXPECT_TRUE(group->state & window_shown);
        EXPECT_EQ(group->position, 0);
        EXPECT_EQ(group->width, s.width) << "the window fills its monitor";
        EXPECT_EQ(group->height, s.height);
        EXPECT_EQ(current_window_id(), board) << "BOARD TEST stays in front for the answer";
        EXPECT_TRUE(screen_table[1].flags & monitor_enabled);
        answer(board, s.reply);
        EXPECT_EQ(console_window(group_window_id)->screen, s.code == 46 ? 2 : 0);
    }
    // Both answered: the window is back on the main screen, hidden.
    EXPECT_FALSE(console_window(group_window_id)->state & window_shown);
    ASSERT_NE(window_widget(group_window_id), nullptr);
    EXPECT_TRUE(window_widget(group_window_id)->isHidden());
    EXPECT_EQ(p.test_code, 35);
    press_button(board, 210);   // CANCEL TEST
    EXPECT_EQ(screen_table[1].flags, monitor_1_flags) << "the monitor is as the run found it";
    const std::string said = results("Rear Panel Halm_RPH-0000046.txt");
    EXPECT_NE(said.find("====== External monitor 1 test: PASS ======"), std::string::npos) << said;
    EXPECT_NE(said.find("====== External monitor 2 test: FAIL ======"), std::string::npos) << "only Y itself passes\n" << said;
}

TEST_F(ProductionSteps, ARunCancelledInAMonitorStepPutsTheGroupWindowBackOnARealDisplay) {
    if (!inside_display_of_three_screens()) return;
    update_screen_geometry(1);
    run_one_test("46");
    ASSERT_EQ(production_test().test_code, 46);
    ASSERT_EQ(console_window(group_window_id)->screen, 1);
    press_button(board, 210);   // CANCEL TEST
    EXPECT_EQ(console_window(group_window_id)->screen, 0);
    EXPECT_FALSE(console_window(group_window_id)->state & window_shown);
    EXPECT_TRUE(window_widget(group_window_id)->isHidden());
}

// ---- The DMX steps, the engine's output looped back to its input.

// One engine pass: the settings and read requests the console posted are taken, the universes'
// test patterns written, and the cable, when plugged, carries universe u to input i.
void engine_pass(int universe, int input, bool plugged) {
    engine::drain_engine_commands();
    engine::apply_universe_modes();
    if (plugged)
        std::memcpy(engine::es.engine_channel_buffers.dmx_input + size_t(input) * 512, engine::es.engine_channel_buffers.output + size_t(universe - 1) * 512, 512);
    engine::process_engine_events();
}

// Runs passes of the base task and the engine until the step is over or the limit passes.
bool loop_until_step_ends(int universe, int input, bool plugged, int limit) {
    const uint16_t code = production_test().test_code;
    for (int pass = 0; pass < limit; ++pass) {
        poll_production_test();
        if (production_test().test_code != code || !production_test().running) return true;
        engine_pass(universe, input, plugged);
    }
    return false;
}

class ProductionDmx : public ProductionSteps {
protected:
    void SetUp() override {
        ProductionSteps::SetUp();
        engine::engine_init();
        kept_universes = settings_record_state.universes;
        kept_polvane = setup_value(opt_polvane_mode);
    }
    void TearDown() override {
        std::memset(engine::es.engine_channel_buffers.dmx_input, 0, 5 * 512);
        ProductionSteps::TearDown();
        settings_record_state.universes = kept_universes;
        set_setup_value(opt_polvane_mode, kept_polvane);
    }
    // Ferrowin W69: 1 2 3 30 31 16-23 71-78 ...; the steps before code are passed with NEXT STEP.
    void run_w69_to(int code) {
        press_button(board, 209);
        answer(board, "21");
        answer(board, "W69-0000071");
        answer(board, "KT");
        for (int guard = 0; guard < 40 && production_test().test_code != code; ++guard) press_button(board, 209);
        ASSERT_EQ(production_test().test_code, code);
    }
    uint32_t pattern(int universe) { return settings_record_state.universes.second[universe - 1] & 0x78; }
    UniverseTable kept_universes{};
    uint32_t kept_polvane = 0;
};

TEST_F(ProductionDmx, EachDmxStepPassesWhenItsUniverseComesBackAsItsNumberThenFull) {
    const struct {
        int code, universe, input;
        const char* prompt;
        const char* line;
    } cases[] = {
        {16, 5, 0, "Set ArtNet 0,0 and connect 5 pin XLR to Output 1", "====== DMX Output 1 test: PASS ======"},
        {19, 5, 0, "Connect 5 pin XLR to Output 4", "====== DMX Output 4 test: PASS ======"},
        {71, 1, 0, "Select Input, con 5 pin XLR to Input 1", "====== DMX Input 1 test: PASS ======"},
        {74, 1, 3, "Connect 5 pin XLR to Input 4", "====== DMX Input 4 test: PASS ======"},
    };
    ProductionTest& p = production_test();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        if (!p.running) run_w69_to(c.code);
        while (p.running && p.test_code != c.code) press_button(board, 209);
        ASSERT_EQ(p.test_code, c.code);
        EXPECT_STREQ(select_dialog_state.prompt, c.prompt);
        EXPECT_EQ(pattern(c.universe), 0x08u) << "the universe sends its number";
        // Plugged into another input, nothing comes back where the step looks.
        if (c.input > 0) {
            EXPECT_FALSE(loop_until_step_ends(c.universe, 0, true, 12));
        }
        ASSERT_TRUE(loop_until_step_ends(c.universe, c.input, true, 40));
        EXPECT_NE(results("Ferrowin W69_W69-0000071.txt").find(c.line), std::string::npos);
    }
}

TEST_F(ProductionDmx, TheOutputAndInputStepsSetTheirUniversesAsTheyNeedThem) {
    run_w69_to(17);
    const UniverseTable& t = settings_record_state.universes;
    EXPECT_EQ(t.flags[4] & 0x8000000fu, 0x80000001u) << "universe 5 outputs on port 2";
    EXPECT_EQ(t.flags[1] & 0x80100040u, 0x80100040u);
    EXPECT_EQ(setup_value(opt_polvane_mode), 2u);
    while (production_test().test_code != 73) press_button(board, 209);
    EXPECT_EQ(setup_value(opt_polvane_mode), 1u);
    EXPECT_EQ(t.flags[2] & 0x801000f0u, 0x80100020u) << "universe 3 takes input 3";
    EXPECT_FALSE(t.flags[1] & 0x80000000u) << "the input before it is off";
    EXPECT_EQ(pattern(1), 0x08u);
    press_button(board, 210);   // CANCEL TEST
    EXPECT_EQ(pattern(5), 0u);
    EXPECT_EQ(std::memcmp(&settings_record_state.universes, &kept_universes, sizeof kept_universes), 0)
        << "the universe table is as the run found it";
    EXPECT_EQ(setup_value(opt_polvane_mode), kept_polvane);
}

TEST_F(ProductionDmx, TheNodeStepsSetUniverseFiveForTheirSwitchesAndPassOnTheLoopBack) {
    // Ferrowin V63: 1 2 3 60 16 17 18 19 61 65 62 24 25 63 64 26 ...
    const struct {
        int code, input;
        uint32_t mapping, port;   // universe 5's switch and pattern bits, its output port
        const char* prompt;
        const char* line;
    } cases[] = {
        {61, 1, 0x08, 1, "Enable Input, con Output 2 to Input", "====== DMX Input test: PASS ======"},
        {62, 0, 0x08, 0, "Set ArtNet, connect 5pin XLR to Output 1", "====== DMX ArtNet test: PASS ======"},
        {24, 0, 0x7000008, 0, "Set switches 7,0 and connect 5 pin XLR to Output 1", "====== DMX Output subnet test: PASS ======"},
        {25, 0, 0x08, 9, "Set switches 0,7 and connect 5 pin XLR to Output 3", "====== DMX Output universe test: PASS ======"},
        {63, 0, 0x8000008, 0, "Set switches 8,0 and connect 5 pin XLR to Output 1", "====== DMX Output subnet2 test: PASS ======"},
        {64, 0, 0x08, 0xa, "Set switches 0,8 and connect 5 pin XLR to Output 3", "====== DMX Output universe2 test: PASS ======"},
        {26, 0, 0x08, 0, "Set switches 0,0 and Connect 5 pin XLR to Output 1", "====== DMX Output default test: PASS ======"},
    };
    press_button(board, 209);
    answer(board, "15");
    answer(board, "V63-0000061");
    answer(board, "KT");
    ProductionTest& p = production_test();
    const UniverseTable& t = settings_record_state.universes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        for (int guard = 0; guard < 20 && p.running && p.test_code != c.code; ++guard) press_button(board, 209);
        ASSERT_EQ(p.test_code, c.code);
        EXPECT_STREQ(select_dialog_state.prompt, c.prompt);
        EXPECT_EQ(t.second[4] & 0x0f000078u, c.mapping);
        EXPECT_EQ(t.flags[4] & 0xfu, c.port);
        if (c.code == 62) {
            EXPECT_EQ(setup_value(opt_polvane_mode), 2u);
        }
        if (c.input > 0) {
            EXPECT_FALSE(loop_until_step_ends(5, 0, true, 12)) << "looped to the other input";
        }
        ASSERT_TRUE(loop_until_step_ends(5, c.input, true, 40));
        EXPECT_NE(results("Ferrowin V63_V63-0000061.txt").find(c.line), std::string::npos);
    }
    EXPECT_EQ(p.test_code, 52);
    EXPECT_EQ(pattern(5), 0u) << "the last of them clears its pattern";
}

TEST_F(ProductionDmx, AUniverseThatNeverComesBackFullFailsTheStep) {
    run_one_test("10");
    ASSERT_EQ(production_test().test_code, 10);
    EXPECT_STREQ(select_dialog_state.prompt, "Connect 5 pin XLR to DMX B");
    EXPECT_EQ(settings_record_state.universes.flags[0], 0x80100000u);
    // The input shows the universe's number on every channel and never anything else.
    std::memset(engine::es.engine_channel_buffers.dmx_input, 2, 512);
    ASSERT_FALSE(loop_until_step_ends(2, 0, false, 40));
    EXPECT_EQ(production_test().sub_state, 1);
    EXPECT_EQ(pattern(2), 0x28u) << "the universe was told to send full";
    press_button(board, 209);   // NEXT STEP
    EXPECT_NE(results("onetest.txt").find("====== DMX 2 (B) test: FAIL ======"), std::string::npos);
}

// ---- The USB steps: a folder stands for the USB drive.

TEST_F(ProductionSteps, EachUsbStepWaitsForTheSticksOutThenForItsPortsMarkerStick) {
    const std::string drive = dir.path().toStdString() + "/drive";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(drive)));
    char kept_root[sizeof usb_drive_root];
    std::memcpy(kept_root, usb_drive_root, sizeof kept_root);
    std::snprintf(usb_drive_root, sizeof usb_drive_root, "%s", drive.c_str());
    auto put = [&](const char* name) { QFile f(QString::fromStdString(drive + "/" + name)); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); };
    const struct {
        const char* code;
        const char* remove;
        const char* connect;
        const char* marker;
        const char* other;
        const char* line;
    } cases[] = {
        {"35", "USB 1 : Remove USB sticks from all ports", "Connect USB stick to front USB port", "usbtest1", "usbtest2",
         "====== Front USB test: PASS ======"},
        {"38", "USB 4 : Remove USB sticks from all ports", "Connect USB stick to rear upper right USB port", "usbtest4",
         "usbtest3", "====== Rear upper right USB test: PASS ======"},
        {"40", "Remove rear panel wing connector", "Connect wing test to rear panel wing 2", "usbtest6", "usbtest5",
         "====== Rear panel wing 2 test: PASS ======"},
        {"41", "Remove USB header tester", "Connect USB tester to Module connector", "usbtest7", "usbtest8",
         "====== Rear panel USB module 1 test: PASS ======"},
    };
    ProductionTest& p = production_test();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        for (const QString& f : QDir(QString::fromStdString(drive)).entryList(QDir::Files)) QFile::remove(QString::fromStdString(drive) + "/" + f);
        put("usbtest");
        run_one_test(c.code);
        ASSERT_EQ(p.test_code, std::atoi(c.code));
        EXPECT_STREQ(select_dialog_state.prompt, c.remove);
        poll_production_test();
        EXPECT_STREQ(select_dialog_state.prompt, c.remove) << "a stick is still in";
        QFile::remove(QString::fromStdString(drive + "/usbtest"));
        poll_production_test();
        EXPECT_STREQ(select_dialog_state.prompt, c.connect);
        put(c.other);
        poll_production_test();
        EXPECT_TRUE(p.running) << "another port's stick does not pass this port";
        put(c.marker);
        poll_production_test();
        EXPECT_FALSE(p.running);
        EXPECT_NE(results("onetest.txt").find(c.line), std::string::npos);
    }
    std::memcpy(usb_drive_root, kept_root, sizeof kept_root);
}

// ---- The serial number the panel reports, and the PoE steps.

TEST_F(ProductionSteps, TheSerialNumberThePanelReportsIsRecordedAsIfTyped) {
    PanelDeviceRow& row = panel_hardware.rows[panel_hardware.front.row];
    const std::string kept_serial = row.serial;
    const struct {
        const char* serial;
        int next_code;
        const char* file;
    } cases[] = {{"CV920071", 3, "systest/Cv92_CV920071.txt"}, {"CV92", 79, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        std::snprintf(row.serial, sizeof row.serial, "%s", c.serial);
        press_button(board, 209);
        answer(board, "22");   // Cv92: 1 79 3 ...
        ASSERT_EQ(production_test().test_code, 79);
        EXPECT_EQ(std::string(confirm_dialog_state.question), std::string("Record Serial Number <") + c.serial + ">");
        answer(board, "Y");
        EXPECT_EQ(production_test().test_code, c.next_code);
        if (c.file) EXPECT_TRUE(QFile::exists(c.file));
        else EXPECT_EQ(message(), "Serial number too short");
        press_button(board, 210);   // CANCEL TEST
    }
    std::snprintf(row.serial, sizeof row.serial, "%s", kept_serial.c_str());
}

// The mouse step: a click on the prompt's CLOSE passes it, unless the touch screen was used
// while it showed; NEXT STEP without a click fails it.
TEST_F(ProductionSteps, TheMouseStepPassesOnAClickOnCloseWithNoTouchMeanwhile) {
    const struct {
        const char* reply;   // the prompt's answer, nullptr: NEXT STEP
        bool touched;
        const char* line;
    } cases[] = {{"0", false, "====== Mouse test: PASS ======"},
                 {"0", true, "====== Mouse test: FAIL ======"},
                 {nullptr, false, "====== Mouse test: FAIL ======"}};
    for (const auto& c : cases) {
        run_one_test("44");
        ASSERT_EQ(production_test().test_code, 44);
        EXPECT_EQ(current_command_line_message().text, "Use the MOUSE to click on CLOSE");
        if (c.touched) handle_touch(0, 100, 100, 1);
        if (c.reply) answer(board, c.reply);
        else press_button(board, 209);
        EXPECT_EQ(production_test().test_code, 0);
        EXPECT_NE(results("onetest.txt").find(c.line), std::string::npos) << c.line << "\n" << results("onetest.txt");
    }
}

TEST_F(ProductionSteps, ThePoeNetStepsPassOnlyOnY) {
    // Ferrowin W65 ends ... 26 68 69 70 52 ...
    press_button(board, 209);
    answer(board, "19");
    answer(board, "W65-0000068");
    answer(board, "KT");
    ProductionTest& p = production_test();
    for (int guard = 0; guard < 40 && p.test_code != 68; ++guard) press_button(board, 209);
    const struct {
        int code;
        const char* reply;
        const char* line;
    } cases[] = {{68, "y", "====== PoE Net 1 test: PASS ======"},
                 {69, "Yes", "====== PoE Net 2 test: FAIL ======"},
                 {70, "Y", "====== PoE Net 3 test: PASS ======"}};
    for (const auto& c : cases) {
        ASSERT_EQ(p.test_code, c.code);
        char question[100];
        std::snprintf(question, sizeof question, "Connect V63 (no mains) to Net %i and check V63 DMX 1 LED blue", c.code - 67);
        EXPECT_STREQ(confirm_dialog_state.question, question);
        EXPECT_EQ(settings_record_state.universes.second[4] & 0x0f000078u, 0x08u);
        answer(board, c.reply);
        EXPECT_NE(results("Ferrowin W65_W65-0000068.txt").find(c.line), std::string::npos) << c.code;
    }
}

// ---- The MIDI step: what comes back in on MIDI passes it.

TEST_F(ProductionSteps, TheMidiStepPassesOnTheLoopedBackMessageAndGivesBackTheMidiTypes) {
    set_setup_value(opt_midi_in_type, 0);
    set_setup_value(opt_midi_out_type, 2);
    run_one_test("67");
    ProductionTest& p = production_test();
    ASSERT_EQ(p.test_code, 67);
    EXPECT_STREQ(select_dialog_state.prompt, "Connect MIDI loopback");
    EXPECT_EQ(setup_value(opt_midi_in_type), 1u);
    EXPECT_EQ(setup_value(opt_midi_out_type), 1u);
    poll_production_test();
    EXPECT_TRUE(p.running) << "nothing heard yet";
    const uint8_t note_off[3] = {0x80, 0x40, 0x7f};
    post_midi_event(1, 0, 3, note_off);
    drain_input_events();
    EXPECT_FALSE(p.running);
    EXPECT_NE(results("onetest.txt").find("====== MIDI test: PASS ======"), std::string::npos);
    EXPECT_EQ(setup_value(opt_midi_in_type), 0u);
    EXPECT_EQ(setup_value(opt_midi_out_type), 2u);
}

// A MIDI message typed on the command line is a received message too: it passes the step.
TEST_F(ProductionSteps, TheMidiStepPassesOnATypedMidiMessage) {
    run_one_test("67");
    ProductionTest& p = production_test();
    ASSERT_EQ(p.test_code, 67);
    set_command_line_text("umbletor 128,64,127");
    EXPECT_EQ(run_service_command(), 1);
    set_command_line_text("");
    EXPECT_FALSE(p.running);
    EXPECT_NE(results("onetest.txt").find("====== MIDI test: PASS ======"), std::string::npos);
}

// ---- The lamp steps: the front panel's desk lamp, or wing 0's on the wings that have one.

using Bytes = std::vector<uint8_t>;

class ProductionLamps : public ProductionSteps {
protected:
    void SetUp() override {
        ProductionSteps::SetUp();
        record_front_panel_link();
        set_subsystem_hook(SubsystemHook::write_usb_device, &record_row);
        rows().clear();
        panel_hardware.front.flags = 1;   // a front panel said hello
        panel_hardware.rows[4].present = true;
        panel_hardware.rows[4].device_type = panel_wing;
        panel_hardware.rows[4].wing = 0;
        panel_hardware.wings[0].row = 4;
        wing_detected_state[0] = 1;
        set_setup_value(opt_wings_and_interfaces, 2);
    }
    void TearDown() override {
        ProductionSteps::TearDown();
        clear_panel_hardware();
        wing_detected_state[0] = 0;
    }
    static std::vector<Bytes>& rows() {
        static std::vector<Bytes> sent;
        return sent;
    }
    static int record_row(const HookArgs& a) {
        const auto* p = reinterpret_cast<const uint8_t*>(a.text);
        if (a.a == 4) rows().emplace_back(p, p + a.out_size);
        return 1;
    }
    // A run of the product to the step code, the steps before it passed with NEXT STEP.
    void run_to(const char* product, int code) {
        press_button(board, 209);
        answer(board, product);
        answer(board, "SER-0000012");
        answer(board, "KT");
        for (int guard = 0; guard < 40 && production_test().test_code != code; ++guard) press_button(board, 209);
        ASSERT_EQ(production_test().test_code, code);
    }
    static bool sent(const std::vector<Bytes>& link, const Bytes& m) {
        return std::find(link.begin(), link.end(), m) != link.end();
    }
};

TEST_F(ProductionLamps, TheDeskLampIsTheFrontPanelsOrWingZerosByProduct) {
    const struct {
        const char* product;
        bool wing;
    } cases[] = {{"29", false}, {"5", true}};   // Ostrel DC card; Caddon Wing
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        front_panel_link_messages().clear();
        rows().clear();
        run_to(c.product, 12);
        EXPECT_STREQ(confirm_dialog_state.question, "Connect LED desklamp and confirm it works?");
        EXPECT_EQ(sent(front_panel_link_messages(), Bytes{0x05, 0xff, 0x80}), !c.wing) << "white full, blue off";
        EXPECT_EQ(sent(rows(), Bytes{0x34, 0xff, 0x80}), c.wing);
        press_button(board, 210);   // CANCEL TEST
    }
}

TEST_F(ProductionLamps, AWingsRampClimbsByTwoAndItsLcdStepShowsFullThenGivesTheLevelsBack) {
    panel_lamps.wing_lcd_brightness = 40;
    run_to("5", 57);   // Caddon Wing: ... 12 29 57 58 27 ...
    rows().clear();
    poll_production_test();
    poll_production_test();
    EXPECT_EQ(rows(), (std::vector<Bytes>{{0x35, 0x82, 0x82}, {0x34, 0x82, 0x80}, {0x35, 0x84, 0x84}, {0x34, 0x84, 0x80}}));
    while (production_test().test_code != 27) press_button(board, 209);
    EXPECT_STREQ(confirm_dialog_state.question, "Confirm LCD displays all lines correct?");
    EXPECT_TRUE(sent(rows(), Bytes{0x36, 0xff}));
    EXPECT_TRUE(sent(rows(), Bytes{0x3b, 0xff}));
    rows().clear();
    answer(board, "Y");
    EXPECT_TRUE(sent(rows(), Bytes{0x36, 0xa8})) << "the wing's own LCD brightness again";
    EXPECT_NE(results("Caddon Wing_SER-0000012.txt").find("====== LCD test test: PASS ======"), std::string::npos);
}

}  // namespace
