// Start-up sizes the patch and the programmer for every universe the console runs, not for the
// single universe the show model starts with.
#include "apps/corvane-console/programmer_wiring.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_state.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_copy_frees.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_queues.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/files/settings_record.h"
#include "core/input/base_task.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_handlers.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/cue_table.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/head_macros.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/palette_table.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/programming_modes.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer.h"
#include "core/programmer/active_values.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/services/record_memory.h"
#include "core/output/universe_settings.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/programmer_seam.h"
#include "core/show/object_store.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/engine/engine_drain.h"
#include "core/show/subselection.h"
#include "core/engine/engine_state.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_state.h"
namespace {
// Before the Qt headers, which take the word the playback slots are named by.
void let_playback_drive(uint32_t channel, int slot) {
    engine::EngineChannel& c = engine::es.live_channels[channel];
    c.source_count() = 1;
    c.source(0).playback = &engine::es.engine_playback_slots[slot];
}
const engine::EnginePlayback& engine_slot(int slot) { return engine::es.engine_playback_slots[slot]; }
}  // namespace

// After the core headers: the widget headers bring Qt's keywords.
#include "apps/corvane-console/tests/connected_console.h"

#include <cstdlib>
#include <functional>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <string>

namespace {
// An address as the setup table keeps it, first octet in the low byte.
uint32_t make_ipv4_low_first(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 8 | c << 16 | d << 24; }

// No engine runs here: the programmer's stack copy handed to it is freed by the test. Returns
// the steps of the step jumps (command 52) the queue held, as (slot, step).
// Snapshot requests go to snapshots when given (their blocks are then the caller's).
std::vector<std::pair<int, int>> drain_engine_queue(std::vector<engine::EngineCommand>* snapshots = nullptr) {
    std::vector<std::pair<int, int>> jumps;
    for (engine::EngineCommand c;;) {
        engine::take_engine_command(c);
        if (c.type == 0) break;
        if (c.type == engine::cmd_load_playback || c.type == engine::cmd_stack_update ||
            c.type == engine::cmd_playback_channel_list ||
            c.type == engine::cmd_curve || c.type == engine::cmd_dimmer_curve)
            std::free(engine::get_pointer<void>(c, 1));
        if (c.type == engine::cmd_cue_copy) {
            // A programmer cue copy carries its own FX clones.
            Cue* cue = engine::get_pointer<Cue>(c, 2);
            if (cue) engine::free_fx_instance_list(cue->fx_list);
            std::free(cue);
        }
        if (c.type == engine::cmd_snapshot) {
            if (snapshots) snapshots->push_back(c);
            else std::free(engine::get_pointer<void>(c, 2));
        }
        if (c.type == engine::cmd_tracked_jump) jumps.emplace_back(engine::low16(c.args[0]), engine::high16(c.args[0]));
    }
    return jumps;
}
}  // namespace

// Start-up also gives the empty show a new show's settings, with no name until it is saved.
TEST(ProgrammerWiring, StartUpAllocatesThePatchForEveryUniverse) {
    connect_programmer_to_console();
    global_stack_defaults.chase_step_ms = 500;
    current_show_name[0] = 0;
    EXPECT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    EXPECT_FALSE(programmer_allocation_failed());
    EXPECT_EQ(patch_channel_count(), universe_count * 512);
    EXPECT_EQ(global_stack_defaults.chase_step_ms, 2000u);
    EXPECT_STREQ(current_show_name, "");
    global_stack_defaults = GlobalStackDefaults{};
    drain_engine_queue();
    free_programmer();
    reset_subsystem_hooks();
}

// CTRL+SHIFT+CLEAR releases and CTRL+CLEAR resets every channel of the show to the engine, the
// last universe of a 200-universe show too: a channel nobody drives goes dark.
TEST(ProgrammerWiring, ClearReleasesEveryChannelOfAShowOfTwoHundredUniverses) {
    connect_programmer_to_console();
    console_settings.universe_count = 200;
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    ASSERT_EQ(patch_channel_count(), 200u * 512);
    drain_engine_queue();
    engine::clear_engine_rings();
    engine::engine_init();
    ASSERT_GE(engine::es.channel_count, 200u * 512);
    const uint32_t channels[] = {1, 65536, 65537, 200 * 512};
    for (const auto& held : {std::initializer_list<uint32_t>{key_ctrl, key_shift}, {key_ctrl}}) {
        for (uint32_t ch : channels) engine::es.engine_channel_buffers.output[ch - 1] = 99;
        for (uint32_t k : held) set_key_down(k, 1);
        dispatch_key(key_press | key_from_panel | key_clear, 0);
        for (uint32_t k : held) set_key_down(k, 0);
        engine::drain_engine_commands();
        for (uint32_t ch : channels)
            EXPECT_EQ(engine::es.engine_channel_buffers.output[ch - 1], 0) << "channel " << ch << ", " << held.size() << " keys held";
    }
    engine::clear_engine_rings();
    clear_message();
    reset_command_state();
    free_programmer();
    console_settings.universe_count = 1;
    reset_subsystem_hooks();
}

// "Programmer overrides FX" reaches the engine's programmer slot as the stack's values-override
// bit and the programmer cue's block-FX bit: set by the programming modes of SETUP, by a show's
// options when it loads, and from the start.
TEST(ProgrammerWiring, ProgrammerOverridesFxReachesTheEngineProgrammerSlot) {
    start_connected_console();
    engine::clear_engine_rings();
    engine::engine_init();
    set_setup_value(opt_programmer_overrides_fx, 1);
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    ASSERT_EQ(patch_personality_at(1, 1, generic_spot_16ch(), "Spot"), 1);
    rebuild_patch_indexes();
    set_channel_programmer_value(1, 200, nullptr);
    const auto engine_sees = [] {
        engine::drain_engine_commands();
        engine::process_engine_events();
        const engine::EnginePlayback& p = engine_slot(203);
        return std::make_pair(p.stack ? (p.stack->options.option_b & 0x800) != 0 : false,
                              p.cue_data ? (p.cue_data->cue_options & 1) != 0 : false);
    };
    EXPECT_EQ(engine_sees(), std::make_pair(false, false)) << "a new show: No";
    struct Case {
        const char* how;
        std::function<void()> change;
        bool on;
    } cases[] = {
        {"Corvane II mode", [] { set_programming_mode(3); }, true},
        {"Normal (live) mode", [] { set_programming_mode(0); }, false},
        {"Film mode", [] { set_programming_mode(4); }, true},
        {"Theatre tracking mode", [] { set_programming_mode(2); }, false},
        {"a show loaded with Yes", [] { set_setup_value(opt_programmer_overrides_fx, 1); reinit_after_show_load(true); }, true},
        {"a show loaded with No", [] { set_setup_value(opt_programmer_overrides_fx, 0); reinit_after_show_load(true); }, false},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(programmer_options.programmer_overrides_fx, c.on ? 1 : 0) << c.how;
        EXPECT_EQ(engine_sees(), std::make_pair(c.on, c.on)) << c.how;
    }
    clear_programmer(0, 0);
    for (uint16_t slot : {202, 203, 204}) engine::engine_post_reset_playback(slot);
    free_programmer();
    engine::drain_engine_commands();
    engine::process_engine_events();
    engine::clear_engine_rings();
    reset_subsystem_hooks();
}

TEST(ProgrammerWiring, AFailedAllocationIsReportedForTheProgramToExit) {
    connect_programmer_to_console();
    fail_next_show_allocations(1);
    EXPECT_EQ(call_hook(SubsystemHook::allocate_programmer), 0);
    fail_next_show_allocations(0);
    EXPECT_TRUE(programmer_allocation_failed());
    EXPECT_NE(programmer_failure_exit_code, 0);
    free_programmer();
    reset_subsystem_hooks();
}

// The lamp keys and the keypad's "*++" reach the head macros, and the show model's value
// conversion is the programmer's head translation.
TEST(ProgrammerWiring, LampKeysAndKeypadShortcutsRunHeadMacros) {
    connect_programmer_to_console();
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    Personality* spot = generic_spot_16ch();
    Personality* rgb = generic_rgb();
    ASSERT_EQ(patch_personality_at(1, 1, spot, "Spot"), 1);
    ASSERT_EQ(patch_personality_at(30, 2, rgb, "RGB"), 1);
    rebuild_patch_indexes();
    PersonalityMacro* m = new_personality_macro(5);
    std::strcpy(m->name, "Lamp On");
    m->channel_count = 1;
    m->step_count = 2;
    const uint8_t data[] = {1, 10, 222, 0, 0};   // the shutter: 222 for a second, then 0
    std::memcpy(m->data, data, sizeof data);
    spot->macros = m;

    EXPECT_EQ(call_hook(SubsystemHook::lamp_on_off, 1), 0);
    EXPECT_EQ(channel_slot_table[2].value, 222);
    EXPECT_TRUE(channel_slot_table[2].selection_flags & prog_head_macro);
    // A macro already runs: the shortcut starts nothing.
    select_head(1);
    EXPECT_EQ(call_hook_text(SubsystemHook::run_key_macro, "Lamp On"), 0);
    reset_head_macros();
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) s->selection_flags &= ~prog_head_macro;
    EXPECT_EQ(call_hook_text(SubsystemHook::run_key_macro, "Lamp On"), 1);
    EXPECT_EQ(call_hook(SubsystemHook::run_key_macro, 10, 300, 300, 1), 0);   // no name: nothing starts

    // The RGB head's red taken from a head without RGB mixing is inverted (cyan to red).
    EXPECT_EQ(convert_channel_value(1, 30, 77), 178);

    reset_head_macros();
    spot->macros = nullptr;
    free_personality_macro(m);
    drain_engine_queue();
    free_programmer();
    reset_channel_slots();
    clear_personality_list();
    reset_subsystem_hooks();
}

// ALL released with FAN held selects exactly the heads in the programmer; GO on the current
// playback with a cue id typed jumps it to that cue, and an id no step has is refused.
TEST(ProgrammerWiring, AllWithFanSelectsTheProgrammersHeadsAndATypedCueIdJumpsThePlayback) {
    connect_programmer_to_console();
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    ASSERT_EQ(patch_personality_at(1, 1, generic_spot_16ch(), "Spot"), 1);
    Personality* rgb = generic_rgb();
    ASSERT_EQ(patch_personality_at(30, 2, rgb, "RGB"), 1);
    rebuild_patch_indexes();
    channel_slot_table[30].selection_flags |= SEL_IN_PROGRAMMER;
    select_head(1);
    ASSERT_EQ(call_hook(SubsystemHook::select_all_active_heads), 1);
    EXPECT_FALSE(channel_slot_table[1].selection_flags & SEL_SELECTED);
    EXPECT_TRUE(channel_slot_table[30].selection_flags & SEL_SELECTED);

    CueStack* s = new_cue_stack(1);
    s->steps = new_cue_steps(3);
    s->step_count = 3;
    for (uint16_t i = 0; i < 3; ++i) {
        s->steps[i].next_step = uint16_t((i + 1) % 3);
        s->steps[i].cue_id = float(i + 1);
        s->steps[i].index = i;
    }
    reset_playback_state();
    cue_stack_table[1] = s;
    page_table[1].stacks[0] = s;
    load_page_stack_into_playback(0, 1);
    drain_engine_queue();
    set_command_line_text("3");
    current_playback_button(0, 8, 1);
    // The jump, and the activation at the step it reached.
    EXPECT_EQ(drain_engine_queue(), (std::vector<std::pair<int, int>>{{0, 2}, {0, 2}}));
    EXPECT_EQ(playback_state.current_step[0], 2);
    EXPECT_EQ(playback_state.active[0], 1);
    ASSERT_FALSE(recent_command_line_messages().empty());
    EXPECT_EQ(recent_command_line_messages().back().text, "Jumped to cue id 3.00");
    set_command_line_text("7");
    current_playback_button(0, 8, 1);
    EXPECT_TRUE(drain_engine_queue().empty());
    EXPECT_EQ(recent_command_line_messages().back().text, "Invalid cue id");

    unload_playback_stack(0);
    page_table[1].stacks[0] = nullptr;
    cue_stack_table[1] = nullptr;
    free_cue_steps(s->steps, s->step_count);
    free_cue_stack(s);
    set_command_line_text("");
    drain_engine_queue();
    free_programmer();
    reset_channel_slots();
    clear_personality_list();
    reset_subsystem_hooks();
}

// What an operator sets in SETUP reaches the programmer's, the playbacks' and the show model's
// options by the next base-task pass.
TEST(ProgrammerWiring, SetupOptionsReachTheProgrammerAndThePlaybacksByTheNextPass) {
    struct Case {
        uint32_t id, value;
        int (*read)();
    } cases[] = {
        {14, 1, [] { return int(programmer_options.activate_chans_head); }},
        {15, 1, [] { return int(programmer_options.programmer_tracking); }},
        {18, 1, [] { return int(programmer_options.programmer_overrides_fx); }},
        {23, 1, [] { return int(programmer_options.record_merge_overrides_times); }},
        {24, 1, [] { return int(programmer_options.update_clears_programmer); }},
        {40, 5, [] { return int(programmer_options.icon_size); }},
        {70, 2, [] { return int(playback_options.split_crossfade); }},
        {72, 1, [] { return int(playback_options.stomp_playbacks); }},
        {74, 2, [] { return int(playback_options.go_reasserts); }},
        {75, 1, [] { return int(playback_options.fader_off_zero_reasserts); }},
        {79, 3, [] { return int(playback_options.tap_to_time_buttons); }},
        {131, 1, [] { return int(playback_options.playback_sync_type); }},
        {135, 40, [] { return int(playback_options.ltp_threshold); }},
        {151, 2, [] { return int(playback_options.playback_sync_slave_mode); }},
        {5, 1, [] { return int(console_settings.programming_disabled); }},
        {19, 2, [] { return int(console_settings.highlight_mode); }},
        {21, 2, [] { return int(console_settings.select_multiple_groups); }},
        {26, 1, [] { return int(console_settings.select_heads_on_keypad_intensity); }},
        {30, 1, [] { return int(console_settings.theatre_patch_syntax); }},
        {66, 1, [] { return int(console_settings.heads_moved_aside_unpatched); }},
        {69, 3, [] { return int(console_settings.crossfade_master_function); }},
        {115, 3, [] { return int(console_settings.timecode_frame_type); }},
        {45, 1, [] { return int(never_confirm_removal); }},
        {59, 1, [] { return int(show_settings.delete_cues_with_stacks); }},
        {60, 1, [] { return int(show_settings.delete_stacks_with_playbacks); }},
        {61, 1, [] { return int(show_settings.use_first_free); }},
    };
    connect_programmer_to_console();
    reset_setup_values();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        set_setup_value(c.id, c.value);
        EXPECT_EQ(setup_value(c.id), c.value);
        run_base_task();
        EXPECT_EQ(c.read(), int(c.value));
        set_setup_value(c.id, 0);
        run_base_task();
        EXPECT_EQ(c.read(), 0);
    }
    reset_setup_values();
    run_base_task();
    drain_engine_queue();
    reset_subsystem_hooks();
    show_settings = ShowSettings{};
}

// Start-up puts the setup options at their start values before the saved settings are read:
// numbers and choices 0 but for the named start values, texts kept, and every universe on Art-Net
// at its own index (past 16 with a sub-net).
TEST(ProgrammerWiring, StartUpGivesTheSetupOptionsAndUniversesTheirStartValues) {
    connect_programmer_to_console();
    reset_setup_values();
    set_setup_value(15, 1);                              // "Programmer tracking"
    set_setup_value(opt_ip_address, 0x0100007f);
    set_setup_value(opt_osc_tx_port, 1234);
    set_setup_text_value(97, "Studio");                 // "Wireless SSID", a text
    set_setup_text_value(opt_show_file_path, "elsewhere");
    settings_record_state.universes.flags[20] = 0;
    set_setup_value(opt_colour_scheme, 5);               // chosen by the start-up, kept
    call_hook(SubsystemHook::reset_options_to_defaults);
    EXPECT_EQ(setup_value(opt_colour_scheme), 5u);
    EXPECT_EQ(setup_value(15), 0u);
    EXPECT_EQ(setup_value(opt_ip_address), make_ipv4_low_first(2, 9, 200, 1));
    EXPECT_EQ(setup_value(opt_subnet_mask), make_ipv4_low_first(255, 0, 0, 0));
    EXPECT_EQ(setup_value(opt_osc_tx_port), 9000u);
    EXPECT_EQ(setup_value(opt_osc_rx_port), 8000u);
    EXPECT_EQ(setup_value(opt_sacn_priority), 100u);
    EXPECT_EQ(setup_value(opt_icon_size), 1u);
    EXPECT_EQ(setup_value(61), 1u) << "\"Use first free Cues, Stacks, Palettes\" starts on";
    run_base_task();
    EXPECT_TRUE(show_settings.use_first_free);
    EXPECT_STREQ(setup_text_value(97), "Studio");
    EXPECT_STREQ(setup_text_value(opt_show_file_path), "show");
    for (int u : {0, 5, 20, 199}) {
        SCOPED_TRACE(u);
        EXPECT_EQ(settings_record_state.universes.flags[u] & 0xfff00000u, universe_artnet_output | universe_artnet_input);
        EXPECT_EQ(table_output_address(settings_record_state.universes, u), u);
        EXPECT_EQ(table_input_address(settings_record_state.universes, u), u);
    }
    reset_setup_values();
    reset_subsystem_hooks();
}

// COPY with the destination typed: ENTER puts the selected head's programming onto the typed head.
TEST(ProgrammerWiring, CopyWithADestinationTypedCopiesTheSelectedHeadsProgramming) {
    connect_programmer_to_console();
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    ASSERT_EQ(patch_personality_at(1, 1, generic_rgb(), "RGB"), 1);
    ASSERT_EQ(patch_personality_at(10, 2, generic_rgb(), "RGB"), 1);
    rebuild_patch_indexes();
    set_channel_programmer_value(1, 200, nullptr);
    select_head(1);
    command_mode = mode_copy;
    command_state.copy_kind = 0;
    command_state.copy_destination_entered = 1;
    set_command_line_text("2");
    EXPECT_EQ(handle_enter_key(key_press | key_from_panel | key_enter, 0), 1);
    EXPECT_EQ(channel_slot_table[10].value, 200);
    EXPECT_TRUE(channel_slot_table[10].selection_flags & prog_in_programmer);
    EXPECT_EQ(command_mode & mode_copy, 0);
    EXPECT_EQ(recent_command_line_messages().back().text, "Copied head data");

    // With GROUP pending the typed numbers are channel numbers: channel 19 is head 3's first.
    ASSERT_EQ(patch_personality_at(19, 3, generic_rgb(), "RGB"), 1);
    rebuild_patch_indexes();
    select_head(1);
    command_mode = mode_copy;
    command_state.copy_kind = 0;
    command_state.copy_destination_entered = 1;
    set_command_line_text("19");
    input_state.pending_key_word = key_group;   // GROUP typed before the numbers
    EXPECT_EQ(handle_enter_key(key_press | key_from_panel | key_enter, 0), 1);
    EXPECT_EQ(channel_slot_table[19].value, 200) << "channel 19 took head 1's programming";
    EXPECT_EQ(recent_command_line_messages().back().text, "Copied head data");
    input_state.pending_key_word = 0;

    set_command_line_text("");
    drain_engine_queue();
    free_programmer();
    reset_channel_slots();
    clear_personality_list();
    reset_subsystem_hooks();
}

// COPY from a head the programmer does not hold: with "Copy heads" at "Prog + Playback" the level
// a playback gives it on the wire is copied; at "Prog only", or with nothing driving it, nothing.
TEST(ProgrammerWiring, CopyOfAHeadOutsideTheProgrammerTakesWhatAPlaybackGivesIt) {
    start_connected_console();
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    ASSERT_EQ(patch_personality_at(1, 1, generic_rgb(), "RGB"), 1);
    ASSERT_EQ(patch_personality_at(10, 2, generic_rgb(), "RGB"), 1);
    rebuild_patch_indexes();
    const struct { uint16_t option; bool driven; bool copied; } cases[] = {
        {0, true, true},
        {1, true, false},
        {0, false, false},
    };
    for (const auto& c : cases) {
        drain_engine_queue();
        engine::clear_engine_rings();
        engine::engine_init();
        engine::es.engine_channel_buffers.output[0] = 180;
        if (c.driven) {
            let_playback_drive(1, 3);
        }
        copy_heads_option = c.option;
        select_head(1);
        command_mode = mode_copy;
        command_state.copy_kind = 0;
        command_state.copy_destination_entered = 1;
        set_command_line_text("2");
        EXPECT_EQ(handle_enter_key(key_press | key_from_panel | key_enter, 0), 1);
        const ChannelSlot& d = channel_slot_table[10];
        EXPECT_EQ((d.selection_flags & prog_in_programmer) != 0, c.copied) << c.option << c.driven;
        if (c.copied) {
            EXPECT_EQ(d.value, 180);
        }
        set_command_line_text("");
        deselect_all_heads();
        clear_programmer(0, 0);
    }

    copy_heads_option = 0;
    drain_engine_queue();
    engine::clear_engine_rings();
    free_programmer();
    reset_channel_slots();
    clear_personality_list();
    reset_subsystem_hooks();
}

// NEXT HEAD over two selected dimmers sub-selects each in turn, and the command line gives the
// programmer intensity of the head sub-selected (not of the first head selected, nor the wire's).
TEST(ProgrammerWiring, NextHeadSaysTheProgrammerLevelOfTheHeadItSubSelects) {
    start_connected_console();
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    ASSERT_EQ(patch_personality_at(1, 1, generic_dimmer(), "Front"), 1);
    ASSERT_EQ(patch_personality_at(2, 2, generic_dimmer(), "Back"), 1);
    rebuild_patch_indexes();
    drain_engine_queue();   // the start-up's curves and the programmer's stack copy are the test's
    engine::clear_engine_rings();
    engine::engine_init();
    ASSERT_NE(engine::es.engine_channel_buffers.output, nullptr);
    engine::es.engine_channel_buffers.output[0] = 10;   // the wire is not what the command line reports
    engine::es.engine_channel_buffers.output[1] = 10;
    select_head(1);
    select_head(2);
    set_channel_programmer_value(1, 255, nullptr);   // head 1 full
    set_channel_programmer_value(2, 128, nullptr);   // head 2 at half
    clear_recent_command_line_messages();
    constexpr uint32_t key_next_head = 181;
    for (int press = 0; press < 2; ++press) {
        dispatch_key(key_press | key_from_panel | key_next_head, 0);
        dispatch_key(key_from_panel | key_next_head, 0);
    }
    std::vector<std::string> said;
    for (const CommandLineMessage& m : recent_command_line_messages())
        if (m.text.rfind("Sub select", 0) == 0) said.push_back(m.text);
    EXPECT_EQ(said, (std::vector<std::string>{"Sub select head 1 (100%)", "Sub select head 2 (50%)"}));

    set_head_stepping(0);
    deselect_all_heads();
    drain_engine_queue();
    engine::clear_engine_rings();
    free_programmer();
    reset_channel_slots();
    reset_subsystem_hooks();
}

// The palettes FX use go to the engine in table order (intensity first) while the remote tracker
// is on; with it off the engine gets an empty list.
TEST(ProgrammerWiring, ThePaletteListForTheEngineHoldsThePalettesFxUseOnlyWithTheTrackerOn) {
    connect_programmer_to_console();
    drain_engine_queue();
    Palette* colour = new_palette(0);
    colour->id = uint16_t(3 << 12 | 7);
    colour->flags = 0x3;
    Palette* intensity = new_palette(0);
    intensity->id = uint16_t(1 << 12 | 2);
    intensity->flags = 0x2;
    Palette* unused = new_palette(0);
    unused->id = uint16_t(2 << 12 | 1);
    unused->flags = 0x1;
    palette_tables[2][6] = colour;
    palette_tables[0][1] = intensity;
    palette_tables[1][0] = unused;
    // The first copy of the list, as (count, pairs), from the queue.
    auto posted = [] {
        std::vector<uint16_t> pairs;
        uint32_t count = 0xffffffff;
        for (engine::EngineCommand c;;) {
            engine::take_engine_command(c);
            if (c.type == 0) break;
            if (c.type != engine::cmd_palette_list) continue;
            count = c.args[0];
            const uint16_t* list = engine::get_pointer<uint16_t>(c, 1);
            if (list) pairs.assign(list, list + 2 * count);
            std::free(const_cast<uint16_t*>(list));
        }
        return std::make_pair(count, pairs);
    };
    reset_setup_values();
    call_hook(SubsystemHook::engine_post_palette_list);
    EXPECT_EQ(posted(), std::make_pair(0u, std::vector<uint16_t>{}));
    set_setup_value(173, 1);
    call_hook(SubsystemHook::engine_post_palette_list);
    EXPECT_EQ(posted(), std::make_pair(2u, std::vector<uint16_t>{intensity->id, 0x2, colour->id, 0x3}));
    palette_tables[2][6] = palette_tables[0][1] = palette_tables[1][0] = nullptr;
    for (Palette* p : {colour, intensity, unused}) free_palette(p);
    reset_setup_values();
    reset_subsystem_hooks();
}

namespace {

// The channels a cue holds, in order, with their levels.
std::vector<std::pair<uint32_t, int>> cue_channels(uint16_t n) {
    std::vector<std::pair<uint32_t, int>> out;
    if (const Cue* c = cue_table[n])
        for (uint32_t i = 0; i < c->entry_count; ++i) out.emplace_back(c->entries[i].channel, c->entries[i].level);
    return out;
}

void hold(std::initializer_list<uint32_t> keys, uint8_t state) {
    for (uint32_t k : keys) set_key_down(k, state);
}

// The command key pressed and released as the panel sends it, with the keys held meanwhile.
int press_command_key(uint32_t code, std::initializer_list<uint32_t> held) {
    hold(held, 1);
    handle_command_key(key_press | key_from_panel | code);
    const int acted = handle_command_key(key_from_panel | code);
    hold(held, 0);
    return acted;
}

// The spot on channel 1 with its dimmer, pan, tilt, colour wheel and gobo in the programmer.
void programme_spot() {
    for (const auto& [ch, v] : {std::pair<uint32_t, uint8_t>{1, 200}, {3, 100}, {5, 50}, {7, 40}, {8, 70}})
        set_channel_programmer_value(ch, v, nullptr);
}

void connect_record_test_console() {
    connect_programmer_to_console();
    set_subsystem_hook(SubsystemHook::recording_allowed, [](const HookArgs&) { return 1; });
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    ASSERT_EQ(patch_personality_at(1, 1, generic_spot_16ch(), "Spot"), 1);
    rebuild_patch_indexes();
    select_head(1);
    programme_spot();
}

void end_record_test() {
    for (Cue*& c : cue_table)
        if (c) free_cue(c), c = nullptr;
    reset_command_state();
    clear_message();
    drain_engine_queue();
    free_programmer();
    reset_channel_slots();
    clear_personality_list();
    reset_subsystem_hooks();
}

using Levels = std::vector<std::pair<uint32_t, int>>;

}  // namespace

// The keys held at RECORD choose what the record takes: attribute keys limit it to their
// attributes, "+" merges into the cue, "-" takes the programmer's channels out of it, "/" merges
// into that cue only; the choice ends with the command, so the next plain RECORD takes everything.
TEST(ProgrammerWiring, KeysHeldAtRecordChooseWhatTheRecordTakes) {
    connect_record_test_console();
    const Levels everything = {{1, 200}, {3, 100}, {5, 50}, {7, 40}, {8, 70}};
    const struct {
        const char* what;
        std::initializer_list<uint32_t> held;
        Levels old_cue;   // empty: no cue yet
        const char* prompt;
        Levels recorded;
    } cases[] = {
        {"nothing held", {}, {}, "Record - select playback or window item", everything},
        {"POSITION", {key_position}, {}, "Record - select playback or window item", {{3, 100}, {5, 50}}},
        {"COLOUR and BEAM", {key_colour, key_beam}, {}, "Record - select playback or window item", {{7, 40}, {8, 70}}},
        {"INTENSITY", {key_intensity}, {}, "Record - select playback or window item", {{1, 200}}},
        {"+ and POSITION", {'+', key_position}, {{1, 10}, {8, 9}}, "Record Merge - select playback or window item",
         {{1, 10}, {3, 100}, {5, 50}, {8, 9}}},
        {"- and COLOUR", {'-', key_colour}, {{1, 10}, {7, 9}, {8, 9}}, "Record Remove - select playback or window item",
         {{1, 10}, {8, 9}}},
        {"/", {'/'}, {{1, 10}, {9, 9}}, "Record Merge Cue Only - select playback or window item",
         {{1, 200}, {3, 100}, {5, 50}, {7, 40}, {8, 70}, {9, 9}}},
        {"nothing held after the others", {}, {}, "Record - select playback or window item", everything},
    };
    uint16_t n = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.old_cue.empty()) {
            Cue* old = new_cue(n, uint32_t(c.old_cue.size()), 0);
            ASSERT_NE(old, nullptr);
            uint32_t i = 0;
            for (const auto& [ch, v] : c.old_cue) old->entries[i++] = CueEntry{ch, uint8_t(v), 0, 0};
            cue_table[n] = old;
        }
        EXPECT_EQ(press_command_key(key_record, c.held), 1);
        EXPECT_TRUE(command_mode & mode_record);
        EXPECT_EQ(current_command_line_message().text, c.prompt);
        // The cue window's ENTER in REC: the programmer into the cue, then the mode ends.
        EXPECT_EQ(record_into_cue(n, 0), 1);
        clear_command_mode(1);
        EXPECT_EQ(cue_channels(n), c.recorded);
        ++n;
    }
    end_record_test();
}

// THRU held at RECORD asks the engine for what every playback and the programmer put out, and
// the snapshot that comes back says REC still waits for its target.
TEST(ProgrammerWiring, ThruHeldAtRecordTakesASnapshotOfTheOutputFirst) {
    connect_record_test_console();
    drain_engine_queue();
    EXPECT_EQ(press_command_key(key_record, {key_thru}), 1);
    std::vector<engine::EngineCommand> snapshots;
    drain_engine_queue(&snapshots);
    ASSERT_EQ(snapshots.size(), 1u);
    for (const engine::EngineCommand& c : snapshots) {
        EXPECT_EQ(engine::low16(c.args[0]), 0xFFFF);
        EXPECT_EQ(engine::high16(c.args[0]), 1);   // the programmer too
        // The engine's answer: the block as a cue of what it put out.
        void* block = engine::get_pointer<void>(c, 2);
        auto* cue = static_cast<Cue*>(block);
        std::memset(cue, 0, sizeof(Cue));
        cue->entries = reinterpret_cast<CueEntry*>(static_cast<uint8_t*>(block) + sizeof(Cue));
        cue->entries[cue->entry_count++] = CueEntry{7, 99, 0, 0};
        engine::engine_event_handlers().snapshot_programmer(block, 0);
        std::free(block);
    }
    EXPECT_EQ(channel_slot_table[7].value, 99);
    EXPECT_EQ(current_command_line_message().text, "REC Snapshot - select playback or window item");
    end_record_test();
}

// REMOVE, SET and MOVE pressed with an attribute key held act on the selected heads at once and
// start no mode: REMOVE takes the attributes out of the programmer, MOVE makes them hard values.
TEST(ProgrammerWiring, AttributeKeysHeldAtRemoveTakeTheirAttributesOutOfTheProgrammer) {
    connect_record_test_console();
    const struct {
        const char* what;
        uint32_t command;
        std::initializer_list<uint32_t> held;
        std::vector<uint32_t> in_programmer;   // of channels 1, 3, 5, 7, 8
    } cases[] = {
        {"REMOVE with COLOUR", key_remove, {key_colour}, {1, 3, 5, 8}},
        {"REMOVE with POSITION", key_remove, {key_position}, {1, 8}},
        {"REMOVE with INTENSITY", key_remove, {key_intensity}, {8}},
        {"SET with POSITION", key_set, {key_position}, {3, 4, 5, 6, 8}},
        {"REMOVE with * (everything)", key_remove, {'*'}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(press_command_key(c.command, c.held), 1);
        EXPECT_EQ(command_mode, 0);
        std::vector<uint32_t> in;
        for (uint32_t ch = 1; ch <= 8; ++ch)
            if (channel_slot_table[ch].selection_flags & prog_in_programmer) in.push_back(ch);
        EXPECT_EQ(in, c.in_programmer);
    }
    end_record_test();
}

// SET pressed with FX held asks for the FX the playbacks run, and takes only those: the values of
// the answer stay out of the programmer.
TEST(ProgrammerWiring, SetWithFxHeldTakesOnlyTheRunningFx) {
    connect_record_test_console();
    remove_attributes_from_programmer(~uint64_t(0));
    drain_engine_queue();
    EXPECT_EQ(press_command_key(key_set, {key_fx}), 1);
    EXPECT_EQ(command_mode, 0);
    std::vector<engine::EngineCommand> snapshots;
    drain_engine_queue(&snapshots);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(engine::low16(snapshots[0].args[0]), 0xFFFF);
    EXPECT_EQ(engine::high16(snapshots[0].args[0]), 4);   // FX only
    void* block = engine::get_pointer<void>(snapshots[0], 2);
    auto* cue = static_cast<Cue*>(block);
    std::memset(cue, 0, sizeof(Cue));
    cue->entries = reinterpret_cast<CueEntry*>(static_cast<uint8_t*>(block) + sizeof(Cue));
    cue->entries[cue->entry_count++] = CueEntry{7, 99, 0, 0};
    engine::engine_event_handlers().snapshot_programmer(block, engine::high16(snapshots[0].args[0]));
    std::free(block);
    EXPECT_FALSE(channel_slot_table[7].selection_flags & prog_in_programmer);
    EXPECT_EQ(current_command_line_message().text, "Active FX completed");
    end_record_test();
}
