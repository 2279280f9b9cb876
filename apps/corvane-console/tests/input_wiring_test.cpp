// The connected console's key handling, driven the way an operator drives it: PC keys through a
// console widget offscreen with QTest, and front-panel keys through the input ring drained by the
// base task's board check.
#include "core/show/page_table.h"
#include "core/files/tests/engine_queue_drain.h"
#include "apps/corvane-console/console_wiring.h"
#include "core/engine/control_surface.h"
#include "core/engine/engine_hooks.h"
#include "core/input/base_task.h"
#include "core/input/input_events.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_layouts.h"
#include "core/input/key_state.h"
#include "core/input/console_services.h"
#include "core/input/panel_devices.h"
#include "core/input/shell_state.h"
#include "core/show/display_times.h"
#include "core/heads/builtin_heads.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
#include "core/show/subselection.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/wing_sections.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_tables.h"
#include "core/show/cue_table.h"
// After the core headers: the widget headers bring Qt's keywords.
#include "console/windows/command_button.h"
#include "console/windows/keyboard_dialog.h"
#include "apps/corvane-console/tests/connected_console.h"
#include "console/windows/tests/widget_test_application.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The wing section modes and pages back to their start.
void clear_wing_sections() {
    wing_section_mode = previous_wing_section_mode = saved_wing_section_mode = 0;
    mode_button_tick = mode_chosen = 0;
    for (uint16_t& offset : wing_section_page_offsets) offset = 0;
}
}  // namespace

namespace {


std::vector<std::string> playback_buttons;

int record_playback_button(const HookArgs& a) {
    playback_buttons.push_back(std::to_string(a.a) + "," + std::to_string(a.b) + "," + std::to_string(a.c));
    return 1;
}

class InputWiring : public ::testing::Test {
protected:
    void SetUp() override {
        start_connected_console();
        engine::reset_all_faders();
        // The playback's own GO is the programmer's; here the call itself is the result.
        set_subsystem_hook(SubsystemHook::handle_playback_button, &record_playback_button);
        playback_buttons.clear();
        command_line_text[0] = 0;
    }
    void TearDown() override {
        reset_input_events();
        reset_subsystem_hooks();
        engine::reset_engine_hooks();
        reset_setup_values();
        command_line_text[0] = 0;
    }
    static void type_on(QWidget* widget, char key) { QTest::keyClick(widget, key); }
};

TEST_F(InputWiring, PcKeyQPlaysGoOneInPlaybackModeAndIsTypedOtherwise) {
    CommandButton button(nullptr);
    set_setup_value(opt_keyboard_mode, 1);
    type_on(&button, 'q');
    EXPECT_EQ(playback_buttons, (std::vector<std::string>{"0,8,1", "0,8,0"}));
    EXPECT_STREQ(command_line_text, "");

    playback_buttons.clear();
    set_setup_value(opt_keyboard_mode, 0);
    type_on(&button, 'q');
    EXPECT_TRUE(playback_buttons.empty());
    EXPECT_STREQ(command_line_text, "q");

    command_line_text[0] = 0;
    type_on(&button, '1');
    QTest::keyClick(&button, '#');
    EXPECT_STREQ(command_line_display(), "> 1@FULL");
}

TEST_F(InputWiring, AFrontPanelGoInTheRingReachesItsPlaybackInTheBoardCheck) {
    const uint32_t go_1 = board_key_for_code(key_go_1);
    for (uint16_t state : {uint16_t(1), uint16_t(0)}) {
        InputEvent e{};
        e.type = input_board_key;
        e.w[0] = uint16_t(go_1);
        e.w[1] = state;
        ASSERT_EQ(post_input_event(e), 1);
    }
    EXPECT_TRUE(playback_buttons.empty());
    run_base_task();
    EXPECT_EQ(playback_buttons, (std::vector<std::string>{"0,8,1", "0,8,0"}));
    EXPECT_EQ(input_events_waiting(), 0u);
}

TEST_F(InputWiring, NextPageOnTheFrontPanelTurnsTheMainPlaybacksPage) {
    current_pages[0] = 1;
    const uint32_t next_page = board_key_for_code(293);
    for (uint16_t state : {uint16_t(1), uint16_t(0)}) {
        InputEvent e{};
        e.type = input_board_key;
        e.w[0] = uint16_t(next_page);
        e.w[1] = state;
        ASSERT_EQ(post_input_event(e), 1);
    }
    run_base_task();
    EXPECT_EQ(current_pages[0], 2);
    current_pages[0] = 1;
}

TEST_F(InputWiring, APickUpFaderIgnoresMovesUntilItComesWithinThreeOfItsLevel) {
    static std::vector<uint32_t> levels;
    levels.clear();
    engine::engine_hooks().set_playback_fader_level = [](uint32_t playback, uint32_t level) {
        if (playback == 0) levels.push_back(level);
    };
    // PB1 asks for 100 while its fader stands at 50.
    engine::FaderSlot& f = engine::control_surface().fader_table[0];
    f.requested = 100;
    f.current = 50;
    f.pickup = engine::pickup_below;
    post_main_fader(0, 96);
    EXPECT_TRUE(levels.empty());
    post_main_fader(0, 97);
    EXPECT_EQ(levels, (std::vector<uint32_t>{97}));
    post_main_fader(0, 60);
    EXPECT_EQ(levels, (std::vector<uint32_t>{97, 60}));
}

// The front panel's grand master at 0 blacks out the programmer and says "Master=0"; back at
// full, the programmer's level is full again.
TEST_F(InputWiring, TheGrandMasterFaderSetsTheOneGrandMasterLevelAndTheStatusFlag) {
    char flags[256];
    format_status_flags(flags);
    EXPECT_EQ(std::string(flags).find("Master=0"), std::string::npos);
    post_main_fader(10, 0);
    EXPECT_EQ(engine::control_surface().grand_master_level, 0);
    EXPECT_EQ(engine::programmer_level(), 0u);
    format_status_flags(flags);
    EXPECT_NE(std::string(flags).find("Master=0 "), std::string::npos) << flags;
    post_main_fader(10, 255);
    EXPECT_EQ(engine::control_surface().grand_master_level, 256);
    EXPECT_EQ(engine::programmer_level(), 256u);
    format_status_flags(flags);
    EXPECT_EQ(std::string(flags).find("Master=0"), std::string::npos);
    reset_input_events();
    drain_engine_queue();
}

// The selection's lamps light the SINGLE and HIGHLIGHT keys of the front panel: each lamp is the
// key's panel position, which the panel accepts, never its key code, which it refuses.
TEST_F(InputWiring, HighlightLightsTheHighlightAndSingleKeysOfTheFrontPanel) {
    ASSERT_EQ(board_key_for_code(215), uint32_t(lamp_highlight));
    ASSERT_EQ(board_key_for_code(179), uint32_t(lamp_single));
    ASSERT_EQ(board_key_for_code(178), uint32_t(lamp_odd_even));
    set_highlight(1);
    EXPECT_EQ(panel_hardware.front.key_lamp[lamp_highlight], 1);
    EXPECT_EQ(panel_hardware.front.key_lamp[lamp_single], 1);
    set_highlight(0);
    EXPECT_EQ(panel_hardware.front.key_lamp[lamp_highlight], 0);
    set_head_stepping(0);
    EXPECT_EQ(panel_hardware.front.key_lamp[lamp_single], 0);
    drain_engine_queue();
}

// The status texts' reset at start-up and show load rebuilds the level-to-percent table.
TEST_F(InputWiring, TheStatusTextResetRebuildsTheLevelToPercentTable) {
    dmx_percent_table[128] = 0;
    dmx_percent_table[255] = 7;
    reset_status_texts();
    EXPECT_EQ(dmx_percent_table[128], 50);
    EXPECT_EQ(dmx_percent_table[255], 100);
    EXPECT_EQ(dmx_percent_table[1], 1);
}

// SHIFT + SINGLE on the front panel deals the selection into pairs from both ends, and they stay:
// five heads give heads 1 and 5 active.
TEST_F(InputWiring, ShiftSingleOnTheFrontPanelLeavesThePairActive) {
    ASSERT_TRUE(allocate_channel_slots());
    for (uint32_t h = 1; h <= 5; ++h) ASSERT_EQ(patch_personality_at(h, h, generic_dimmer(), "Dim"), 1);
    rebuild_patch_indexes();
    for (uint32_t h = 1; h <= 5; ++h) select_head(h);
    for (auto [code, state] : {std::pair<uint32_t, int>{key_shift, 1}, {179, 1}, {179, 0}, {key_shift, 0}}) {
        InputEvent e{};
        e.type = input_board_key;
        e.w[0] = uint16_t(board_key_for_code(uint32_t(code)));
        e.w[1] = uint16_t(state);
        ASSERT_EQ(post_input_event(e), 1);
    }
    run_base_task();
    EXPECT_EQ(selection_state.pair_index, 1);
    std::string active;
    for (uint32_t h = 1; h <= 5; ++h) active += (channel_slot_table[h].selection_flags & SEL_EXCLUDED) ? '-' : 'x';
    EXPECT_EQ(active, "x---x");
    deselect_all_heads();
    drain_engine_queue();
}

TEST_F(InputWiring, OpeningTheKeyboardDialogDropsThePendingKeyWord) {
    dispatch_key(key_press | key_head, 0);
    ASSERT_TRUE(is_key_pending(key_head));
    open_keyboard_dialog(7, "Name", "");
    EXPECT_FALSE(any_key_pending());
    close_keyboard_dialog();
}

}  // namespace

TEST_F(InputWiring, TheControlSurfaceResetClearsTheWingSectionPages) {
    wing_section_mode = 17;
    wing_section_page_offsets[17] = 144;
    engine::reset_control_surface();
    EXPECT_EQ(wing_section_page_offsets[17], 0);
    EXPECT_EQ(wing_section_mode, 17);
    clear_wing_sections();
}

namespace {
int usb_writes = 0;
int count_usb_write(const HookArgs&) { return ++usb_writes, 1; }
}  // namespace

// A Wexley Wing in slot 0 (on row 4) and its Top in slot 1: while a section mode is on, a Top
// position shows its page only, not its playback's legend as well; the selection row's page
// buttons still rebuild every legend.
TEST_F(InputWiring, AWexleySectionPositionShowsOnlyItsPageWhileASectionModeIsOn) {
    uint32_t setup_before[8];
    std::memcpy(setup_before, wing_setup_word, sizeof setup_before);
    for (uint32_t& w : wing_setup_word) w = 0;
    wing_setup_word[0] = 0x40;
    wing_setup_word[1] = 0x80;
    wing_detected_state[0] = 1;
    panel_hardware.rows[4].present = true;
    panel_hardware.wings[0].row = 4;
    set_subsystem_hook(SubsystemHook::write_usb_device, &count_usb_write);
    CueStack* s = new_cue_stack(7);
    std::snprintf(s->name, sizeof s->name, "Verse");
    const uint16_t p = 10 + 24 + 12;   // the Top's position 12
    playback_state.stack[p] = s;

    wing_section_mode = 6;   // "Cue Stack": no page, an empty legend
    update_playback_legend(p);
    EXPECT_STREQ(panel_hardware.wings[1].legend_text[12], "");
    usb_writes = 0;
    update_playback_legend(p);
    EXPECT_EQ(usb_writes, 0) << "the position's legend changed back and forth";

    wing_section_mode = wing_section_choosing;
    saved_wing_section_mode = 3;
    std::snprintf(panel_hardware.wings[1].legend_text[0], 13, "old");
    wing_section_button(0, wing_section_previous_page, true);
    EXPECT_STREQ(panel_hardware.wings[1].legend_text[0], "Play Back");

    playback_state.stack[p] = nullptr;
    free_cue_stack(s);
    clear_wing_sections();
    std::memcpy(wing_setup_word, setup_before, sizeof setup_before);
    wing_detected_state[0] = 0;
    clear_panel_hardware();
}
