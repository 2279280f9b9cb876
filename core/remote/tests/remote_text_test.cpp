// The remote text language: how texts split into commands, and what the commands do to real
// playbacks on the engine's command queue.
#include "core/remote/remote_text.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/input/engine_tick_source.h"
#include "core/net/master_slave.h"
#include "core/output/remote_transport.h"
#include "core/platform/clock.h"
#include "core/remote/playback_mirror.h"
#include "core/remote/remote_ports.h"
#include "core/services/data_paths.h"
#include "core/remote/remote_sync.h"
#include "core/show/users.h"
#include "core/engine/control_surface.h"
#include "core/engine/engine_clock.h"
#include "core/heads/personality_registry.h"
#include "core/input/shell_state.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_buttons.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"

namespace {

std::string format(const RemoteCommand& c) {
    std::string s(1, c.letter);
    for (int i = 0; i < c.count; ++i) s += (i ? "," : ":") + std::to_string(c.fields[i]);
    return s;
}

void collect(const RemoteCommand& c, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(format(c)); }

std::vector<std::string> commands_of(const std::string& text) {
    std::vector<std::string> out;
    read_remote_commands(text.data(), text.size(), &collect, &out);
    return out;
}

TEST(RemoteTextReading, SplitsTextsIntoCommands) {
    struct Case {
        std::string text;
        std::vector<std::string> commands;
    };
    const std::string many = "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22H";
    const Case cases[] = {
        {"5G", {"G:5"}},
        {"3,80L", {"L:3,80"}},
        {"g", {"G:0"}},
        {" 5 G", {"G:5"}},
        {"1,50L2", {"L:1,50"}},
        {"1,,3J", {"J:1,0,3"}},
        {"3,8\r\n0L", {"L:3,80"}},
        {"5G6R7a", {"G:5", "R:6", "A:7"}},
        {"99999999999L", {"L:4294967295"}},
        {many, {"H:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20"}},
        {"", {}},
        {"123", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(commands_of(c.text), c.commands) << c.text;
}

TEST(RemoteTextReading, OscTextStopsEarlierAndCountsOnlyDigits) {
    struct Case {
        const char* text;
        bool whole;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"G", true, {"G"}},
        {"5G", true, {"G:5"}},
        {",G", true, {"G:0"}},
        {"5G6R", true, {"G:5", "R:6"}},
        {"5 G", false, {}},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21H", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> out;
        EXPECT_EQ(read_osc_remote_commands(c.text, &collect, &out), c.whole) << c.text;
        EXPECT_EQ(out, c.commands) << c.text;
    }
    std::vector<std::string> out;
    EXPECT_FALSE(read_osc_remote_commands(std::string(150, '1').c_str(), &collect, &out)) << "stops after 101";
}

TEST(RemoteTextReading, SerialReaderKeepsACommandAcrossReads) {
    RemoteTextReader reader;
    RemoteCommand c;
    for (char b : std::string("3,8")) EXPECT_FALSE(reader.take(uint8_t(b), c));
    EXPECT_FALSE(reader.take('0', c));
    ASSERT_TRUE(reader.take('L', c));
    EXPECT_EQ(format(c), "L:3,80");
    EXPECT_EQ(reader.pending, 0u);
}

// Playbacks with real stacks; the commands the text runs are checked in the playback state.
struct RemoteCommands : playback_test::PlaybackFixture {
    PlaybackStateTable& ps = playback_state;
    void SetUp() override {
        PlaybackFixture::SetUp();
        remote_transport.fill = 0;
    }
    void TearDown() override {
        remote_transport.fill = 0;
        reset_subsystem_hooks();
        PlaybackFixture::TearDown();
    }
    // The replies queued for UDP since the last look, one per H.
    static std::vector<std::string> replies() {
        std::vector<std::string> out;
        const std::string queued(reinterpret_cast<const char*>(remote_transport.outgoing), remote_transport.fill);
        for (size_t at = 0, end; (end = queued.find('H', at)) != std::string::npos; at = end + 1)
            out.push_back(queued.substr(at, end + 1 - at));
        remote_transport.fill = 0;
        return out;
    }
    void run(const std::string& text) { parse_remote_text(text.data(), text.size()); }
};

TEST_F(RemoteCommands, LevelsGoAndRelease) {
    loaded(2, 3);
    loaded(4, 2);
    run("3,80L");
    EXPECT_EQ(ps.fader_level[2], 204);
    run("3,150L");
    EXPECT_EQ(ps.fader_level[2], 255);
    run("5G");
    EXPECT_TRUE(ps.active[4]) << "GO on an inactive playback activates it";
    run("0G203G1G");
    EXPECT_FALSE(ps.active[0]) << "playback 1 has no stack";
    run("5R");
    tick();
    EXPECT_EQ(ps.fader_level[4], 0);
}

TEST_F(RemoteCommands, JumpFindsTheStepByCueId) {
    CueStack* s = make_stack(20, {{1, 0, 1.0f}, {1, 0, 2.03f}, {1, 0, 3.0f}});
    place(1, 0, s);
    drain();
    run("1,2,3J");
    EXPECT_EQ(ps.current_step[0], 1);
    run("1,9,9J");
    EXPECT_EQ(ps.current_step[0], 1) << "no such cue: nothing changes";
    run("1,4294967295,4294967295J");
    EXPECT_EQ(ps.current_step[0], 1);
}

// Each step carrying the cue id is made current in turn, so the last of them is where it stays.
TEST_F(RemoteCommands, JumpMakesEveryMatchingStepCurrent) {
    CueStack* s = make_stack(21, {{1, 0, 2.0f}, {1, 0, 5.0f}, {1, 0, 2.0f}, {1, 0, 3.0f}});
    place(1, 0, s);
    drain();
    run("1,2,0J");
    EXPECT_EQ(queued(engine::cmd_playback_control).size(), 2u) << "one jump per matching step";
    drain();
    EXPECT_EQ(ps.current_step[0], 2);
}

// Every name asked for goes out as remote text where the remote protocol transmits.
TEST_F(RemoteCommands, NameRepliesAreBoundedToTheRequest) {
    set_setup_value(opt_ethernet_remote_protocol, 2);
    struct Case {
        const char* text;
        size_t replies;
    };
    for (const Case& c : {Case{"57,1,3H", 3}, Case{"57,3,1H", 0}, Case{"57,1H", 1}, Case{"58,1,70H", 70},
                          Case{"60,0H", 1}, Case{"57,0,2H", 3}, Case{"57H", 0}}) {
        replies();
        run(c.text);
        EXPECT_EQ(replies().size(), c.replies) << c.text;
    }
    run("57,7H");
    const std::vector<std::string> got = replies();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "57,7,\"\"H");
    set_setup_value(opt_ethernet_remote_protocol, 0);
    run("57,7H");
    EXPECT_TRUE(replies().empty()) << "the protocol does not transmit";
}

TEST_F(RemoteCommands, OutOfRangeNumbersDoNothing) {
    loaded(0, 2);
    run("1,50L");
    run("70,1,1,501,200,1H");   // page 501 does not exist
    EXPECT_EQ(ps.loaded_page[0], 1);
    run("70,1,4294967295,1,4294967295,0H");
    EXPECT_LE(ps.fader_level[0], 256);
    run("1,1,4294967295H");   // a head range far past the last head number ends at once
    run("72,4294967295,2H");
    SUCCEED();
}

// H 90 saves the show under its number in the show folder, whatever "Enable remote control" says,
// and that file becomes the current show.
TEST_F(RemoteCommands, ShowSaveGoesToTheNumberedShow) {
    char name[] = "/tmp/cv-h90-XXXXXX";
    const std::string folder = mkdtemp(name);
    set_data_folder(QString::fromStdString(folder));
    ASSERT_EQ(::mkdir((folder + "/show").c_str(), 0755), 0);
    set_setup_value(125, 0);
    current_show_name[0] = 0;
    run("90,1H");
    EXPECT_TRUE(std::ifstream(folder + "/show/show0001.shw").good()) << current_command_line_message().text;
    EXPECT_EQ(std::string(current_show_name), std::string(show_dir_path()) + "/show0001.shw")
        << "the saved show is not the current show";
    current_show_name[0] = 0;
    set_data_folder(QString());
    std::system(("rm -rf '" + folder + "'").c_str());
}

// H 91 loads a numbered show only with programming rights, whatever "Enable remote control" says.
TEST_F(RemoteCommands, ShowLoadNeedsProgrammingRights) {
    static std::vector<std::string> loads;
    set_subsystem_hook(SubsystemHook::load_show_from_remote, [](const HookArgs& a) {
        loads.emplace_back(a.text);
        return 1;
    });
    struct Case {
        uint32_t remote_control;
        uint16_t user;   // 2: an operator, without the rights to load
        const char* text;
        const char* error;   // nullptr: loads
    };
    const Case cases[] = {
        {0, 0, "91,7H", nullptr},
        {1, 2, "91,7H", "Not allowed at this user level"},
        {1, 0, "91,7H", nullptr},
        {1, 0, "91,10000H", ""},   // out of range: nothing at all
    };
    // The show folder is the operator's "Show file path", not always "show".
    set_show_folder_setting("shows_on_tour");
    user_table[2].rights = user_operator;
    for (const Case& c : cases) {
        loads.clear();
        clear_recent_command_line_messages();
        set_setup_value(125, c.remote_control);
        current_user = c.user;
        run(c.text);
        const CommandLineMessage m = current_command_line_message();
        if (!c.error) {
            EXPECT_EQ(loads, (std::vector<std::string>{std::string(show_dir_path()) + "/show0007.shw"})) << c.text;
        } else {
            EXPECT_TRUE(loads.empty()) << c.text;
            if (c.error[0]) {
                EXPECT_NE(m.text.find(c.error), std::string::npos) << m.text;
            }
        }
    }
    // With the data folder elsewhere the show is named inside it, as the operator's loads are.
    set_data_folder(QStringLiteral("/tmp/relocated-data"));
    loads.clear();
    run("91,7H");
    EXPECT_EQ(loads, (std::vector<std::string>{"shows_on_tour/show0007.shw"}));
    set_data_folder(QString());
    current_user = 0;
    set_show_folder_setting(QString());
}

// A slave under multi control that has just sent a level does not take the master's playback
// status for a second, so its own change is not undone by a status sent before it arrived.
TEST_F(RemoteCommands, AMultiControlSlaveHoldsOffTheStatusAfterItsOwnChange) {
    platform::ManualClock clock;
    platform::set_clock(&clock);
    reset_engine_tick();
    loaded(0, 2);
    set_setup_value(opt_net_session_mode, 1);
    set_setup_value(151, 3);   // "Playback sync slave mode": PB sync, multi control
    set_setup_value(opt_ethernet_remote_protocol, remote_mode_send);
    ms_state = ms_slave;
    clock.advance_ms(200);
    send_remote_level(0, 128);
    run("70,1,1,1,50,1H");
    EXPECT_NE(ps.fader_level[0], 50) << "held off";
    clock.advance_ms(1100);
    run("70,1,1,1,50,1H");
    EXPECT_EQ(ps.fader_level[0], 50);
    ms_state = ms_none;
    remote_transport = RemoteTransport{};
    platform::set_clock(nullptr);
}

TEST_F(RemoteCommands, FlashMarksFollowTheOtherConsole) {
    run("4,3V");
    EXPECT_EQ(ps.flash_down[2], 1);
    run("5,3V");
    EXPECT_EQ(ps.flash_down[2], 0);
    run("4,0V4,203V4,4294967295V");   // no playback 0 and none beyond the last
    SUCCEED();
}

TEST_F(RemoteCommands, PaletteAndCueRequestsScrollTheirWindowWithinRange) {
    static std::vector<std::string> shown;
    shown.clear();
    set_subsystem_hook(SubsystemHook::window_item_visible, [](const HookArgs& a) {
        shown.push_back(std::to_string(a.a) + ":" + std::to_string(a.b));
        return 1;
    });
    run("11,5H10,1024H12,1025H13,5000H23,5001H20,0H");
    EXPECT_EQ(shown, (std::vector<std::string>{"9:4", "10:1023", "16:4999"}));
    run("3,1V");
    EXPECT_TRUE(input_state.add_swap);
    run("3,0V");
    EXPECT_FALSE(input_state.add_swap);
}

void mirror(const RemoteCommand& c, void*) { record_mirrored_command(c); }

TEST_F(RemoteCommands, TheMirrorRecordsStatusAndAppliesItOnBecomingMaster) {
    CueStack* s = make_stack(40, {{1}, {1}, {1}});
    place(3, 4, s);
    drain();
    reset_playback_mirror();
    const std::string heard = "70,5,2,3,200,1H6G";
    read_remote_commands(heard.data(), heard.size(), &mirror, nullptr);
    EXPECT_FALSE(ps.active[4]) << "recorded only";
    apply_playback_mirror();
    tick();
    EXPECT_EQ(ps.stack[4], s) << "page 3's stack";
    EXPECT_TRUE(ps.active[4]);
    EXPECT_EQ(ps.current_step[4], 1);
    EXPECT_EQ(ps.fader_level[4], 200);
    EXPECT_FALSE(ps.active[5]) << "a lone GO records no page";
}

// The mirrored status level is on the fader scale: 256 is full, not clipped to 255.
TEST_F(RemoteCommands, TheMirroredStatusLevelKeepsTheFaderScale) {
    CueStack* s = make_stack(41, {{1}, {1}});
    place(3, 4, s);
    drain();
    const struct {
        const char* heard;
        int level;
    } cases[] = {{"70,5,1,3,256,1H", 256}, {"70,5,1,3,255,1H", 255}, {"70,5,1,3,9999,1H", 256}, {"70,5,1,3,0,1H", 0}};
    for (const auto& c : cases) {
        reset_playback_mirror();
        read_remote_commands(c.heard, std::strlen(c.heard), &mirror, nullptr);
        apply_playback_mirror();
        tick();
        EXPECT_EQ(ps.fader_level[4], c.level) << c.heard;
    }
}

}  // namespace

namespace {

// Playback control commands as (step, code).
std::vector<std::pair<uint16_t, uint16_t>> control_codes(const std::vector<engine::EngineCommand>& cs) {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (const engine::EngineCommand& c : cs)
        if (c.type == engine::cmd_playback_control) out.push_back({engine::high16(c.args[0]), engine::low16(c.args[1])});
    return out;
}

}  // namespace

// Another console's PAUSE holds a running step and keeps how long it ran; a held step goes back,
// a chase step too (the operator's PAUSE key would step a held chase forward).
TEST_F(RemoteCommands, PauseHoldsARunningStepAndStepsBackAHeldOne) {
    CueStack* s = loaded(0, 3);
    ps.active[0] = 1;
    ps.current_step[0] = 1;
    ps.step_running[0] = 1;
    ps.stepped_back[0] = 1;   // stepped back earlier, running again
    s->steps[1].start_tick = engine::engine_tick.load() - 7;
    run("1S");
    EXPECT_EQ(control_codes(queued()), (std::vector<std::pair<uint16_t, uint16_t>>{{0, pc_pause}}));
    EXPECT_EQ(s->steps[1].start_tick, 7u) << "the elapsed time, for the GO that continues";
    EXPECT_EQ(ps.step_running[0], 0);
    drain();

    CueStack* chase = loaded(1, 3, 0, 0, 0x100);
    ps.active[1] = 1;
    ps.current_step[1] = 2;
    ps.step_running[1] = 0;
    run("2S");
    const auto codes = control_codes(queued());
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_TRUE(codes[0].second & pc_back) << "a held chase step steps back";
    EXPECT_EQ(ps.stepped_back[1], 1);
    EXPECT_EQ(ps.step_running[1], 0);
    (void)chase;
}

// The swap mode from another console redraws the playback buttons' functions.
TEST_F(RemoteCommands, SwapModeRefreshesThePlaybackButtonFunctions) {
    loaded(3, 2, sa_flash_always_swaps);
    engine::control_surface().fader_buttons[3][0].function = button_code_flash;
    run("3,1V");
    EXPECT_TRUE(input_state.add_swap);
    EXPECT_EQ(engine::control_surface().fader_buttons[3][0].function, uint32_t(button_code_swap));
    run("3,0V");
    EXPECT_FALSE(input_state.add_swap);
}

// A page from another console's status waits for the playback's timed release, as a page change
// here does; page 0 changes nothing.
TEST_F(RemoteCommands, StatusPageWaitsForTheTimedRelease) {
    place(1, 0, make_stack(30, {{1}, {1}}));
    place(2, 0, make_stack(31, {{1}, {1}}));
    load_page_stack_into_playback(0, 1);
    drain();
    ASSERT_EQ(ps.loaded_page[0], 1);
    ps.release_end_tick[0] = engine::engine_tick.load() + 100;
    run("70,1,1,2,0,0H");
    EXPECT_EQ(ps.loaded_page[0], 1) << "held off while the release fades";
    ps.release_end_tick[0] = 0;
    run("70,1,1,0,0,0H");
    EXPECT_EQ(ps.loaded_page[0], 1);
    run("70,1,1,2,0,0H");
    EXPECT_EQ(ps.loaded_page[0], 2);
}

// A channel intensity without its per cent sets the channel to 0.
TEST_F(RemoteCommands, ChannelIntensityReadsAMissingPerCentAsZero) {
    console_settings.universe_count = 1;
    clear_personality_list();
    ASSERT_TRUE(allocate_channel_slots());
    ASSERT_EQ(patch_personality_at(5, 1, make_test_head_type("dim", {0}), ""), 1);
    run("5,100I");
    EXPECT_EQ(get_channel_programmer_level(5), 255);
    run("5I");
    EXPECT_EQ(get_channel_programmer_level(5), 0);
    reset_channel_slots();
    clear_personality_list();
}
