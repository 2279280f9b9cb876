// Patched "winamp" heads drive the player through its window messages, and the first player's
// play position comes back as timecode. A stand-in window records what it is sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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
#include "core/platform/window_messages.h"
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
        saved_output = engine::es.buffers.output;
        saved_count = engine::es.channel_count;
        engine::es.buffers.output = output;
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
    }
    void TearDown() override {
        set_window_message_backend({});
        engine::es.buffers.output = saved_output;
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
