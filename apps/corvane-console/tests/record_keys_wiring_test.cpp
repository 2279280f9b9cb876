// RECORD, INCLUDE and UPDATE pressed on the desk, with the keys held meanwhile: what they prompt,
// what they ask of the engine and what ends up in the stored cues, stacks and palettes.
#include "apps/corvane-console/input_wiring.h"
#include "apps/corvane-console/patch_wiring.h"
#include "apps/corvane-console/programmer_wiring.h"
#include "apps/corvane-console/setup_wiring.h"
#include "console/patch/palette_window.h"
#include "console/patch/position_window.h"
#include "console/patch/record_options_window.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/setup/setup_system_steps.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_copy_frees.h"
#include "core/engine/engine_drain.h"
#include "core/engine/engine_queues.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/faders.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_state.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/touch_input.h"
#include "core/programmer/active_values.h"
#include "core/programmer/held_key_record.h"
#include "core/programmer/include_cue.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_commands.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/record_key_targets.h"
#include "core/programmer/record_palettes.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Levels = std::vector<std::pair<uint32_t, int>>;

// The engine's queue taken as a running engine would, its blocks handed back; the read requests
// it held, as (first index, count).
std::vector<std::pair<uint32_t, uint32_t>> take_engine_queue() {
    std::vector<std::pair<uint32_t, uint32_t>> input_reads;
    for (engine::EngineCommand c;;) {
        engine::take_engine_command(c);
        if (c.type == 0) break;
        if (c.type == engine::cmd_load_playback || c.type == engine::cmd_stack_update ||
            c.type == engine::cmd_playback_channel_list || c.type == engine::cmd_snapshot ||
            c.type == engine::cmd_curve || c.type == engine::cmd_dimmer_curve)
            std::free(engine::get_pointer<void>(c, c.type == engine::cmd_snapshot ? 2 : 1));
        if (c.type == engine::cmd_cue_copy) {
            Cue* cue = engine::get_pointer<Cue>(c, 2);
            if (cue) engine::free_fx_instance_list(cue->fx_list);
            std::free(cue);
        }
        if (c.type == engine::cmd_read_input || c.type == engine::cmd_read_output) {
            if (c.type == engine::cmd_read_input) input_reads.emplace_back(c.args[0], c.args[1]);
            engine::free_engine_read_block(engine::get_pointer<engine::EngineReadBlock>(c, 2));
        }
    }
    return input_reads;
}

Levels cue_levels(uint16_t n) {
    Levels out;
    if (const Cue* c = cue_table[n])
        for (uint32_t i = 0; i < c->entry_count; ++i) out.emplace_back(c->entries[i].channel, c->entries[i].level);
    return out;
}

void hold(std::initializer_list<uint32_t> keys, uint8_t state) {
    for (uint32_t k : keys) set_key_down(k, state);
}

// A key pressed and released on the front panel, through the dispatcher, with keys held meanwhile.
void press_key(uint32_t code, std::initializer_list<uint32_t> held = {}) {
    hold(held, 1);
    dispatch_key(key_press | key_from_panel | code, 0);
    dispatch_key(key_from_panel | code, 0);
    hold(held, 0);
}

std::string message() { return current_command_line_message().text; }

// The messages posted to the Record Options window, as (window, message, code).
std::vector<std::vector<int>> posted;

// The spot on channel 1: dimmer 1, pan 3, tilt 5, colour wheel 7 and gobo 8 in the programmer.
const Levels spot_programme = {{1, 200}, {3, 100}, {5, 50}, {7, 40}, {8, 70}};

void programme_spot(const Levels& levels = spot_programme) {
    for (const auto& [ch, v] : levels) set_channel_programmer_value(ch, uint8_t(v), nullptr);
}

class RecordKeys : public ::testing::Test {
protected:
    void SetUp() override {
        connect_programmer_to_console();
        connect_input_to_console();
        set_subsystem_hook(SubsystemHook::recording_allowed, [](const HookArgs&) { return 1; });
        set_subsystem_hook(SubsystemHook::post_window_message, [](const HookArgs& a) {
            if (a.a == 22) posted.push_back({a.a, a.b, a.c});
            return 1;
        });
        posted.clear();
        ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
        ASSERT_EQ(patch_personality_at(1, 1, generic_spot_16ch(), "Spot"), 1);
        rebuild_patch_indexes();
        select_head(1);
        programme_spot();
        for (auto& page : current_pages) page = 1;
        take_engine_queue();
    }
    void TearDown() override {
        // The playbacks let go of the stacks freed below, so no later test reads them.
        reset_playback_state();
        for (auto& page : page_table)
            for (auto& s : page.stacks) s = nullptr;
        for (CueStack*& s : cue_stack_table)
            if (s) free_cue_steps(s->steps, s->step_count), free_cue_stack(s), s = nullptr;
        for (Cue*& c : cue_table)
            if (c) free_cue(c), c = nullptr;
        for (auto& table : palette_tables)
            for (Palette*& p : table)
                if (p) free_palette(p), p = nullptr;
        record_multi_step = false;
        forget_record_multiple_target();
        select_held_playback = no_select_held;
        update_pending = UpdatePending{};
        reset_command_state();
        set_command_line_text("");
        clear_message();
        take_engine_queue();
        free_programmer();
        reset_channel_slots();
        clear_personality_list();
        reset_subsystem_hooks();
    }
};

}  // namespace

// CTRL at RECORD or INCLUDE asks the engine for the DMX input of every channel; SHIFT brings up
// the Record Options window, which goes again when the mode is cancelled; recording cues in
// sequence says so in the prompt.
TEST_F(RecordKeys, ModifiersHeldAtRecordAndIncludeChooseTheirPromptAndWhatIsAskedFirst) {
    const uint32_t channels = patch_channel_count();
    const std::vector<std::vector<int>> options_opened = {{22, 273, 302}};
    const struct {
        const char* what;
        uint32_t key;
        std::initializer_list<uint32_t> held;
        bool multi_step;
        const char* prompt;
        bool reads_input;
        std::vector<std::vector<int>> windows;
    } cases[] = {
        {"RECORD", key_record, {}, false, "Record - select playback or window item", false, {}},
        {"CTRL + RECORD", key_record, {key_ctrl}, false, "Record with capture input. Select window item", true, {}},
        {"SHIFT + RECORD", key_record, {key_shift}, false, "Record - select playback or window item", false, options_opened},
        {"RECORD with MULTI STEP on", key_record, {}, true, "Record multiple cues - select playback or window item", false, {}},
        {"CTRL + INCLUDE", key_include, {key_ctrl}, false, "Capturing input. Select Int, Beam, Pos or Col and press ENTER",
         true, {}},
        {"SHIFT + INCLUDE", key_include, {key_shift}, false, "Include - select playback or window item", false,
         options_opened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record_multi_step = c.multi_step;
        posted.clear();
        press_key(c.key, c.held);
        EXPECT_NE(command_mode & (mode_record | mode_include), 0);
        EXPECT_EQ(message(), c.prompt);
        using Reads = std::vector<std::pair<uint32_t, uint32_t>>;
        const Reads asked = c.reads_input ? Reads{{0, channels}} : Reads{};
        EXPECT_EQ(take_engine_queue(), asked);
        EXPECT_EQ(posted, c.windows);
        posted.clear();
        record_multi_step = false;
        clear_command_mode(0);
        // Only the window SHIFT opened is closed by the cancel.
        const std::vector<std::vector<int>> closed = {{22, 16, 0}};
        EXPECT_EQ(posted, c.windows.empty() ? std::vector<std::vector<int>>{} : closed);
        EXPECT_EQ(command_mode, 0);
    }
}

// INCLUDE pressed again after CTRL + INCLUDE takes what is live into the programmer and ends the
// mode; a plain INCLUDE pressed again only completes on the current window.
TEST_F(RecordKeys, IncludePressedAgainAfterCaptureTakesTheLiveOutput) {
    remove_attributes_from_programmer(~uint64_t(0));
    press_key(key_include, {key_ctrl});
    EXPECT_FALSE(channel_slot_table[8].selection_flags & prog_in_programmer);
    press_key(key_include);
    EXPECT_EQ(command_mode, 0);
    for (uint32_t ch : {1u, 3u, 5u, 7u, 8u}) EXPECT_TRUE(channel_slot_table[ch].selection_flags & prog_in_programmer) << ch;
}

// FX held at RECORD records the FX only: the cue takes none of the programmer's channels, and the
// next RECORD without FX takes them all again.
TEST_F(RecordKeys, FxHeldAtRecordLeavesTheChannelsOut) {
    press_key(key_record, {key_fx});
    EXPECT_EQ(record_into_cue(1, 0), 1);
    clear_command_mode(1);
    ASSERT_NE(cue_table[1], nullptr);
    EXPECT_EQ(cue_levels(1), Levels{});
    press_key(key_record);
    EXPECT_EQ(record_into_cue(2, 0), 1);
    clear_command_mode(1);
    EXPECT_EQ(cue_levels(2), spot_programme);
}

// An attribute key held at RECORD limits a palette recorded in that mode as it limits a cue; with
// the Record Options mask locked the limit outlasts the mode, so a later RECORD keeps it.
TEST_F(RecordKeys, AttributeKeysHeldAtRecordLimitPalettesAndTheLockKeepsTheLimit) {
    const uint64_t beam = palette_type_attributes(4);
    const uint16_t gobo_palette = palette_id(4, 1), other_palette = palette_id(4, 2);
    press_key(key_record, {key_colour});
    record_palette_entry(palette_reference(gobo_palette), beam, false);
    clear_command_mode(1);
    const Palette* limited = *palette_slot(gobo_palette);
    EXPECT_TRUE(!limited || limited->entry_count == 0) << "COLOUR held: the gobo stays out of a beam palette";
    press_key(key_record);
    ASSERT_EQ(record_palette_entry(palette_reference(other_palette), beam, false), 1);
    clear_command_mode(1);
    ASSERT_NE(*palette_slot(other_palette), nullptr);
    EXPECT_NE(find_palette_entry(*palette_slot(other_palette), 8), nullptr) << "without it the gobo goes in";

    record_options_button(record_options_window_id, 402);   // the Record Options' mask: Locked
    ASSERT_EQ(command_state.keep_attribute_restriction, 1);
    press_key(key_record, {key_position});
    clear_command_mode(1);
    press_key(key_record);
    EXPECT_EQ(record_into_cue(1, 0), 1);
    clear_command_mode(1);
    EXPECT_EQ(cue_levels(1), (Levels{{3, 100}, {5, 50}}));
    record_options_button(record_options_window_id, 402);   // Unlocked
    clear_command_mode(1);
    press_key(key_record);
    EXPECT_EQ(record_into_cue(2, 0), 1);
    EXPECT_EQ(cue_levels(2), spot_programme);
}

// Recording cues in sequence: the first cue goes where the operator chose (a playback's select),
// every further RECORD stores the next cue there at once; a cancel keeps the sequence.
TEST_F(RecordKeys, RecordInASequenceStoresEachNextCueOnTheFirstPlayback) {
    record_multi_step = true;
    press_key(key_record);
    ASSERT_EQ(playback_select_command(2), 1);
    const CueStack* s = page_table[1].stacks[2];
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->step_count, 1);
    clear_command_mode(0);
    for (int level : {11, 22}) {
        SCOPED_TRACE(level);
        set_channel_programmer_value(1, uint8_t(level), nullptr);
        press_key(key_record);
        EXPECT_EQ(command_mode & mode_active_mask, 0) << "no target is asked for";
    }
    ASSERT_EQ(s->step_count, 3);
    EXPECT_EQ(cue_levels(s->steps[2].cue_number).front(), (std::pair<uint32_t, int>{1, 22}));
    EXPECT_EQ(page_table[1].stacks[3], nullptr);
    EXPECT_EQ(message(), "Recorded Cue id 3.00 on Playback 3 : Press REC for next, <-- to exit");
}

// RECORD with a playback's SELECT held merges into that playback's current step: its step id is
// typed for the record and the step's cue takes the programmer's changes over its own.
TEST_F(RecordKeys, RecordWithAPlaybacksSelectHeldMergesIntoItsCurrentStep) {
    remove_attributes_from_programmer(~uint64_t(0));
    programme_spot({{1, 90}});
    press_key(key_record);
    ASSERT_EQ(playback_select_command(4), 1);
    const CueStack* s = page_table[1].stacks[4];
    ASSERT_NE(s, nullptr);
    const uint16_t cue = s->steps[0].cue_number;
    ASSERT_EQ(cue_levels(cue), (Levels{{1, 90}}));
    programme_spot({{8, 33}});
    select_held_playback = 4;
    press_key(key_record);
    EXPECT_STREQ(command_line_text, "1.00");
    EXPECT_EQ(playback_select_command(4), 1);
    EXPECT_EQ(s->step_count, 1) << "merged, not added";
    EXPECT_EQ(cue_levels(s->steps[0].cue_number), (Levels{{1, 90}, {8, 33}}));
}

// With "Selected heads" a merge takes out of the cue's FX only the heads it records: a second
// head the programmer also sets, but that is not selected, keeps its FX in the cue.
TEST_F(RecordKeys, MergingSelectedHeadsKeepsTheCueFxOfTheHeadsNotRecorded) {
    ASSERT_EQ(patch_personality_at(17, 2, generic_spot_16ch(), "Spot"), 1);
    rebuild_patch_indexes();
    remove_attributes_from_programmer(~uint64_t(0));
    programme_spot({{1, 90}});
    press_key(key_record);
    ASSERT_EQ(playback_select_command(4), 1);
    const CueStack* s = page_table[1].stacks[4];
    ASSERT_NE(s, nullptr);
    Cue* cue = cue_table[s->steps[0].cue_number];
    ASSERT_NE(cue, nullptr);
    FxInstance* fx = new_fx_instance(2, 0, 0, 0);
    fx->channels[0].channel = 3;    // head 1's pan
    fx->channels[1].channel = 19;   // head 2's pan
    fx->channel_count = 2;
    cue->fx_list = fx;
    cue->fx_count = 1;
    programmer_options.programmer_overrides_fx = 1;
    programme_spot({{3, 10}, {19, 20}});
    deselect_all_heads();
    select_head(1);
    record_channel_option = 3;   // Record Options: "Selected heads"
    select_held_playback = 4;
    press_key(key_record);
    EXPECT_EQ(playback_select_command(4), 1);
    const Cue* merged = cue_table[s->steps[0].cue_number];
    ASSERT_NE(merged, nullptr);
    ASSERT_NE(merged->fx_list, nullptr) << "head 2 was not recorded: its FX stays";
    std::vector<uint32_t> kept;
    for (uint32_t k = 0; k < merged->fx_list->channel_count; ++k) kept.push_back(merged->fx_list->channels[k].channel);
    EXPECT_EQ(kept, (std::vector<uint32_t>{19}));
    programmer_options.programmer_overrides_fx = 0;
    record_channel_option = 0;
}

// UPDATE after a cue was included stores the programmer into that cue, saying which it was, and
// forgets it; with nothing included it updates the running cues instead (the choice dialog).
TEST_F(RecordKeys, UpdateStoresTheProgrammerIntoTheCueLastIncluded) {
    struct Included {
        const char* what;
        uint16_t stack;   // 0: a cue by itself
        const char* said;
    };
    for (const Included& c : {Included{"a cue", 0, "Updated Cue Q5"}, Included{"a stack step", 7, "Updated CS7 step id 1.00"}}) {
        SCOPED_TRACE(c.what);
        remove_attributes_from_programmer(~uint64_t(0));
        Cue* old = new_cue(5, 1, 0);
        ASSERT_NE(old, nullptr);
        old->entries[0] = CueEntry{1, 10, 0, 0};
        cue_table[5] = old;
        if (c.stack) {
            CueStack* s = new_cue_stack(c.stack);
            s->steps = new_cue_steps(1);
            s->step_count = 1;
            s->steps[0].cue_number = 5;
            s->steps[0].cue_id = 1;
            cue_stack_table[c.stack] = s;
            update_pending.cue_stack = c.stack;
            update_pending.step = 0;
        }
        ASSERT_EQ(include_cue_in_programmer(nullptr, 0, 5), 1);
        set_channel_programmer_value(1, 99, nullptr);
        set_channel_programmer_value(7, 44, nullptr);
        press_key(key_update);
        EXPECT_EQ(message(), c.said);
        EXPECT_EQ(cue_levels(5), (Levels{{1, 99}, {7, 44}}));
        EXPECT_EQ(update_pending.cue, 0);
        EXPECT_EQ(update_pending.cue_stack, 0);
        free_cue(cue_table[5]);
        cue_table[5] = nullptr;
    }
    static int running_cue_updates;
    running_cue_updates = 0;
    set_subsystem_hook(SubsystemHook::update_programmer_into_cues, [](const HookArgs&) { return ++running_cue_updates; });
    press_key(key_update);
    EXPECT_EQ(running_cue_updates, 1);
}

// With LEFT and RIGHT held on a Slave Control console, a digit chooses what its master lets it
// control, as SETUP's list does; a console that follows no master takes the digit as typing.
TEST_F(RecordKeys, DigitsWithLeftAndRightHeldChooseTheChannelsASlaveControls) {
    connect_setup_window();
    set_setup_value(opt_show_data_sync_ip, 127u | 1u << 24);
    set_setup_value(opt_show_data_sync_type, 5);
    press_key('3', {key_left, key_right});
    EXPECT_EQ(message(), "Multi console control programmer channels");
    EXPECT_STREQ(command_line_text, "");
    press_key('0', {key_left, key_right});
    EXPECT_EQ(message(), "Multi console control cleared");
    set_setup_value(opt_show_data_sync_type, 0);
    set_setup_value(opt_show_data_sync_ip, 0);
    clear_message();
    press_key('3', {key_left, key_right});
    EXPECT_STREQ(command_line_text, "3");
}

// REMOVE with a soft key held beside the encoders, the POSITION window in front, takes out the
// attribute that soft key's encoder drives there, and nothing else.
TEST_F(RecordKeys, RemoveWithASoftKeyHeldTakesOutTheAttributeOfItsEncoder) {
    connect_patch_window();
    init_window_records();
    console_window(position_window_id)->id = position_window_id;   // as its box does when it opens
    position_window_init(position_window_id);
    window_list_push_front(position_window_id);
    ASSERT_EQ(current_window_id(), position_window_id);
    // Pan (channel 3) and tilt (channel 5), each on the soft key whose encoder the window gives it.
    for (const uint32_t channel : {3u, 5u}) {
        SCOPED_TRACE(channel);
        const uint32_t attribute = channel_slot_table[channel].attribute;
        int soft_key = -1;
        for (int i = 0; i < 8 && soft_key < 0; ++i)
            if (position_encoder_attribute(position_window_id, 400 + i) == attribute) soft_key = int(key_soft_l1) + i;
        ASSERT_GE(soft_key, 0) << "no encoder of the window drives attribute " << attribute;
        programme_spot();
        press_key(uint32_t(key_remove), {uint32_t(soft_key)});
        EXPECT_EQ(command_mode, 0);
        for (uint32_t ch : {1u, 3u, 5u, 7u, 8u})
            EXPECT_EQ((channel_slot_table[ch].selection_flags & prog_in_programmer) != 0, ch != channel) << ch;
    }
    reset_window_manager();
}

// The command key lamps say what waits: SELECT lit, flashing for a transfer; RECORD flashing after
// a cancel while cues are recorded in sequence, off after a plain one.
TEST_F(RecordKeys, CommandLampsShowTheModeAndASequenceThatOutlastsACancel) {
    constexpr int select_lamp = 51, record_lamp = 62;
    const struct {
        const char* what;
        uint32_t key;
        std::initializer_list<uint32_t> held;
        bool multi_step;
        int lamp;
        int lit, after_cancel;
    } cases[] = {
        {"SELECT", key_select, {}, false, select_lamp, 1, 0},
        {"SHIFT + SELECT", key_select, {key_shift}, false, select_lamp, 4, 0},
        {"RECORD", key_record, {}, false, record_lamp, 1, 0},
        {"RECORD in a sequence", key_record, {}, true, record_lamp, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record_multi_step = c.multi_step;
        press_key(c.key, c.held);
        EXPECT_EQ(panel_hardware.front.key_lamp[c.lamp], c.lit);
        clear_command_mode(0);
        EXPECT_EQ(panel_hardware.front.key_lamp[c.lamp], c.after_cancel);
        record_multi_step = false;
        clear_command_mode(0);
    }
}

// CTRL + SET asks to calibrate the touch screen, a second CTRL + SET confirms and starts it, and
// a third ends it.
TEST_F(RecordKeys, CtrlSetStartsAndEndsTouchCalibration) {
    connect_setup_window();
    touch_state = TouchState{};
    press_key(key_set, {key_ctrl});
    EXPECT_FALSE(touch_state.calibration_on) << "only asked";
    EXPECT_EQ(command_mode, 0);
    press_key(key_set, {key_ctrl});
    EXPECT_TRUE(touch_state.calibration_on);
    press_key(key_set, {key_ctrl});
    EXPECT_FALSE(touch_state.calibration_on);
    EXPECT_EQ(message(), "Exited calibrate mode");
    touch_state = TouchState{};
}

// The Halvard intensity wheel set to "Rate" turns the current playback's chase: down lengthens
// its step time by the turn, up shortens it.
TEST_F(RecordKeys, TheIntensityWheelAsRateTurnsTheCurrentPlaybacksChase) {
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return 16; });
    set_setup_value(opt_intensity_wheel, 4);
    CueStack* s = new_cue_stack(9);
    s->steps = new_cue_steps(1);
    s->step_count = 1;
    s->steps[0].step_flags |= 0x100;   // a chase
    s->chase_step_ms = 500;
    cue_stack_table[9] = s;
    playback_state.stack[6] = s;
    playback_state.current_step[6] = 0;
    select_held_playback = 6;
    handle_encoder(12, -3);
    EXPECT_EQ(s->chase_step_ms, 503u);
    handle_encoder(12, 5);
    EXPECT_EQ(s->chase_step_ms, 498u);
    playback_state.stack[6] = nullptr;
    set_setup_value(opt_intensity_wheel, 0);
    drain_engine_queue();   // the engine takes the changed stack and hands its copy back
}
