// The shell's start-up action and status line run through the program's real playbacks, pages,
// users and show tables once the console program is connected.
#include "apps/corvane-console/console_wiring.h"
#include "console/windows/window_messages.h"
#include "core/input/console_services.h"
#include "core/input/key_sources.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_hooks.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_state.h"
#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/services/data_paths.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/input_events.h"
#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/key_state.h"
#include "core/input/key_dispatch.h"
#include "core/engine/control_surface.h"
#include "core/programmer/page_loading.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/programmer.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/show/users.h"
#include "core/files/settings_record.h"
#include "core/files/dmx_input_wings.h"
#include "core/output/universe_settings.h"
#include "core/input/shell_state.h"
#include "core/show/programmer_seam.h"
#include "core/net/control_sync.h"
#include "core/net/sync_roles.h"
#include "core/net/master_slave.h"
#include "core/input/system_status.h"
#include "core/programmer/playback_levels.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "core/output/artnet.h"

#include <gtest/gtest.h>

namespace {

using namespace playback_test;

// Runs each test on the playback fixture with the console program connected and cue 1 already
// stored. The shell's state is global, so a test puts back what it changed; SetUp and TearDown
// look after only the start-up option, the hooks, the base stages and the engine's event handlers.
class ShellWiring : public PlaybackFixture {
protected:
    // The base fixture is set up first, so the console program connects to tables and an engine
    // that are already in place. The drain comes last so that commands queued during set-up are
    // not counted by the tests that read queued().
    void SetUp() override {
        PlaybackFixture::SetUp();
        connect_console_program();
        make_cue(1, {{1, 255}});
        drain();
    }
    void TearDown() override {
        set_setup_value(opt_activate_playbacks, 0);
        reset_subsystem_hooks();
        reset_base_stage_functions();
        // The fixture's last ticks leave the engine's cue requests unanswered: a copy posted then
        // would stay in the ring it empties.
        engine::engine_event_handlers() = engine::EngineEventHandlers{};
        PlaybackFixture::TearDown();
    }
    // Both steps play cue 1 and wait for GO. The stack is only assigned in the page table here,
    // not loaded on the playback: a test that needs it in playback_state must run the start-up
    // action or reload_all_playback_pages afterwards.
    CueStack* stack_on_page_one(uint16_t number, uint16_t playback) {
        CueStack* s = make_stack(number, {{1, step_wait_for_go}, {1, step_wait_for_go}});
        page_table[1].stacks[playback] = s;
        return s;
    }
    // Lists the slots of the activate commands queued since the last drain, in queue order. The
    // slot is the low 16 bits of the first argument, so whatever the upper bits carry does not
    // disturb the comparison; an empty list means nothing was activated.
    std::vector<uint16_t> activated_slots() const {
        std::vector<uint16_t> out;
        for (const EngineCommand& c : queued(engine::cmd_activate_playback)) out.push_back(engine::low16(c.args[0]));
        return out;
    }
};

// Option 1 has to do two things in one call: load page 1's stack on slot 0, which the page table
// alone does not do, and then activate it. The desk's own state is checked before the tick, the
// engine's after it.
TEST_F(ShellWiring, StartingWithPb1LoadsPageOnesStackAndGoesIt) {
    CueStack* s = stack_on_page_one(7, 0);
    set_setup_value(opt_activate_playbacks, 1);
    run_startup_action();

    EXPECT_EQ(playback_state.stack[0], s);
    EXPECT_EQ(playback_state.active[0], 1);
    // An ASSERT, because the next line reads element 0 of the same list.
    ASSERT_EQ(queued(engine::cmd_load_playback).size(), 1u);
    EXPECT_EQ(engine::low16(queued(engine::cmd_load_playback)[0].args[0]), 0);
    EXPECT_EQ(activated_slots(), std::vector<uint16_t>{0});
    // Releasing GO leaves the playback running, and the engine takes it up.
    tick();
    EXPECT_TRUE(engine::es.engine_playback_slots[0].flags & engine::pb_active);
    EXPECT_EQ(playback_state.active[0], 1);
}

// The start-up reset of the playbacks and masters leaves every wing without a mode and with a
// wing's default settings: a split wing's page groups are the plain ones again.
TEST_F(ShellWiring, TheMastersResetAtStartUpResetsEveryWing) {
    // Wing 0 starts with values that differ from the defaults checked below, a count of 6 against
    // 24 for instance, so a field the reset misses fails its own check.
    wing_setup_word[0] = wing_split | 0x4;
    engine::control_surface().wing_mode[0] = 7;
    SettingsWingEntry& e = settings_record_state.wings[0];
    e.words[wing_entry_start] = 40, e.words[wing_entry_count] = 6, e.words[wing_entry_sensitivity] = 3;
    // Playback 24 lies in page group 1 while the wing is split and in group 2 afterwards. Checking
    // the split state first shows that the later 2 comes from the reset and was not there from the
    // start.
    ASSERT_EQ(page_group_of_playback(24), 1);
    // The reset is reached through the hook and not by a direct call, so the test also covers what
    // the console program has put behind that hook.
    call_hook(SubsystemHook::reset_programmer_masters);
    EXPECT_EQ(wing_setup_word[0], 0u);
    EXPECT_EQ(engine::control_surface().wing_mode[0], 0);
    EXPECT_EQ(e.words[wing_entry_count], 24u);
    EXPECT_EQ(e.words[wing_entry_start], 0u);
    EXPECT_EQ(e.words[wing_entry_sensitivity], 0u);
    EXPECT_EQ(page_group_of_playback(24), 2);
}

// LEFT, RIGHT and DOWN held with EXEC: the panel moves onto the external screen and back.
TEST_F(ShellWiring, TheExecServiceChordMovesThePanelToTheExternalScreenAndBack) {
    const uint16_t before = panel_metrics.origin_x;
    // The three arrows are only marked as held, with no press event of their own. EXEC is the key
    // that goes through handle_board_key and finds them down.
    for (uint32_t code : {key_left, key_right, key_down_arrow}) set_key_down(code, 1);
    const uint32_t exec = board_key_for_code(229);
    // Each pass is one full press and release of EXEC. The first must put the panel's origin at
    // the external screen's width and the second must bring it back to 0, so the chord works as a
    // toggle.
    for (const uint16_t expected : {uint16_t(default_external_screen_width()), uint16_t(0)}) {
        handle_board_key(exec, 1, 0);
        handle_board_key(exec, 0, 0);
        EXPECT_EQ(panel_metrics.origin_x, expected);
    }
    // Key state is global: arrows left down would turn a later test's EXEC into this chord.
    for (uint32_t code : {key_left, key_right, key_down_arrow}) set_key_down(code, 0);
    panel_metrics.origin_x = before;
}

// Each case builds its own page and playbacks, runs the action once and compares the slots it
// activated. Option 1 aims at slot 0 and option 3 at slot 10. Neither may activate a slot that has
// no stack, and a playback that already runs must not be started a second time.
TEST_F(ShellWiring, StartUpActionsActOnlyOnWhatTheShowHolds) {
    struct Case {
        const char* what;
        uint32_t option;
        int page_one_playback;   // -1: page 1 assigns nothing
        int loaded_playback;     // placed and loaded before the action, -1: none
        bool already_active;
        std::vector<uint16_t> activated;
    };
    const Case cases[] = {
        {"PB1 with nothing on page 1", 1, -1, -1, false, {}},
        {"PB1 already running", 1, 0, 0, true, {}},
        {"PB1 with a stack only on PB2", 1, 1, -1, false, {}},
        {"Wing 1 PB1 loaded", 3, -1, 10, false, {10}},
        {"Wing 1 PB1 without a stack", 3, -1, -1, false, {}},
        {"None", 0, 0, -1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.page_one_playback >= 0) stack_on_page_one(7, uint16_t(c.page_one_playback));
        if (c.loaded_playback >= 0) {
            CueStack* s = make_stack(8, {{1, step_wait_for_go}});
            place(1, uint16_t(c.loaded_playback), s);
            if (c.already_active) activate_playback(uint16_t(c.loaded_playback), false, 0);
        }
        // Loading and activating the case's playback queue commands too. Draining them here means
        // that an empty expected list, as for the running PB1, really says the action itself added
        // nothing.
        drain();
        set_setup_value(opt_activate_playbacks, c.option);
        run_startup_action();
        EXPECT_EQ(activated_slots(), c.activated);
        // For the wing an activate command is not enough: slot 10's test level must also stand at
        // 256 and the desk's own state must already show it active, before any tick.
        if (c.option == 3 && !c.activated.empty()) {
            EXPECT_EQ(playback_state.test_level[10], 256);
            EXPECT_EQ(playback_state.active[10], 1);
        }
        // Next case on an empty show.
        engine::engine_post_reset_all_playbacks();
        // The reset above is only posted. The tick lets the engine act on it before the page table
        // and the desk's playbacks are cleared and the queue is drained for the next case.
        tick();
        clear_page_table();
        reset_playbacks_and_masters();
        drain();
    }
}

// The summary's link and sync part follows "Show data sync type", the sync link's state and the
// channels a Slave Control console asks for.
TEST_F(ShellWiring, TheStatusLineNamesTheSyncLinkAndTheControlMode) {
    // An address keeps its first octet in the low byte, so 0x0100000a is 10.0.0.1. In the rows
    // with an address, flag 0x2 gives "Con", 0x2 and 0x4 together give "Sync", and 0x4 alone still
    // gives "NoCon". The control value picks the mode text: 0 None, 2 Sel, 4 a group, 7 All, 11
    // Uni.
    const struct {
        uint32_t type, ip, flags;
        bool master, slave;
        uint16_t control;
        const char* part;   // nullptr: neither a link nor a mode text
    } cases[] = {
        {4, 0, 0x10, false, false, 0, "SCC "},
        {6, 0, 0, false, false, 0, "MCC "},
        {7, 0, 0, true, false, 0, "MCC "},
        {7, 0, 0, false, false, 0, nullptr},
        {1, 0, 0, false, false, 0, "Arcv "},
        {2, 0, 0, false, false, 0, "ShwSync "},
        {5, 0x0100000a, 0x2, false, false, 2, "Con CC-Sel "},
        {5, 0x0100000a, 0, false, false, 7, "NoCon CC-All "},
        {5, 0, 0x2, false, false, 7, nullptr},
        {3, 0x0100000a, 0x6, false, true, 11, "Sync CC-Uni "},
        {3, 0x0100000a, 0x2, false, true, 0, "Con CC-None "},
        {3, 0x0100000a, 0x4, false, true, 3, "NoCon "},
        {5, 0x0100000a, 0x2, false, false, 4, "Con CC-GX "},
    };
    char dst[256];
    for (const auto& c : cases) {
        // Every input the rows vary is written for each row, so no row depends on the one before
        // it. The group number stays 0, which is why control value 4 reads "GX" and not a numbered
        // group.
        set_setup_value(opt_show_data_sync_type, c.type);
        set_setup_value(opt_show_data_sync_ip, c.ip);
        show_sync_flags = c.flags;
        set_sync_roles(c.master, c.slave, false);
        control_sync_state = c.control;
        control_group_number = 0;
        format_programmer_summary(dst);
        const std::string text = dst;
        if (c.part) {
            // The part is searched together with "Swap " in front of it, which pins its place in
            // the summary as well as its wording.
            EXPECT_NE(text.find(std::string("Swap ") + c.part), std::string::npos) << c.type << ": " << text;
        } else {
            // "Con " is also the end of "NoCon ", so this one word rules out both link texts.
            for (const char* word : {"Con ", "CC-", "MCC ", "SCC "}) EXPECT_EQ(text.find(word), std::string::npos) << text;
        }
        // Only the row whose whole part is "NoCon " gets this check: with control value 3 no mode
        // text may follow. The inner choice keeps a null part from being made into a std::string.
        if (std::string(c.part ? c.part : "") == "NoCon ") {
            EXPECT_EQ(text.find("CC-"), std::string::npos) << text;
        }
    }
    // A slave whose link is not synchronised also blinks "NO SYNC " among the warnings.
    char flags[256];
    // The type and address of the last row still stand here. Flag 0x2 without 0x4 means a link
    // that is up but not synchronised, the state the warning is for.
    set_sync_roles(false, true, false);
    show_sync_flags = 0x2;
    format_status_flags(flags);
    EXPECT_NE(std::string(flags).find("NO SYNC "), std::string::npos) << flags;
    // Putting the settings back serves twice: it leaves them clean for other tests and sets up the
    // final check that the warning disappears.
    set_setup_value(opt_show_data_sync_type, 0);
    set_setup_value(opt_show_data_sync_ip, 0);
    show_sync_flags = 0;
    set_sync_roles(false, false, false);
    control_sync_state = 0;
    format_status_flags(flags);
    EXPECT_EQ(std::string(flags).find("NO SYNC"), std::string::npos) << flags;
}

// The current playback's fader mode, an included step of a playback or a stack, and a user whose
// output is blocked reach the status line.
TEST_F(ShellWiring, TheStatusLineNamesTheFaderModeTheIncludedStepAndABlockedUser) {
    CueStack* s = stack_on_page_one(9, 0);
    // An id of 2.5 is neither the step's index nor its cue number, so "2.50" in the summary can
    // only have come from this field of the second step.
    s->steps[1].cue_id = 2.5f;
    // The page assignment alone leaves the playback empty; the reload brings the stack into slot
    // 0, whose fader mode is then shown because it is the selected playback.
    reload_all_playback_pages();
    drain();
    ASSERT_EQ(playback_state.stack[0], s);
    selected_playback = 0;
    char dst[256];
    for (const auto& [mode, word] : {std::pair{xf_pickup, "Pickup"}, std::pair{xf_rising, "Manual"}}) {
        playback_state.xfade_state[0] = mode;
        format_programmer_summary(dst);
        EXPECT_NE(std::string(dst).find(word), std::string::npos) << dst;
    }
    playback_state.xfade_state[0] = xf_off;
    format_programmer_summary(dst);
    EXPECT_EQ(std::string(dst).find("Pickup"), std::string::npos) << dst;

    // Step is an index from 0, so 1 means the step with id 2.50. With 65535 as the playback,
    // meaning none, the summary names stack 9; with playback 0 it uses that playback's name. Once
    // the step lies beyond the stack's two steps it falls back to the cue, "Inc Q5".
    update_pending.cue = 5;
    update_pending.cue_stack = 9;
    update_pending.step = 1;
    update_pending.stack_playback = 65535;
    format_programmer_summary(dst);
    EXPECT_NE(std::string(dst).find("Inc CS9 step id 2.50"), std::string::npos) << dst;
    update_pending.stack_playback = 0;
    format_programmer_summary(dst);
    EXPECT_NE(std::string(dst).find(std::string("Inc ") + playback_name(0) + " step id 2.50"), std::string::npos) << dst;
    update_pending.step = 7;   // beyond the stack's steps
    format_programmer_summary(dst);
    EXPECT_NE(std::string(dst).find("Inc Q5"), std::string::npos) << dst;
    update_pending = UpdatePending{};

    char flags[256];
    current_user = 3;
    // Two bits must be set together for the block: 0x301 has both 0x100 and 0x1, 0x201 lacks 0x100
    // and 0x300 lacks 0x1. Either one alone must not show the warning.
    for (const auto& [rights, blocked] : {std::pair{0x301u, true}, std::pair{0x201u, false}, std::pair{0x300u, false}}) {
        user_table[3].rights = rights;
        format_status_flags(flags);
        EXPECT_EQ(std::string(flags).find("UserBlk ") != std::string::npos, blocked) << rights << ": " << flags;
    }
    user_table[3].rights = 0;
    current_user = 0;

    // An Art-Net conflict counted on any port-address, whichever universe it hit.
    format_status_flags(flags);
    EXPECT_EQ(std::string(flags).find("Cflct"), std::string::npos) << flags;
    count_artnet_conflict(200);
    format_status_flags(flags);
    EXPECT_NE(std::string(flags).find("Art Cflct "), std::string::npos) << flags;
    reset_artnet_conflicts();
    format_status_flags(flags);
    EXPECT_EQ(std::string(flags).find("Cflct"), std::string::npos) << flags;

    // Two enabled network outputs on one address and protocol, found among 200 universes.
    UniverseTable& table = settings_record_state.universes;
    // The table is copied whole and put back at the end, because the loop below rewrites the flags
    // and address of 200 universes in the live settings.
    const UniverseTable kept = table;
    const uint32_t kept_count = console_settings.universe_count;
    console_settings.universe_count = 200;
    struct Case {
        uint32_t first_flags, second_flags;
        uint16_t second_address;
        bool conflict;
    };
    const uint32_t art = universe_output_enabled | universe_artnet_output;
    const uint32_t sacn = universe_output_enabled | universe_sacn_output;
    // A clash needs the same address, the same protocol and both outputs enabled. The second row
    // differs in address, the third in protocol, and the fourth's second output lacks the enabled
    // bit, so only the first and last rows may warn.
    for (const Case& c : {Case{art, art, 7, true}, Case{art, art, 8, false}, Case{art, sacn, 7, false},
                          Case{art, universe_artnet_output, 7, false}, Case{sacn, sacn, 7, true}}) {
        // The filler universes take addresses 1000 to 1199, each used once, so none meets another
        // or the 7 and 8 under test. Only universes 3 and 181 can clash, and they lie too far
        // apart for a comparison of neighbours to find them.
        for (int u = 0; u < 200; ++u) {
            table.flags[u] = universe_output_enabled | universe_artnet_output;
            set_universe_output_address(table, u, uint16_t(1000 + u));
        }
        table.flags[3] = c.first_flags;
        set_universe_output_address(table, 3, 7);
        table.flags[181] = c.second_flags;
        set_universe_output_address(table, 181, c.second_address);
        format_status_flags(flags);
        EXPECT_EQ(std::string(flags).find("Out Cflct ") != std::string::npos, c.conflict)
            << c.first_flags << " " << c.second_flags << " " << c.second_address << ": " << flags;
    }
    table = kept;
    console_settings.universe_count = kept_count;
}

// The fan's shape, pieces and order, and without fan the pieces alone, reach the summary.
TEST_F(ShellWiring, TheStatusLineNamesTheFanAndItsPieces) {
    // Segments and parts are stored one less than shown: 2 reads "Segs-3" and 3 reads "Pts-4".
    // With the fan on, the shape gives A, S or E, the pieces follow, and types 1 to 4 end in "/",
    // "+", "-" and ".". A group mode wins over segments, as the "GrpS+" row with one stored
    // segment shows.
    const struct {
        bool on;
        int32_t type;
        uint16_t shape, group_mode, segments, parts;
        const char* part;
    } cases[] = {
        {false, 0, 0, 1, 0, 0, " Grps"},      {false, 0, 0, 0, 2, 0, " Segs-3"},
        {false, 0, 0, 0, 0, 3, " Pts-4"},     {true, 1, 0, 0, 0, 0, " Fan-A/"},
        {true, 2, 1, 2, 1, 0, " Fan-S-GrpS+"}, {true, 3, 2, 1, 0, 0, " Fan-E-GrpP-"},
        {true, 4, 1, 0, 1, 0, " Fan-S-S2."},   {true, 0, 2, 0, 0, 1, " Fan-E-P2"},
    };
    char dst[256];
    for (const auto& c : cases) {
        programmer_fan.fan_mode_on = c.on;
        programmer_fan.fan_type = c.type;
        programmer_fan.fan_centre_mode = c.shape;
        programmer_fan.fan_group_mode = c.group_mode;
        programmer_fan.fan_repeat = c.segments;
        programmer_fan.fan_block_size = c.parts;
        format_programmer_summary(dst);
        EXPECT_NE(std::string(dst).find(c.part), std::string::npos) << c.part << ": " << dst;
    }
    // A default fan must add nothing at all, so the four words searched below cover both the fan
    // text and the three forms of pieces without a fan.
    programmer_fan = ProgrammerFan{};
    format_programmer_summary(dst);
    for (const char* word : {"Fan-", "Grps", "Segs-", "Pts-"}) EXPECT_EQ(std::string(dst).find(word), std::string::npos) << dst;
}

// FAN held: NEXT HEAD and PREV HEAD step the fan shape round (asymmetric, symmetric, end) and
// LOCATE takes it back to asymmetric, instead of stepping heads or locating.
TEST_F(ShellWiring, FanHeldWithNextPrevHeadOrLocateStepsTheFanShape) {
    programmer_fan = ProgrammerFan{};
    set_key_down(key_fan, 1);
    // The steps build on each other. From shape 0, NEXT HEAD gives 1, 2 and round to 0; PREV HEAD
    // then wraps back to 2, which leaves LOCATE a shape other than 0 to reset.
    const struct {
        uint32_t key;
        bool pressed;
        uint16_t shape;
    } steps[] = {{181, false, 1}, {181, false, 2}, {181, false, 0},   // NEXT HEAD, on its release
                 {182, true, 2}, {176, true, 0}};   // PREV HEAD, then LOCATE
    for (const auto& s : steps) {
        // A press is the key code with the key_press bit added; the bare code is a release.
        dispatch_key((s.pressed ? key_press : 0) | s.key, 0);
        EXPECT_EQ(programmer_fan.fan_centre_mode, s.shape) << s.key;
    }
    set_key_down(key_fan, 0);
    programmer_fan = ProgrammerFan{};
}

// SETUP's "Multi Console Sync" line follows the net session's state and the slave's link.
TEST_F(ShellWiring, TheMultiConsoleSyncStatusFollowsTheSlavesLink) {
    // The address 0x0200000a is 10.0.0.2. In state 2 the flags decide first between synced, linked
    // and no connection, a control value asks for a resync only while linked but not synced, and a
    // missing address has a text of its own.
    const struct {
        uint32_t state, flags, ip;
        uint16_t control;
        const char* text;
    } cases[] = {
        {0, 0, 0, 0, "Normal "},
        {1, 0, 0, 0, "Master "},
        {2, 0x6, 0x0200000a, 0, "Slave - synced to 10.0.0.2"},
        {2, 0x2, 0x0200000a, 3, "Slave - channels selected - force resync"},
        {2, 0x2, 0x0200000a, 0, "Slave "},
        {2, 0, 0x0200000a, 0, "Slave - no connection to Master IP"},
        {2, 0, 0, 0, "Slave - no Master IP found"},
    };
    char text[256];
    for (const auto& c : cases) {
        ms_state = c.state;
        show_sync_flags = c.flags;
        set_setup_value(opt_show_data_sync_ip, c.ip);
        control_sync_state = c.control;
        format_system_status(56, 1, text);
        // The whole text is compared, so the trailing space of "Normal ", "Master " and "Slave "
        // is part of what is expected.
        EXPECT_STREQ(text, c.text);
    }
    ms_state = 0;
    show_sync_flags = 0;
    set_setup_value(opt_show_data_sync_ip, 0);
    control_sync_state = 0;
}

TEST_F(ShellWiring, TheStatusLineNamesThePageAndTheUser) {
    std::strcpy(page_table[1].name, "Opening");
    char dst[256];
    format_programmer_summary(dst);
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the summary begins with the page and its name.
    EXPECT_EQ(std::string(dst).rfind("P1 Opening", 0), 0u) << dst;

    std::strcpy(user_table[2].name, "Mara");
    current_user = 2;
    HookArgs args;
    char name[64] = "";
    args.out = name;
    args.out_size = sizeof name;
    EXPECT_EQ(call_hook(SubsystemHook::current_user_name, args), 1);
    EXPECT_STREQ(name, "Mara");
    current_user = 0;
    user_table[2].name[0] = 0;
    // The buffer still holds "Mara" from the call before, so the empty string below shows that the
    // hook clears it when the user has no name, besides returning 0.
    EXPECT_EQ(call_hook(SubsystemHook::current_user_name, args), 0);
    EXPECT_STREQ(name, "");
}

TEST_F(ShellWiring, ASelectPressInACommandModeRecordsNamesAndRemovesThePlaybacksStack) {
    // With every page group on page 1, whatever the third playback records has to land in
    // page_table[1].stacks[2], where the test looks for it.
    for (auto& page : current_pages) page = 1;
    engine::reset_all_faders();
    // Recording needs something in the programmer; this one value is taken out again at the end of
    // the test.
    set_channel_programmer_value(1, 180, nullptr);
    // Sets the typed text and the waiting command mode before the button goes down, since the
    // press is what carries the command out. The release follows at once, so each call is a
    // complete SELECT press on Playback 3, index 2.
    auto press_select = [](uint16_t mode, const char* typed) {
        set_command_line_text(typed);
        command_mode = uint16_t(mode | mode_waiting);
        engine::press_fader_button(2, 3, 1);
        engine::press_fader_button(2, 3, 0);
    };
    press_select(mode_record, "");
    CueStack* s = page_table[1].stacks[2];
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->step_count, 1);
    EXPECT_EQ(current_command_line_message().text, "Recorded Cue id 1.00 on Playback 3 ");

    press_select(mode_set, "Intro");
    EXPECT_STREQ(s->name, "Intro");
    // Nothing typed: the keyboard asks, and its Enter on the global window names the playback.
    press_select(mode_set, "");
    EXPECT_STREQ(s->name, "Intro");
    set_command_line_text("Finale");
    post_window_message(109, 273, 300, int(key_press | key_enter));
    EXPECT_STREQ(s->name, "Finale");
    EXPECT_EQ(playback_being_named.playback, 0xFFFF);
    EXPECT_EQ(command_mode & mode_active_mask, 0);
    // SHIFT + SET: the icon chooser opens on the show's icons folder for the global window; the
    // file it hands back names the playback.
    static std::vector<std::string> choosers;
    // The list is static because the hook is a plain function pointer and its lambda cannot
    // capture a local. It outlives the test, so it is emptied before use.
    choosers.clear();
    auto* const connected_chooser = window_hooks().open_file_chooser;
    window_hooks().open_file_chooser = [](int caller, const char* folder, const char* filter, int flags) {
        choosers.push_back(std::to_string(caller) + " " + folder + " " + filter + " " + std::to_string(flags));
        return 1;
    };
    command_state.set_icon = 1;
    press_select(mode_set, "");
    EXPECT_EQ(current_command_line_message().text, "Select icon");
    ASSERT_EQ(choosers.size(), 1u);
    EXPECT_EQ(choosers[0], "109 " + std::string(show_dir_path()) + "/icons .mc2 4");
    // The chosen file comes back the same way as a typed name: as command line text followed by
    // Enter on the global window.
    set_command_line_text("Star");
    post_window_message(109, 273, 300, int(key_press | key_enter));
    EXPECT_STREQ(s->name, "Star");
    command_state.set_icon = 0;
    window_hooks().open_file_chooser = connected_chooser;

    // Without this switch the press could end in a question instead of a removal. It goes back to
    // false straight after the one press that needs it.
    never_confirm_removal = true;
    press_select(mode_remove, "");
    never_confirm_removal = false;
    EXPECT_EQ(page_table[1].stacks[2], nullptr);
    EXPECT_EQ(command_mode, 0);
    remove_channel_from_programmer(1, 0);
}

// Front-panel keys as the panel sends them: into the input ring, taken by the next base-task pass.
void post_board_key(uint32_t code, bool pressed) {
    // Only fills and posts the event; nothing is handled until a base-task pass runs. The function
    // returns void because ASSERT_EQ leaves by a plain return, and a failure ends this helper but
    // not the test that called it.
    InputEvent e{};
    e.type = input_board_key;
    e.w[0] = uint16_t(board_key_for_code(code));
    e.w[1] = pressed ? 1 : 0;
    ASSERT_EQ(post_input_event(e), 1);
}
// Posts every press and release first and then runs a single pass, so the keys are handled in
// order and the caller sees the state after the last one.
void press_board_keys(std::initializer_list<uint32_t> codes) {
    for (uint32_t code : codes) {
        post_board_key(code, true);
        post_board_key(code, false);
    }
    run_base_task();
}
constexpr uint32_t select_of(uint16_t playback) { return key_select_1 + playback; }

TEST_F(ShellWiring, CopyMoveAndTransferKeysCarryStacksBetweenThePlaybacksSelectButtons) {
    for (auto& page : current_pages) page = 1;
    engine::reset_all_faders();
    CueStack* a = stack_on_page_one(4, 0);   // PB1
    CueStack* b = stack_on_page_one(5, 1);   // PB2
    // Assigning the stacks to the page does not load them; the reload puts both on their playbacks
    // so that COPY, MOVE and the transfer find them there.
    reload_all_playback_pages();
    drain();

    // COPY, source PB1, destination PB3: a new stack on PB3 sharing PB1's cues.
    press_board_keys({key_copy, select_of(0)});
    EXPECT_EQ(current_command_line_message().text, "Select destination playback");
    press_board_keys({select_of(2)});
    CueStack* copy = page_table[1].stacks[2];
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->steps[0].cue_number, a->steps[0].cue_number);
    EXPECT_EQ(playback_state.stack[2], copy);
    EXPECT_EQ(command_mode, 0);

    // MOVE onto a full slot asks first; the second press replaces PB2's stack with PB1's.
    press_board_keys({key_move, select_of(0), select_of(1)});
    EXPECT_EQ(page_table[1].stacks[1], b);
    EXPECT_NE(command_mode, 0);
    // The command mode is still waiting after the question, so repeating the destination alone is
    // enough; COPY, MOVE or the source need not be pressed again.
    press_board_keys({select_of(1)});
    EXPECT_EQ(page_table[1].stacks[1], a);
    EXPECT_EQ(page_table[1].stacks[0], nullptr);
    EXPECT_EQ(playback_state.stack[1], a);
    EXPECT_EQ(command_mode, 0);

    // SHIFT + SELECT, then a running playback and a free one: the run goes on at PB5.
    activate_playback(1, false, 0);
    drain();
    // SHIFT is posted as a press only, so it is still down when the pass inside press_board_keys
    // handles SELECT. Its release then waits in the ring and is taken by the next pass, ahead of
    // the two playback buttons.
    post_board_key(key_shift, true);
    press_board_keys({key_select});
    post_board_key(key_shift, false);
    press_board_keys({select_of(1), select_of(4)});
    EXPECT_EQ(current_command_line_message().text, "Transferred active playback");
    EXPECT_EQ(playback_state.stack[4], a);
    EXPECT_TRUE(playback_state.active[4]);
    EXPECT_FALSE(playback_state.active[1]);
    // The queue was drained after the activation, so this one command belongs to the transfer: the
    // engine is told to move the run from PB2 to PB5.
    ASSERT_EQ(queued(engine::cmd_move_playback).size(), 1u);

}

}  // namespace
