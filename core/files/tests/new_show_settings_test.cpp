#include "core/files/new_show_settings.h"
#include "core/input/core_startup.h"
#include "core/input/key_sources.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/free_numbers.h"
#include "core/programmer/programmer_services.h"
#include "core/services/data_paths.h"
#include "core/show/cue_table.h"
#include "core/show/programmer_seam.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

uint32_t value(const char* name) { return setup_value(setup_option_id(name)); }
void set(const char* name, uint32_t v) { set_setup_value(setup_option_id(name), v); }

class NewShowSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("show");
        set_data_folder(dir.path());
        reset_setup_values();
    }
    void TearDown() override {
        reset_setup_values();
        show_settings = {};
        stack_defaults = {};
        global_stack_defaults = {};
        programmer_options = {};
        current_show_name[0] = 0;
        panel_lamps = {};
        console_settings = {};
        desk_locked = false;
        reset_subsystem_hooks();
    }
    QTemporaryDir dir;
};

// What the last show left behind does not reach the new one; the kept special cues and the
// options a new show starts on are the exceptions.
TEST_F(NewShowSettings, AShowStartsFromItsOwnStartValues) {
    struct Case { const char* option; uint32_t before, after; };
    const Case cases[] = {
        {"Big text mode", 2, 0}, {"Fan mode", 1, 0}, {"Programmer overrides FX", 1, 0},
        {"Programmer tracking", 1, 0}, {"Derive settings from previous Cue", 0, 1}, {"Debug mode (Must be 0)", 4, 0},
        {"Auto backup", 0, 1}, {"Keep a backup archive", 0, 1}, {"Programmer overrides HTP", 0, 1},
        {"Use first free Cues, Stacks, Palettes", 0, 1}, {"Current playback follows last touched", 0, 1},
    };
    for (const Case& c : cases) set(c.option, c.before);
    show_settings.highlight_cue = 4, show_settings.lowlight_cue = 5;
    show_settings.locate_cue = 6, show_settings.default_cue = 7;
    global_stack_defaults.chase_step_ms = 500;
    global_stack_defaults.default_words[2] = 0;
    stack_defaults.single.option_a = 0x2000;
    programmer_options.default_times[1] = 99;
    programmer_options.programmer_tracking = 1;
    std::snprintf(current_show_name, sizeof current_show_name, "show/old.shw");
    last_stack_number = 40, last_cue_number = 75;   // the numbers the old show handed out last

    EXPECT_EQ(load_default_settings(), 0);   // no defaults.set in the show folder

    EXPECT_EQ(last_stack_number, 1);
    EXPECT_EQ(last_cue_number, 1);

    for (const Case& c : cases) EXPECT_EQ(value(c.option), c.after) << c.option;
    EXPECT_EQ(show_settings.highlight_cue, 0);
    EXPECT_EQ(show_settings.lowlight_cue, 0);
    EXPECT_EQ(show_settings.locate_cue, 6);
    EXPECT_EQ(show_settings.default_cue, 7);
    EXPECT_EQ(global_stack_defaults.chase_step_ms, 2000u);
    for (uint16_t t : global_stack_defaults.times) EXPECT_EQ(t, 60);
    EXPECT_EQ(global_stack_defaults.default_words[0], 256);
    EXPECT_EQ(global_stack_defaults.default_words[2], 1);   // running
    EXPECT_EQ(global_stack_defaults.default_words[3], 1);   // forward
    // A new stack halts at its one step; once it has several they follow on as a chase.
    EXPECT_EQ(stack_defaults.single.option_a, 0xa01fu);
    EXPECT_EQ(stack_defaults.multi.option_a, 0x801fu);
    EXPECT_EQ(stack_defaults.single.step_flags, 0x6000u);
    EXPECT_EQ(stack_defaults.multi.step_flags, 0x1100u);
    EXPECT_EQ(stack_defaults.single.option_b | stack_defaults.multi.option_b, 0u);
    EXPECT_TRUE(stack_defaults.derive_from_previous);
    EXPECT_EQ(programmer_options.default_times[1], 0);
    EXPECT_EQ(programmer_options.programmer_tracking, 0);
    // The old show's name is gone: the new show has none until it is saved.
    EXPECT_STREQ(current_show_name, "");
}

int new_show_layout_calls = 0;

// A new show unlocks and lights the desk whatever the last show left; the wing contrasts are the
// console's own and stay; the panel is asked for its new-show layouts.
TEST_F(NewShowSettings, TheDeskStartsUnlockedAndLit) {
    desk_locked = true;
    panel_lamps.backlights_off = 1;
    panel_lamps.desk_lamp_mode = 4;
    panel_lamps.led_brightness = 90;
    panel_lamps.display_brightness = panel_lamps.wing_lcd_brightness = panel_lamps.desk_lamp_level = 5;
    panel_lamps.wing_lcd_contrast[3] = 44;
    console_settings.desk_lcd_contrast = 33;
    console_settings.desk_volume = 2;
    console_settings.desk_muted = 1;
    new_show_layout_calls = 0;
    set_subsystem_hook(SubsystemHook::new_show_layouts, [](const HookArgs&) { return ++new_show_layout_calls; });

    load_default_settings();
    const PanelLampSettings& p = panel_lamps;
    EXPECT_FALSE(desk_locked);
    EXPECT_EQ(p.backlights_off, 0);
    EXPECT_EQ(p.desk_lamp_mode, 0);
    EXPECT_EQ(p.led_brightness, 0);
    EXPECT_EQ(p.display_brightness, 127);
    EXPECT_EQ(p.wing_lcd_brightness, 127);
    EXPECT_EQ(p.desk_lamp_level, 127);
    EXPECT_EQ(console_settings.desk_volume, 63);
    EXPECT_EQ(console_settings.desk_muted, 0);
    EXPECT_EQ(p.wing_lcd_contrast[3], 44);
    EXPECT_EQ(console_settings.desk_lcd_contrast, 33);
    EXPECT_EQ(new_show_layout_calls, 1);
}

}  // namespace
