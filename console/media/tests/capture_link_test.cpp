// The Capture link against a fake visualiser written from its messages (Python, on 127.0.0.1:4811
// inside the test's own network namespace): the console finds it on this computer or by its
// broadcast (only from a trusted sender), names and sends the marked universes, sends its
// selection in messages of at most 100 heads, and drops the link on a damaged header.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/engine_output.h"
#include "core/files/settings_record.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/shell_state.h"
#include "core/net/peer_trust.h"
#include "core/platform/socket.h"
#include "core/show/channel_slots.h"
#include "core/input/setup_options.h"

#include <arpa/inet.h>
#include "core/programmer/programmer.h"
#include "media/src/msex_codec.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_registry.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/show/patch_window.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"
#include "core/show/show_hooks.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/capture_link.h"
#include "core/heads/head_index.h"
#include "console/windows/icon_cache.h"
#include "console/media/tests/test_application.h"
#include "core/files/icon_files.h"
#include "core/services/data_paths.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

std::atomic<uint32_t> fast_ticks{1000};
uint32_t fast_tick() { return fast_ticks += 70; }   // every pass may retry the connection

std::mutex log_mutex;
std::vector<std::string> log_lines;
void mirror(bool, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard<std::mutex> lock(log_mutex);
    log_lines.emplace_back(line);
}
bool logged(const std::string& text) {
    std::lock_guard<std::mutex> lock(log_mutex);
    for (const std::string& l : log_lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

template <typename Condition>
bool wait_for(Condition done, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        capture_link_tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string hex_of(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) out += {digits[c >> 4], digits[c & 15]};
    return out;
}

class CaptureLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_engine_tick_source(&fast_tick, nullptr);
        set_console_log_mirror(&mirror);
        {
            std::lock_guard<std::mutex> lock(log_mutex);
            log_lines.clear();
        }
        reset_peer_trust();
        console_settings.universe_count = 5;
        for (uint32_t u = 0; u < max_universes; ++u) {
            settings_record_state.universes.flags[u] = 0;
            settings_record_state.universes.second[u] = 0;
            settings_record_state.universes.third[u] = 0;
        }
        current_show_name[0] = 0;
        vis_patch_mode = 0;
        clear_recent_command_line_messages();
        set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));   // the console's interface
    }
    void TearDown() override {
        reset_capture_link();
        reset_setup_values();
        drain_engine_queue();   // the link posts the visualiser source, patching its changes
        if (fake.state() != QProcess::NotRunning) {
            fake.kill();
            fake.waitForFinished();
        }
        set_console_log_mirror(nullptr);
        set_engine_tick_source(nullptr, nullptr);
        current_show_name[0] = 0;
    }
    void start_fake(const char* mode, const QString& picture = QString()) {
        const QString ready = dir.path() + "/ready";
        QStringList args = {QString(CORVANE_SOURCE_DIR) + "/console/media/tests/capture_fake.py", mode, ready,
                            dir.path() + "/log"};
        if (!picture.isEmpty()) args << picture;
        fake.start(CORVANE_PYTHON, args);
        ASSERT_TRUE(fake.waitForStarted());
        for (int i = 0; i < 500 && !QFile::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(QFile::exists(ready)) << fake.readAllStandardError().toStdString();
    }
    // The fake's log lines once it has seen the connection close.
    std::vector<std::string> fake_log() {
        capture_close();
        std::vector<std::string> lines;
        wait_for([&] {
            QFile f(dir.path() + "/log");
            if (!f.open(QIODevice::ReadOnly)) return false;
            const QByteArray all = f.readAll();
            if (!all.endsWith("closed\n")) return false;
            lines.clear();
            for (const QByteArray& l : all.split('\n'))
                if (!l.isEmpty()) lines.push_back(l.toStdString());
            return true;
        });
        return lines;
    }
    QTemporaryDir dir;
    QProcess fake;
};

TEST_F(CaptureLink, ACaptureShowConnectsLocallyAndSendsUniversesOneToThreeNamedFirst) {
    std::snprintf(current_show_name, sizeof current_show_name, "%s/capture.shw", "/shows");
    start_fake("record");
    ASSERT_TRUE(wait_for([] { return capture_connected(); }));
    EXPECT_TRUE(logged("Trying to connect CITP to 127.0.0.1"));
    EXPECT_TRUE(logged("CITP connected ok"));

    std::vector<uint8_t> levels(5 * 512);
    for (size_t i = 0; i < levels.size(); ++i) levels[i] = uint8_t(i / 512 + 1);
    engine::DmxFrame frame{};
    frame.output = levels.data();
    frame.universe_count = 5;
    frame.tick = 34;
    capture_send_dmx(frame);

    const std::vector<std::string> log = fake_log();
    std::vector<std::string> expected = {"PINF PNam 40 " + hex_of(std::string("Keldwyn Corvane", 16))};
    for (int u = 0; u < 3; ++u) {
        const std::string name = "Keldwyn Corvane U" + std::to_string(u + 1);
        expected.push_back("SDMX UNam " + std::to_string(26 + name.size()) + " " + hex_of(std::string(1, char(u))) +
                           hex_of(name + std::string(1, '\0')));
        expected.push_back("SDMX ChBk 542 00" + hex_of(std::string(1, char(u))) + "00000002" +
                           hex_of(std::string(512, char(u + 1))));
    }
    expected.push_back("closed");
    EXPECT_EQ(log, expected);
}

TEST_F(CaptureLink, ADamagedHeaderClosesTheLink) {
    for (const char* mode : {"bad_size", "bad_cookie"}) {
        SCOPED_TRACE(mode);
        settings_record_state.universes.flags[1] = universe_capture_link;
        settings_record_state.universes.second[1] = 0x1;   // Capture runs on this computer
        start_fake(mode);
        ASSERT_TRUE(wait_for([] { return capture_connected(); }));
        ASSERT_TRUE(wait_for([] { return !capture_connected(); }));
        bool shown = false;
        for (const CommandLineMessage& m : recent_command_line_messages()) shown |= m.text == "Invalid Capture size";
        EXPECT_TRUE(shown);
        EXPECT_TRUE(logged(std::string("Invalid Capture size - bytes 24 size ") + (mode[4] == 's' ? "100000" : "30")));
        fake.waitForFinished();
        reset_capture_link();
        QFile::remove(dir.path() + "/ready");
    }
}

TEST_F(CaptureLink, ABroadcastIsFollowedOnlyFromATrustedSender) {
    settings_record_state.universes.flags[0] = universe_capture_link;   // not on this computer
    start_fake("broadcast");
    ASSERT_TRUE(wait_for([] { return logged("Refused Capture link from untrusted 127.0.0.1"); }));
    EXPECT_FALSE(capture_connected());
    ASSERT_TRUE(allow_peer(make_ipv4(127, 0, 0, 1)));
    ASSERT_TRUE(wait_for([] { return capture_connected(); }));
    EXPECT_TRUE(logged("CITP : Received broadcast from 127.0.0.1"));
}

// A sender on this computer is obeyed only through the console's own connection while the
// operator says Capture runs here, or while the trust list holds it: one taken off the list, or a
// local link once the universe no longer says so, is dropped before anything more it sends is used.
TEST_F(CaptureLink, ALinkIsDroppedOnceItsPeerIsNeitherTrustedNorTheConsolesOwnLocalCapture) {
    settings_record_state.universes.flags[0] = universe_capture_link;
    start_fake("broadcast");
    ASSERT_TRUE(allow_peer(make_ipv4(127, 0, 0, 1)));
    ASSERT_TRUE(wait_for([] { return capture_connected(); }));
    disallow_peer(make_ipv4(127, 0, 0, 1));
    ASSERT_TRUE(wait_for([] { return !capture_connected(); }));
    EXPECT_TRUE(logged("Refused Capture link from untrusted 127.0.0.1"));
    fake.waitForFinished();
    reset_capture_link();
    QFile::remove(dir.path() + "/ready");

    settings_record_state.universes.second[0] = 0x1;   // Capture on this computer
    start_fake("record");
    ASSERT_TRUE(wait_for([] { return capture_connected(); }));
    settings_record_state.universes.second[0] = 0;
    ASSERT_TRUE(wait_for([] { return !capture_connected(); }));
}

TEST_F(CaptureLink, TwoHundredFiftySelectedHeadsGoOutAsThreeSelections) {
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    ChannelSlot* previous = nullptr;
    for (uint32_t ch = 1; ch <= 250; ++ch) {
        ChannelSlot& s = channel_slot_table[ch];
        s.channel = ch;
        s.head_number = ch + 10;
        s.selection_flags = SEL_SELECTED;
        if (previous) previous->next_selected = &s;
        else selected_head_list.first = &s;
        previous = &s;
    }
    selected_head_list.last = previous;
    settings_record_state.universes.flags[0] = universe_capture_link;
    settings_record_state.universes.second[0] = 0x1;
    vis_patch_mode = 1;
    start_fake("record");
    ASSERT_TRUE(wait_for([] { return capture_connected(); }));
    capture_check_selection();
    capture_check_selection();   // unchanged: nothing more
    const std::vector<std::string> log = fake_log();
    selected_head_list.first = selected_head_list.last = nullptr;
    reset_channel_slots();
    ASSERT_EQ(log.size(), 5u);
    const auto selection = [](bool complete, uint32_t first, uint32_t count) {
        std::string payload = complete ? "0100" : "0000";
        const auto word = [](uint32_t v) { return hex_of(std::string{char(v & 255), char(v >> 8)}); };
        payload += word(count);
        for (uint32_t k = 0; k < count; ++k) payload += word(first + k);
        return "FSEL Sele " + std::to_string(28 + 2 * count) + " " + payload;
    };
    EXPECT_EQ(log[1], selection(true, 11, 100));
    EXPECT_EQ(log[2], selection(false, 111, 100));
    EXPECT_EQ(log[3], selection(false, 211, 50));
}

int lines_with(const std::string& text) {
    std::lock_guard<std::mutex> lock(log_mutex);
    int n = 0;
    for (const std::string& l : log_lines) n += l.find(text) != std::string::npos;
    return n;
}

TEST_F(CaptureLink, WithNoCaptureListeningTheLocalOneIsTriedAtOnceAndThenEveryThirtyThirdCall) {
    settings_record_state.universes.flags[2] = universe_capture_link;
    settings_record_state.universes.second[2] = 0x1;
    for (int call = 1; call <= 67; ++call) {
        EXPECT_EQ(capture_listen_and_connect(), 0);
        if (call == 1) {
            EXPECT_EQ(lines_with("Trying to connect CITP to 127.0.0.1"), 1);
        }
    }
    EXPECT_EQ(lines_with("Trying to connect CITP to 127.0.0.1"), 3);
    EXPECT_EQ(lines_with("CITP connect failed"), 3);
    EXPECT_EQ(lines_with("CITP : Opened broadcast socket"), 1);
}

// The broadcast port is taken on every local address: a console whose "IP address" no device
// holds still opens it and falls back to the Capture on this PC.
TEST_F(CaptureLink, WithoutADeviceForTheConsolesAddressTheLocalCaptureIsStillTried) {
    set_setup_value(opt_ip_address, inet_addr("10.99.0.1"));
    settings_record_state.universes.flags[2] = universe_capture_link;
    settings_record_state.universes.second[2] = 0x1;
    EXPECT_EQ(capture_listen_and_connect(), 0);
    EXPECT_EQ(lines_with("CITP : Opened broadcast socket"), 1);
    EXPECT_EQ(lines_with("Trying to connect CITP to 127.0.0.1"), 1);
}

TEST_F(CaptureLink, OnlyTheSamePcMappingBitMakesTheLocalCaptureACandidateNotTheUniversesZone) {
    settings_record_state.universes.flags[2] = universe_capture_link;
    settings_record_state.universes.third[2] = 0x1;   // zone 2
    EXPECT_FALSE(capture_local_candidate());
    EXPECT_EQ(capture_listen_and_connect(), 0);
    EXPECT_EQ(lines_with("Trying to connect CITP to 127.0.0.1"), 0);
    settings_record_state.universes.second[2] = 0x1;   // Capture (same PC)
    EXPECT_TRUE(capture_local_candidate());
}

// Every message of the CAEX layer is logged on arrival, also one of a code the console does not
// use; other layers are not.
TEST_F(CaptureLink, EveryCaexMessageIsLoggedAsItArrives) {
    const uint8_t unused_code[] = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 28, 0, 0, 0, 1, 0, 0, 0, 'C', 'A', 'E', 'X',
                                   0x00, 0x03, 0, 0, 0, 0, 0, 0};
    const uint8_t status_unavailable[] = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 53, 0, 0, 0, 1, 0, 0, 0, 'C', 'A', 'E', 'X',
                                          0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint8_t other_layer[] = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 28, 0, 0, 0, 1, 0, 0, 0, 'S', 'D', 'M', 'X',
                                   'E', 'n', 'I', 'd', 0, 0, 0, 0};
    capture_handle_message(unused_code, sizeof unused_code);
    EXPECT_EQ(lines_with("Got CAEX"), 1);
    capture_handle_message(status_unavailable, sizeof status_unavailable);
    EXPECT_EQ(lines_with("Got CAEX"), 2);
    EXPECT_EQ(lines_with("requesting image"), 0) << "a live view that is not available asks for no image";
    capture_handle_message(other_layer, sizeof other_layer);
    EXPECT_EQ(lines_with("Got CAEX"), 2);
}

TEST_F(CaptureLink, SwitchingToPatchModeFourAsksForTheWholePatchAndAnImageWithoutARequestIsIgnored) {
    std::snprintf(current_show_name, sizeof current_show_name, "%s", "/shows/capture.sbk");
    settings_record_state.universes.flags[0] = universe_capture_link;
    start_fake("record");
    ASSERT_TRUE(wait_for([] { return capture_connected(); }));
    const int icons = icon_cache_count;
    const uint8_t image[] = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 33, 0, 0, 0, 1, 0, 0, 0, 'C', 'A', 'E', 'X',
                             0x01, 0x02, 0, 0, 2, 4, 0, 0, 0, 0xff, 0xd8, 0xff, 0xe0};
    capture_handle_message(image, sizeof image);
    EXPECT_TRUE(logged("Got live view image"));
    EXPECT_EQ(icon_cache_count, icons);
    // The PATCH window starts the full exchange as it switches to mode 4.
    vis_patch_mode = 4;
    capture_request_patch();
    capture_link_tick();
    const std::vector<std::string> log = fake_log();
    std::vector<std::string> kinds;
    for (const std::string& l : log) kinds.push_back(l.substr(0, l.find(' ', 5)));
    const std::vector<std::string> expected = {"PINF PNam", "FPTC SPtc", "FINF SFra", "CAEX 20100", "CAEX 20200", "closed"};
    EXPECT_EQ(kinds, expected);
    EXPECT_TRUE(logged("Enter show"));
    EXPECT_TRUE(logged("Requesting patch xyz"));
}

std::atomic<int> data_window_redraws{0};
void count_data_window_redraw() { ++data_window_redraws; }

// A capture show marks no universe of its own, yet its frames are asked for.
TEST_F(CaptureLink, ACaptureShowAsksForCapturesFrames) {
    std::snprintf(current_show_name, sizeof current_show_name, "%s/capture.shw", "/shows");
    start_fake("record");
    ASSERT_TRUE(wait_for([] { return capture_connected(); }));
    capture_request_frames();
    const std::vector<std::string> log = fake_log();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.rfind("FINF SFra", 0) == 0; }))
        << "no frame request";
}

TEST_F(CaptureLink, InPatchModeFourCapturesSelectionIsAppliedAndNotSentBack) {
    data_window_redraws = 0;
    show_hooks().mark_data_windows_dirty = &count_data_window_redraw;
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    Personality* type = make_test_head_type("Capture Dim", {1});
    ASSERT_NE(type, nullptr);
    for (uint32_t n = 1; n <= 3; ++n) ASSERT_GT(patch_head(n, n, type), 0);
    settings_record_state.universes.flags[0] = universe_capture_link;
    settings_record_state.universes.second[0] = 0x1;
    vis_patch_mode = 4;
    start_fake("select");
    ASSERT_TRUE(wait_for([] { return (slot_of(1)->selection_flags & SEL_SELECTED) && (slot_of(3)->selection_flags & SEL_SELECTED); }));
    EXPECT_FALSE(slot_of(2)->selection_flags & SEL_SELECTED);
    capture_check_selection();
    const std::vector<std::string> log = fake_log();
    deselect_all_heads();
    reset_channel_slots();
    clear_personality_list();
    for (const std::string& l : log) EXPECT_NE(l.rfind("FSEL", 0), 0u) << "sent back: " << l;
    show_hooks().mark_data_windows_dirty = nullptr;
    EXPECT_GT(data_window_redraws.load(), 0) << "the windows show the applied selection";
}


// Capture's levels are the console's output: a channel of attribute 16 has its patch offset taken
// off before the level goes into the programmer, unless the "Visualiser" setting keeps patch
// offsets out of the output. A fixture list's placements mark the patch changed.
TEST_F(CaptureLink, CapturesLevelsLoseTheirPatchOffsetAndAFixtureListMarksThePatchChanged) {
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    ASSERT_TRUE(allocate_programmer());
    Personality* type = make_test_head_type("Capture Pan", {16, 16});
    ASSERT_NE(type, nullptr);
    ASSERT_GT(patch_head(1, 1, type), 0);
    ChannelSlot& offset = *slot_of(1);
    offset.curve = 16;
    offset.patch_flags |= patch_curve_set;
    offset.low_level = uint16_t(int16_t(-20 * 256));   // 20 down
    uint8_t levels[512] = {};
    levels[0] = 100;
    levels[1] = 100;
    uint8_t message[600];
    const struct {
        uint32_t visualiser;
        uint8_t first, second;
    } cases[] = {{0, 120, 100}, {0x8, 100, 100}};
    for (const auto& c : cases) {
        set_setup_value(9, c.visualiser);
        const size_t n = msex::build_channel_block(message, sizeof message, 0, 0, levels);
        ASSERT_GT(n, 0u);
        capture_handle_message(message, n);
        EXPECT_EQ(slot_of(1)->value, c.first) << c.visualiser;
        EXPECT_EQ(slot_of(2)->value, c.second) << c.visualiser;
    }
    set_setup_value(9, 0);
    // A complete fixture list placing the head at channel 1.
    std::vector<uint8_t> list = {'C', 'I', 'T', 'P', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'C', 'A', 'E', 'X', 0x01, 0x02, 0x02, 0x00};
    auto add = [&list](std::initializer_list<int> bytes) {
        for (int b : bytes) list.push_back(uint8_t(b));
    };
    add({0, 1, 0});                          // complete, one fixture
    add({0, 0, 0, 0});
    add({'M', 0, 0, 0, 'P', 0, 0, 0, 0, 0});   // make, model, an empty mode
    add({2, 0, 0, 0});                       // two channels, one spare byte, no extra blocks
    add({1, 0, 0, 0});                       // patched, universe 0, channel 0
    add({0, 0, 0, 0, 0, 0, 0, 0});           // three empty names and a spare word
    for (int i = 0; i < 6; ++i) add({0, 0, 0, 0});
    const uint32_t size = uint32_t(list.size());
    for (int i = 0; i < 4; ++i) list[8 + i] = uint8_t(size >> (8 * i));
    patch_changed = 0;
    vis_patch_mode = 4;
    capture_handle_message(list.data(), list.size());
    EXPECT_EQ(patch_changed, 1);
    vis_patch_mode = 0;
    free_programmer();
    reset_channel_slots();
    clear_personality_list();
}


// A head patched from the patch window while the link is in patch mode 4 goes to Capture at once.
TEST_F(CaptureLink, AHeadPatchedInPatchModeFourIsSentToCapture) {
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    Personality* type = make_test_head_type("Capture Spot", {1, 4, 5});
    ASSERT_NE(type, nullptr);
    std::snprintf(current_show_name, sizeof current_show_name, "%s", "/shows/capture.sbk");
    settings_record_state.universes.flags[0] = universe_capture_link;
    start_fake("record");
    ASSERT_TRUE(wait_for([] { return capture_connected(); }));
    show_hooks().send_capture_patch = &send_capture_patch;
    vis_patch_mode = 4;
    ASSERT_EQ(patch_head_and_notify(10, type, 7), 1);
    vis_patch_mode = 0;
    ASSERT_EQ(patch_head_and_notify(20, type, 8), 1);   // not in patch mode 4: nothing
    show_hooks().send_capture_patch = nullptr;
    int patches = 0;
    for (const std::string& l : fake_log()) patches += l.rfind("FPTC Ptch", 0) == 0;
    EXPECT_EQ(patches, 1);
    drain_engine_queue();
    reset_channel_slots();
    clear_personality_list();
}

// The head index names the fixture for Capture; without an entry the head type's own names go.
TEST_F(CaptureLink, APatchedHeadIsSentWithTheCaptureNamesOfTheHeadIndex) {
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    Personality* type = make_test_head_type("Capture Spot", {1, 4, 5});
    ASSERT_NE(type, nullptr);
    std::snprintf(type->capture_make, sizeof type->capture_make, "%s", "Own Maker");
    std::snprintf(type->capture_name, sizeof type->capture_name, "%s", "Own Spot");
    HeadIndexEntry e{};
    std::snprintf(e.file, sizeof e.file, "%s", personality_file_name(type));
    std::snprintf(e.capture_manufacturer, sizeof e.capture_manufacturer, "%s", "Index Maker");
    std::snprintf(e.capture_name, sizeof e.capture_name, "%s", "Index Spot");
    e.channel_count = 3;
    std::snprintf(current_show_name, sizeof current_show_name, "%s", "/shows/capture.sbk");
    settings_record_state.universes.flags[0] = universe_capture_link;
    start_fake("record");
    ASSERT_TRUE(wait_for([] { return capture_connected(); }));
    ASSERT_EQ(patch_head(10, 7, type), 1);
    rebuild_patch_indexes();
    send_capture_patch(10);
    install_head_index({e});
    send_capture_patch(10);
    install_head_index({});
    const auto hex = [](const char* text) { return QByteArray(text).toHex().toStdString(); };
    std::vector<std::string> patches;
    for (const std::string& l : fake_log())
        if (l.rfind("FPTC Ptch", 0) == 0) patches.push_back(l);
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_NE(patches[0].find(hex("Own Maker")), std::string::npos) << patches[0];
    EXPECT_NE(patches[1].find(hex("Index Maker")), std::string::npos) << patches[1];
    EXPECT_NE(patches[1].find(hex("Index Spot")), std::string::npos) << patches[1];
    drain_engine_queue();
    reset_channel_slots();
    clear_personality_list();
}

// Capture's patch in patch mode 4: a head of a make and model the console knows is patched at the
// reported address when the channel counts agree, and moves there when it is patched elsewhere;
// another count, or an unknown fixture, is not found in the head library and says so on the command line.
TEST_F(CaptureLink, CapturesPatchPatchesAKnownFixtureOfTheSameChannelCountOnly) {
    console_settings.universe_count = 1;
    ASSERT_TRUE(allocate_channel_slots());
    Personality* type = make_test_head_type("Capture Wash", {1, 4, 5});
    ASSERT_NE(type, nullptr);
    std::snprintf(type->capture_make, sizeof type->capture_make, "%s", "Maker");
    std::snprintf(type->capture_name, sizeof type->capture_name, "%s", "Wash 3");
    // A report is mapped through the head library's index, where the type is listed by its file.
    HeadIndexEntry listed{};
    std::snprintf(listed.file, sizeof listed.file, "%s", "Capture Wash");
    std::snprintf(listed.capture_manufacturer, sizeof listed.capture_manufacturer, "%s", "Maker");
    std::snprintf(listed.capture_name, sizeof listed.capture_name, "%s", "Wash 3");
    listed.channel_count = 3;
    install_head_index({listed});
    vis_patch_mode = 4;
    struct Case {
        const char* model;
        uint16_t head, channel, count;
        bool patched;
        const char* error;   // "" none
        uint16_t left;       // the address the head moved from (0 none)
    } cases[] = {
        {"Wash 3", 5, 9, 3, true, "", 0},
        {"Wash 3", 6, 19, 4, false, "Can't find CITP personality Wash 3 (4)", 0},   // the index lists it with 3
        {"Nothing", 7, 29, 2, false, "Can't find CITP personality Nothing (2)", 0},
        {"Wash 3", 5, 39, 3, true, "", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        clear_recent_command_line_messages();
        uint8_t message[256];
        const size_t n = msex::build_patch(message, sizeof message, c.head, 0, c.channel, c.count, "Maker", c.model);
        ASSERT_GT(n, 0u);
        capture_handle_message(message, n);
        const ChannelSlot* s = slot_of(c.channel + 1u);
        EXPECT_EQ(s->personality != nullptr, c.patched);
        if (c.patched) {
            EXPECT_EQ(s->head_number, c.head);
        }
        if (c.left) {
            EXPECT_EQ(slot_of(c.left + 1u)->personality, nullptr) << "moved, not patched twice";
        }
        bool error_seen = false;
        for (const auto& m : recent_command_line_messages()) error_seen |= m.error && m.text == c.error;
        EXPECT_EQ(error_seen, c.error[0] != 0);
    }
    vis_patch_mode = 0;
    install_head_index({});
    drain_engine_queue();
    reset_channel_slots();
    clear_personality_list();
}

// A snapshot asked of Capture: its live-view status comes back available, the console asks for the
// image with the camera data of that status, and the JPEG that arrives becomes the icon's picture,
// in the cache and in the show's icon file.
TEST_F(CaptureLink, ASnapshotRequestBringsCapturesLiveViewIntoTheIconAndItsFile) {
    ensure_test_application();
    set_show_folder_setting(dir.path() + "/show");
    QImage sent(32, 32, QImage::Format_RGB32);
    sent.fill(qRgb(20, 200, 60));
    const QString picture = dir.path() + "/live.jpg";
    ASSERT_TRUE(sent.save(picture, "JPG"));
    std::snprintf(current_show_name, sizeof current_show_name, "%s", "/shows/capture.shw");
    start_fake("snapshot", picture);
    ASSERT_TRUE(wait_for([] { return capture_connected(); }));
    constexpr uint32_t icon = 0x2A000123;
    reset_icon_cache_entries();
    ASSERT_EQ(capture_request_snapshot(icon), 1);
    EXPECT_TRUE(logged("Requesting snapshot 2a000123"));
    ASSERT_TRUE(wait_for([] {
        const IconEntry* e = find_cached_icon(icon);
        return e && e->loaded_from_picture;
    })) << "no live image arrived";
    EXPECT_TRUE(logged("Got live view status message, requesting image"));
    EXPECT_TRUE(logged("Got live view image for icon 2a000123"));
    const QImage cached = find_cached_icon(icon)->icon.pixmap(32, 32).toImage();
    EXPECT_NEAR(qGreen(cached.pixel(16, 16)), 200, 12);
    EXPECT_TRUE(QFile::exists(icon_file_path(icon)));

    std::vector<std::string> kinds;
    std::string image_request;
    for (const std::string& l : fake_log()) {
        kinds.push_back(l.substr(0, l.find(' ', 5)));
        if (l.rfind("CAEX 200 ", 0) == 0) image_request = l;
    }
    const std::vector<std::string> expected = {"PINF PNam", "CAEX 100", "CAEX 200", "closed"};
    EXPECT_EQ(kinds, expected);
    // Format 1, 128 x 128, then the status's camera data.
    std::string camera;
    for (int k = 0; k < 24; ++k) camera += hex_of(std::string(1, char(k)));
    EXPECT_EQ(image_request, "CAEX 200 53 01800080" + std::string("00") + camera);
    reset_icon_cache_entries();
    set_show_folder_setting(QString());
}

}  // namespace
