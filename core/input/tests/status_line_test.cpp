/*
 * Feeds keys, ticks and hook answers into the shell's command line, status texts, panel lamps and
 * lights alarm, then checks the outcome in shared globals and in the record of hook calls. Keys
 * enter one by one and change command_line_text, from which command_line_display() gives the form
 * on screen. The call record builds up as a test goes on, so it has to be emptied before a call is
 * counted or shown to be absent. Time moves by advance_ticks, at 30 ms a tick.
 */
#include "shell_fixture.h"
#include "core/input/console_services.h"
#include "core/input/panel_devices.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/input/mouse_pan_tilt.h"

namespace {

void type(const char* keys) {
    // Bit 0x800000 marks a press; a code without it is a release, which the command line ignores.
    // The cast keeps a negative char from spreading its sign over the upper bits.
    for (const char* k = keys; *k; ++k) enter_command_line_key(0x800000u | uint8_t(*k));
}

int yes(const HookArgs&) { return 1; }

}  // namespace

using StatusLine = ShellFixture;

TEST_F(StatusLine, ShowMessageEmptiesTheTypedTextAndPosts) {
    type("12");
    EXPECT_STREQ(command_line_text, "12");
    show_message("Saved", false);
    EXPECT_STREQ(command_line_text, "");
    EXPECT_EQ(current_command_line_message().text, "Saved");
    EXPECT_TRUE(called("post_window_message(102,15,0,0)"));
    // A null message is accepted and leaves an empty text rather than the earlier "Saved".
    show_message(nullptr, false);
    EXPECT_EQ(current_command_line_message().text, "");
}

TEST_F(StatusLine, LampMacroShortcuts) {
    type("*++");
    EXPECT_STREQ(command_line_text, "");
    EXPECT_TRUE(called("run_key_macro(Lamp On)"));
    // The first shortcut's call is still in the record and would make the EXPECT_FALSE below fail.
    clear_recent_hook_calls();
    type("*+-");
    EXPECT_STREQ(command_line_text, "*+-");
    EXPECT_FALSE(called("run_key_macro(Lamp On)"));
}

TEST_F(StatusLine, HashBecomesAtFullAndAutoEnters) {
    type("1#");
    EXPECT_STREQ(command_line_text, "1@#");
    EXPECT_STREQ(command_line_display(), "> 1@FULL");
    // 8388621 is 0x80000D, the press bit with Enter's code 13. Without the auto-enter option the
    // "#" only changes the text.
    EXPECT_FALSE(called("level_command_enter(8388621,1,0,0)"));
    // Writing the terminator empties the text directly, so the second "1#" starts afresh instead
    // of adding to "1@#".
    command_line_text[0] = 0;
    set_setup_value(opt_auto_enter_keypad, 1);
    type("1#");
    EXPECT_TRUE(called("level_command_enter(8388621,1,0,0)"));
}

// FULL after "@" is "@ FULL" already, whether typed so or made so by an earlier key; the keys
// typed after it keep the text.
TEST_F(StatusLine, AFullAfterAnAtIsNotReplacedAgain) {
    // In "1#2#" the second "#" follows a 2, not an "@", so it gets an "@" of its own and the text
    // becomes "1@#2@#".
    struct Case {
        const char* keys;
        const char* text;
    } cases[] = {{"1@#", "1@#"}, {"1#5", "1@#5"}, {"1@#5", "1@#5"}, {"1#", "1@#"}, {"1#2#", "1@#2@#"}};
    for (const Case& c : cases) {
        command_line_text[0] = 0;
        clear_recent_hook_calls();
        type(c.keys);
        EXPECT_STREQ(command_line_text, c.text) << c.keys;
        EXPECT_FALSE(called("select_from_command_line")) << c.keys;
    }
}

TEST_F(StatusLine, LeadingDashesZeroIntensities) {
    type("--");
    EXPECT_STREQ(command_line_text, "");
    EXPECT_TRUE(called("zero_programmer_intensities"));
    // After a number the two dashes turn into "@#" and are entered at once, though no test step
    // here sets auto-enter. On the empty line above they zero the intensities instead.
    type("3--");
    EXPECT_STREQ(command_line_text, "3@#");
    EXPECT_TRUE(called("level_command_enter(8388621,0,0,0)"));
}

TEST_F(StatusLine, BackspaceDeletesThenCancelsEverything) {
    type("12");
    command_mode = mode_copy | mode_waiting;
    enter_command_line_key(0x800008);
    EXPECT_STREQ(command_line_text, "1");
    enter_command_line_key(0x800008);
    // The second backspace removes the last character and still leaves the mode alone; cancelling
    // takes one more press on the empty line.
    EXPECT_EQ(command_mode, mode_copy | mode_waiting);
    enter_command_line_key(0x800008);   // empty line: cancel
    EXPECT_EQ(command_mode, 0);
    EXPECT_TRUE(called("post_window_message(42,273,312,0)"));
    EXPECT_TRUE(called("relink_shown_windows"));
    clear_recent_hook_calls();
    type("77");
    command_mode = mode_move | mode_waiting;
    // Shift has to be down while the key is handled, and is let go afterwards so that it does not
    // alter later keys.
    set_key_down(key_shift, 1);
    enter_command_line_key(0x800008);   // with Shift even a full line cancels
    set_key_down(key_shift, 0);
    EXPECT_STREQ(command_line_text, "");
    EXPECT_EQ(command_mode, 0);
}

// Every change of the typed text refreshes the windows (they can show what it selects); a
// redraw of the same text, or a key dropped on a full line, does not.
TEST_F(StatusLine, ChangingTheTypedTextRefreshesTheWindows) {
    draw_command_line();   // the windows have seen the empty line
    clear_recent_hook_calls();
    auto refreshes = [] {
        const auto calls = recent_hook_calls();
        return std::count(calls.begin(), calls.end(), std::string("refresh_windows_after_command_line"));
    };
    struct Step {
        const char* what;
        void (*act)();
        // A running total since the record was cleared, not the step's own count.
        long refreshes;
    };
    // The record is not emptied between steps. Backspace takes the total from 2 to 3, and setting
    // "5@7" over the remaining "1" adds two changes, which makes 5.
    const Step steps[] = {
        {"a digit typed", [] { type("1"); }, 1},
        {"another digit", [] { type("2"); }, 2},
        {"the same text drawn again", [] { draw_command_line(); }, 2},
        {"backspace", [] { enter_command_line_key(0x800008); }, 3},
        {"a text set: emptied, then filled", [] { set_command_line_text("5@7"); }, 5},
        {"the line cleared", [] { clear_command_line(); }, 6},
        {"clearing an empty line", [] { clear_command_line(); }, 6},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(refreshes(), step.refreshes) << step.what;
    }
    for (int i = 0; i < 999; ++i) enter_command_line_key(0x800000u | 'a');
    // Filling the line caused refreshes of its own; they must go before the dropped key can be
    // shown to cause none.
    clear_recent_hook_calls();
    enter_command_line_key(0x800000u | 'a');   // the line is full: nothing changes
    EXPECT_EQ(refreshes(), 0);
}

TEST_F(StatusLine, TypedTextStopsAt999Characters) {
    // The last 6 of the 1005 keys are dropped, so index 998 holds the final character.
    for (int i = 0; i < 1005; ++i) enter_command_line_key(0x800000u | 'a');
    EXPECT_EQ(std::strlen(command_line_text), 999u);
    // The display form is cut short while the typed text keeps its full length.
    EXPECT_EQ(std::strlen(command_line_display()), 50u);
    enter_command_line_key('b');   // a release is ignored
    EXPECT_EQ(command_line_text[998], 'a');
}

TEST_F(StatusLine, PowerFailCountdownAndCancel) {
    delayed_shutdown_tick = 1000;   // 30 seconds after start
    advance_ticks(600);             // 18 seconds later
    char text[256];
    format_programmer_summary(text);
    // 1000 - 600 leaves 400 ticks, and 400 x 30 ms is 12 seconds.
    EXPECT_NE(std::strstr(text, "POWERFAIL - auto shutdown 12s"), nullptr) << text;
    cancel_all();
    // Zero means that no shutdown is pending, so the summary drops the countdown.
    EXPECT_EQ(delayed_shutdown_tick, 0u);
    format_programmer_summary(text);
    EXPECT_EQ(std::strstr(text, "POWERFAIL"), nullptr);
    // rfind with position 0 can match only at the start, so this checks how the text begins and
    // leaves the rest open.
    EXPECT_EQ(std::string(text).rfind("P1  Swap", 0), 0u) << text;
}

TEST_F(StatusLine, DateLineWithShiftAndCtrlShowsTicks) {
    set_key_down(key_shift, 1);
    set_key_down(key_ctrl, 1);
    advance_ticks(100);
    char text[256];
    format_status_datetime(text);
    EXPECT_NE(std::strstr(text, " Tick 100 Av "), nullptr) << text;
    set_key_down(key_shift, 0);
    // The keys are read again on each call: the text changes here though no tick has passed.
    set_key_down(key_ctrl, 0);
    format_status_datetime(text);
    EXPECT_NE(std::strstr(text, " 1.8.0.5"), nullptr) << text;
}

TEST_F(StatusLine, StatusFlags) {
    char text[256];
    format_status_flags(text);
    EXPECT_STREQ(text, "");
    set_setup_value(opt_hot_takeover_mode, 4);
    set_subsystem_hook(SubsystemHook::blind_mode, &yes);
    format_status_flags(text);
    // Both sources add to one text, and the space after the last word stays.
    EXPECT_STREQ(text, "Blind Inhibit ");
}

TEST_F(StatusLine, CrossfadeMasterText) {
    char text[256];
    format_crossfade_master_text(text);
    EXPECT_STREQ(text, "");   // full level
    set_subsystem_hook(SubsystemHook::crossfade_level, [](const HookArgs&) { return 128; });
    format_crossfade_master_text(text);
    // 128 of 255 is 50.2 percent, shown without the fraction.
    EXPECT_STREQ(text, "50%");
    // With function 3 the text is a time, and full level no longer gives an empty text.
    set_setup_value(opt_crossfade_master_function, 3);
    set_subsystem_hook(SubsystemHook::crossfade_level, [](const HookArgs&) { return 255; });
    format_crossfade_master_text(text);
    EXPECT_STREQ(text, "10.00s");
}

TEST_F(StatusLine, PanelLampsByModeSaverAndContrast) {
    panel_lamps = PanelLampSettings{};
    panel_lamps.desk_lamp_mode = 3;
    panel_lamps.desk_lamp_level = 200;
    panel_lamps.led_brightness = 50;
    panel_lamps.display_brightness = 90;
    panel_lamps.wing_lcd_brightness = 60;
    panel_lamps.wing_lcd_contrast[0] = 200;
    for (int w = 0; w < 8; ++w) wing_setup_word[w] = w == 0 ? 0 : 4;   // DMX-input wings have no lamps
    // Starting from cleared levels, the values read below come from update_panel_lamps. The two
    // pointers look into the live state, so they also show the second update.
    clear_panel_hardware();
    const uint8_t* front = panel_hardware.front.display_level;
    const uint8_t* wing0 = panel_hardware.wings[0].display_level;
    update_panel_lamps();
    EXPECT_EQ(front[0], 200);
    EXPECT_EQ(front[1], 200);
    EXPECT_EQ(front[2], 90);
    EXPECT_EQ(wing0[2], 60);
    EXPECT_EQ(wing0[4], 70);
    EXPECT_EQ(panel_hardware.wings[1].display_level[0], 0);   // absent module
    screen_saver_on = true;
    update_panel_lamps();
    screen_saver_on = false;
    EXPECT_EQ(front[0], 0);   // white off
    EXPECT_EQ(front[1], 200);
    EXPECT_EQ(front[2], 0);
    // A failed EXPECT does not end the test, so these shared globals are put back even then.
    clear_panel_hardware();
    for (uint32_t& w : wing_setup_word) w = 0;
}

TEST_F(StatusLine, LightsAlarmFlashesThenStops) {
    lights_alarm_until = 100;
    advance_ticks(10);
    check_lights_alarm();
    EXPECT_TRUE(lights_alarm_phase);
    advance_ticks(5);
    check_lights_alarm();
    EXPECT_TRUE(lights_alarm_phase);   // not yet half a second
    // Tick 35 is 25 ticks, or 0.75 seconds, after the phase came on at tick 10, so it flips. At
    // tick 15 only 0.15 seconds had passed.
    advance_ticks(20);
    check_lights_alarm();
    EXPECT_FALSE(lights_alarm_phase);
    // Tick 135 is past the end at 100. A further flash would turn the phase on here, so the end
    // has to be handled ahead of the flashing.
    advance_ticks(100);
    check_lights_alarm();
    EXPECT_EQ(lights_alarm_until, 0u);
    EXPECT_FALSE(lights_alarm_phase);
}

// The programmer summary names the record restriction, the mouse's pan and tilt and an included
// cue whose step is gone.
TEST_F(StatusLine, TheSummaryNamesTheRestrictionThePanTiltMouseAndTheIncludedCue) {
    // The group bits from the lowest up give the letters I, P, C and B: 0x5 is bits 0 and 2, hence
    // "IC". No bits at all gives "Attr".
    const struct {
        uint16_t restricted, groups;
        bool mouse;
        const char* part;
    } cases[] = {
        {1, 0, false, "Attr mask "}, {1, 0x5, false, "IC mask "}, {1, 0xf, true, "IPCB mask P/T "}, {0, 0xf, true, " P/T "},
    };
    char text[256];
    for (const auto& c : cases) {
        command_state.record_attribute_restricted = c.restricted;
        command_state.record_attribute_groups = c.groups;
        mouse_pan_tilt.owner = c.mouse ? 7 : 0;
        format_programmer_summary(text);
        EXPECT_NE(std::strstr(text, c.part), nullptr) << text;
        // The last row keeps all four group bits set, which shows that they count only while the
        // restriction is on.
        if (!c.restricted) {
            EXPECT_EQ(std::strstr(text, "mask"), nullptr) << text;
        }
    }
    // The rows above leave their restriction and mouse owner behind; both are cleared before the
    // included cue is tried.
    command_state = CommandState{};
    mouse_pan_tilt.owner = 0;
    update_pending.cue = 12;
    update_pending.cue_stack = 3;
    update_pending.step = 4;   // no stack answers for it
    format_programmer_summary(text);
    EXPECT_NE(std::strstr(text, "Inc Q12"), nullptr) << text;
    update_pending = UpdatePending{};
}
