// Patched "winamp" heads drive the player through its window messages, and the first player's
// play position comes back as timecode. A stand-in window records what it is sent.
#include <gtest/gtest.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "core/engine/engine_clock.h"
#include "core/engine/engine_state.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/output/scene_setter.h"
#include "core/platform/tests/test_waits.h"
#include "core/platform/window_messages.h"
#include "core/remote/tests/private_session_bus.h"
#include "core/remote/winamp_control.h"
#include "core/show/channel_slots.h"
#include "core/show/patch_window.h"

namespace {

using Message = std::tuple<uint32_t, uintptr_t, intptr_t>;   // message, wparam, lparam
std::vector<Message> sent;
std::vector<std::string> looked_for;
std::string open_class = "MMC_Winamp_0";
intptr_t play_state = 0, output_ms = 0, list_position = 0;
constexpr WindowHandle player = 77;

WindowHandle find(const char* name) {
    looked_for.push_back(name);
    return open_class == name ? player : 0;
}

intptr_t send(WindowHandle w, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    EXPECT_EQ(w, player);
    sent.emplace_back(message, wparam, lparam);
    if (message != window_message_user) return 0;
    return lparam == 104 ? play_state : lparam == 105 ? output_ms : lparam == 125 ? list_position : 0;
}

Message user(intptr_t command, uintptr_t data) { return {window_message_user, data, command}; }
Message button(uintptr_t id) { return {window_message_command, id, 0}; }

struct WinampControl : ::testing::Test {
    uint8_t output[512] = {};
    uint8_t* saved_output = nullptr;
    uint32_t saved_count = 0;
    Personality* winamp_type = nullptr;

    void SetUp() override {
        sent.clear();
        looked_for.clear();
        open_class = "MMC_Winamp_0";
        play_state = output_ms = list_position = 0;
        set_window_message_backend({&find, &send});
        reset_winamp_control();
        console_settings = ConsoleSettings{};
        console_settings.universe_count = 1;
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
        saved_output = engine::es.engine_channel_buffers.output;
        saved_count = engine::es.channel_count;
        engine::es.engine_channel_buffers.output = output;
        engine::es.channel_count = 512;
        engine::engine_tick.store(200);
        uint16_t id = 0;
        Personality* p = nullptr;
        register_personality("winamp_winamp", &id, 8, false, &p);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", "Winamp");
        std::snprintf(p->short_name, sizeof p->short_name, "%s", "WinAmp");
        finalise_personality_channels(p);
        ASSERT_EQ(patch_head(11, 1, p), 1);
        rebuild_patch_indexes();
        winamp_type = p;
    }
    void TearDown() override {
        set_window_message_backend({});
        engine::es.engine_channel_buffers.output = saved_output;
        engine::es.channel_count = saved_count;
        engine::engine_tick.store(0);
        reset_channel_slots();
        clear_personality_list();
        reset_winamp_control();
        reset_setup_values();
    }
    // The head's channels 1-8 from channel 11.
    void levels(std::vector<uint8_t> v) { std::copy(v.begin(), v.end(), output + 10); }
    std::vector<Message> tick() {
        sent.clear();
        winamp_tick();
        return sent;
    }
};

}  // namespace

TEST_F(WinampControl, TheTransportChannelPlaysTheTrackFromItsPositionAndPauses) {
    // Volume 200, pan centre, stopped, position 10 (400 ms), track 3.
    levels({200, 128, 0, 10, 0, 3, 0, 0});
    EXPECT_EQ(tick(), (std::vector<Message>{user(122, 200), user(123, 0), user(106, 400)}));
    EXPECT_TRUE(tick().empty()) << "levels that stand send nothing";
    output[12] = 40;   // play track from position
    EXPECT_EQ(tick(), (std::vector<Message>{user(104, 0), user(121, 2), user(106, 400), button(40045)}));
    play_state = 1;
    output[12] = 20;   // pause
    EXPECT_EQ(tick(), (std::vector<Message>{user(104, 0), button(40046)}));
    output[12] = 40;   // playing already: the track and position only
    EXPECT_EQ(tick(), (std::vector<Message>{user(104, 0), user(121, 2), user(106, 400)}));
    output[15] = 5;    // another track while playing a track from its position
    EXPECT_EQ(tick(), (std::vector<Message>{button(40047), user(121, 4), button(40045), user(106, 400)}));
    output[11] = 0;    // pan hard left, as a signed byte
    EXPECT_EQ(tick(), (std::vector<Message>{user(123, uintptr_t(intptr_t(-128)))}));
}

// A head unpatched drives the player no more; patched again elsewhere it sends what differs from
// the values the player was last sent.
TEST_F(WinampControl, AnUnpatchedHeadDrivesNothingAndAMovedOneSendsWhatChanged) {
    levels({200, 128, 0, 10, 0, 3, 0, 0});
    ASSERT_FALSE(tick().empty());
    reset_channel_slots();   // the head is patched no more
    ASSERT_TRUE(allocate_channel_slots());
    rebuild_patch_indexes();
    levels({100, 128, 0, 10, 0, 3, 0, 0});
    EXPECT_TRUE(tick().empty()) << "no head, no messages";
    ASSERT_EQ(patch_head(101, 1, winamp_type), 1);
    rebuild_patch_indexes();
    std::copy_n(output + 10, 8, output + 100);
    EXPECT_EQ(tick(), (std::vector<Message>{user(122, 100)}));
}

TEST_F(WinampControl, ThePlayPositionBecomesTheTimecodeWhileWinampDecodesIt) {
    levels({0, 0, 0, 0, 0, 0, 0, 0});
    output_ms = 75500;
    list_position = 2;
    engine::timecode_value.store(0);
    tick();
    EXPECT_EQ(engine::timecode_value.load(), 0) << "Winamp is not the timecode source yet";
    set_setup_value(opt_timecode_decode, timecode_from_winamp);
    EXPECT_EQ(tick(), (std::vector<Message>{user(105, 0), user(125, 0)}));
    // Track 3 as hours, 1 minute 15 seconds, 500 ms as 12 frames.
    EXPECT_EQ(engine::timecode_value.load(), 3 * 360000 + 1 * 6000 + 15 * 100 + 12);
    engine::timecode_value.store(0);
    engine::timecode_state.store(0);
}

TEST_F(WinampControl, PlayersAreLookedForEveryFiveSecondsByTheirWindowClasses) {
    open_class = "Winamp v1.x";
    levels({200, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(tick(), (std::vector<Message>{user(122, 200)}));
    EXPECT_EQ(looked_for, (std::vector<std::string>{"MMC_Winamp_0", "Winamp v1.x", "MMC_Winamp_1", "MMC_Winamp_2",
                                                     "MMC_Winamp_3"}));
    looked_for.clear();
    engine::engine_tick.store(200 + 166);
    tick();
    EXPECT_TRUE(looked_for.empty()) << "within five seconds of the last search";
    engine::engine_tick.store(200 + 167);
    tick();
    EXPECT_EQ(looked_for, (std::vector<std::string>{"MMC_Winamp_1", "MMC_Winamp_2", "MMC_Winamp_3"}))
        << "a player found is kept";
}

TEST_F(WinampControl, ChannelsPatchedToTheDmxInputTakeTheInputLevel) {
    levels({200, 0, 0, 0, 0, 0, 0, 0});
    tick();
    channel_slot_table[11].patch_flags |= 0x400;   // takes the input
    channel_slot_table[12].patch_flags |= 0x800;   // merges it, highest wins
    const uint8_t input[8] = {90, 30, 0, 0, 0, 0, 0, 0};
    store_winamp_dmx_input(11, input, sizeof input);
    output[11] = 20;
    EXPECT_EQ(tick(), (std::vector<Message>{user(122, 90), user(123, uintptr_t(intptr_t(30 - 128)))}));
}

namespace {

// The players on a session bus of this test program's own, which the platform's connection takes
// at its first use: one bus for every test here, each test with players of its own.
PrivateSessionBus& session_bus() {
    static PrivateSessionBus bus;
    static std::string why;
    static const bool started = [] {
        if (!bus.start(why)) return false;
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.address.c_str(), 1);
        return true;
    }();
    if (!started) ADD_FAILURE() << why;
    return bus;
}

// Without the stand-in window: the heads drive the media players on the bus.
struct WinampOnSessionBus : WinampControl {
    std::vector<pid_t> started_here;
    void SetUp() override {
        WinampControl::SetUp();
        set_window_message_backend({});
    }
    void TearDown() override {
        stop_players();
        WinampControl::TearDown();
    }
    // Stops the players this test started and waits until their names have left the bus.
    void stop_players() {
        PrivateSessionBus& bus = session_bus();
        for (pid_t p : started_here) {
            kill(p, SIGTERM);
            waitpid(p, nullptr, 0);
            bus.players.erase(std::find(bus.players.begin(), bus.players.end(), p));
        }
        started_here.clear();
        EXPECT_TRUE(test_waits::wait_until([] { return find_top_level_window("MMC_Winamp_0") == 0; }, 10000))
            << "a stopped player's name stayed on the bus";
    }
    std::string player(const std::string& name, long position_ms = 0, int track = 0, const char* kind = "track-list") {
        std::string why;
        const std::string record = session_bus().start_player(name, position_ms, track, kind, why);
        EXPECT_FALSE(record.empty()) << why;
        started_here.push_back(session_bus().players.back());
        return record;
    }
    void patch_second_head() {
        Personality* p = personality_list;
        while (p && strcasecmp(p->manufacturer, "winamp") != 0) p = p->next;
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(patch_head(21, 2, p), 1);
        rebuild_patch_indexes();
    }
    static std::vector<std::string> calls(const std::string& record) { return PrivateSessionBus::calls(record); }
};

}  // namespace

TEST_F(WinampOnSessionBus, TheHeadsDriveThePlayersOnTheSessionBusInTheOrderOfTheirNames) {
    const std::string first = player("a_first"), second = player("b_second");
    patch_second_head();
    // Volume 200, pan centre, stopped, position 10 (400 ms), track 3; the second head at volume 51.
    levels({200, 128, 0, 10, 0, 3, 0, 0});
    output[20] = 51;
    tick();
    EXPECT_EQ(calls(first), (std::vector<std::string>{"Set Volume 0.7843", "SetPosition /fake/track/1 400000"}));
    EXPECT_EQ(calls(second), (std::vector<std::string>{"Set Volume 0.2000"}));
    output[12] = 40;   // play track 3 from the position
    tick();
    output[12] = 20;   // pause
    tick();
    EXPECT_EQ(calls(first), (std::vector<std::string>{"Set Volume 0.7843", "SetPosition /fake/track/1 400000",
                                                      "GoTo /fake/track/3", "SetPosition /fake/track/3 400000", "Play",
                                                      "Pause"}));
    output[12] = 40;   // paused, not playing: play again
    output[15] = 5;    // and the track changes while the last mode was paused: no stop first
    tick();
    const std::vector<std::string> all = calls(first);
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(all.begin() + 6, all.end()),
              (std::vector<std::string>{"GoTo /fake/track/5", "SetPosition /fake/track/5 400000", "Play"}));
}

TEST_F(WinampOnSessionBus, APlayerWithoutATrackListKeepsItsTrackAndJumpsByTrackIdOrBySeeking) {
    struct Case {
        const char* kind;
        std::vector<std::string> calls;
    };
    // The jump goes to the playing track's id when the player gives one, else it seeks by the
    // difference from where the player is (5 s here).
    const std::vector<Case> cases = {
        {"no-track-list", {"SetPosition /fake/track/1 400000", "SetPosition /fake/track/1 400000", "Play"}},
        {"bare", {"Seek -4600000", "Seek 0", "Play"}},
    };
    for (const Case& c : cases) {
        reset_winamp_control();
        const std::string only = player("a_plain", 5000, 0, c.kind);
        levels({0, 128, 0, 10, 0, 3, 0, 0});
        tick();
        output[12] = 40;
        tick();
        EXPECT_EQ(calls(only), c.calls) << c.kind;
        stop_players();
    }
}

TEST_F(WinampOnSessionBus, TheFirstPlayersPositionAndTrackComeBackAsTheTimecode) {
    struct Case {
        bool track_list;
        uint32_t expected;
    };
    // Track 3 as hours when the player has a playlist (its index 2), else the first; 1 minute 15
    // seconds, 500 ms as 12 frames.
    for (const Case& c : {Case{true, 3 * 360000 + 6000 + 1500 + 12}, Case{false, 1 * 360000 + 6000 + 1500 + 12}}) {
        reset_winamp_control();
        const std::string record =
            player(c.track_list ? "a_listed" : "a_unlisted", 75500, 2, c.track_list ? "track-list" : "no-track-list");
        set_setup_value(opt_timecode_decode, timecode_from_winamp);
        engine::timecode_value.store(0);
        tick();
        EXPECT_EQ(uint32_t(engine::timecode_value.load()), c.expected) << "track list " << c.track_list;
        stop_players();
    }
    engine::timecode_value.store(0);
    engine::timecode_state.store(0);
}
