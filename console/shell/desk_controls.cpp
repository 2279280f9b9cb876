/*
 * Shows and changes the desk's lamp, brightness, contrast, volume and lock settings through eight
 * encoders. The values live in panel_lamps, console_settings and desk_locked; a press or a turn
 * changes them and calls update_panel_lamps, and the legends are drawn from the new values. A
 * press refreshes the layout buttons as a whole, while a turn redraws just the legends it affects.
 */
#include "console/shell/desk_controls.h"

#include <algorithm>
#include <cstdio>

#include "console/shell/layout_buttons.h"
#include "console/windows/soft_button_faces.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_sources.h"
#include "core/input/shell_state.h"
#include "core/input/status_line.h"

namespace {

constexpr int global_window = 109;
constexpr int style_desk = 2;
constexpr int top_level = 127;
constexpr uint16_t lamp_white = 0, lamp_off = 1, lamp_blue = 2, lamp_both = 3, lamp_always = 4;

// Whole-number division rounds down: 127 gives 100, 64 gives 50 and 1 gives 0.
int percent(int level) { return level * 100 / top_level; }

// The sum is made as int and clamped before it is stored, so turning down cannot wrap the unsigned
// level: 5 with -10 steps and lowest 0 gives 0, and 120 with 10 steps gives 127.
void adjust(uint16_t& level, int steps, int lowest) { level = uint16_t(std::clamp(int(level) + steps, lowest, top_level)); }

// Sets white lamp mode and full LEDs, not the values from before darkening; the screen brightness
// levels are left as they are.
void displays_on() {
    panel_lamps.backlights_off = 0;
    panel_lamps.desk_lamp_mode = lamp_white;
    panel_lamps.led_brightness = top_level;
}

}  // namespace

void update_desk_control_legend(int p) {
    const PanelLampSettings& s = panel_lamps;
    char third[24] = "";
    auto level = [&](int value) { std::snprintf(third, sizeof third, "%i%%", percent(value)); };
    // "Off", or the level as a percentage.
    auto off_or_level = [&](bool off, int value) {
        if (off) std::snprintf(third, sizeof third, "Off");
        else level(value);
    };
    const char* first = "";
    const char* second = "Brightness";
    char wing_name[16];
    switch (p) {
        case 400:
            first = "Desk";
            second = desk_locked ? "Locked" : "Un-locked";
            break;
        case 401:
            first = "All Desk";
            // Off needs all three parts dark; otherwise the display brightness stands for the
            // whole desk.
            off_or_level(s.backlights_off && s.desk_lamp_mode == lamp_off && s.led_brightness == 0, s.display_brightness);
            break;
        case 402:
            first = "Sound";
            second = "Volume";
            if (console_settings.desk_muted) std::snprintf(third, sizeof third, "Muted");
            else level(console_settings.desk_volume);
            break;
        case 403:
            first = "LEDs";
            off_or_level(s.led_brightness == 0, s.led_brightness);
            break;
        case 404: {
            first = "Desklamp";
            // Off mode also falls through to the White format here, but the test below keeps it
            // from being used.
            const char* form = s.desk_lamp_mode == lamp_blue     ? "Blue %i%%"
                               : s.desk_lamp_mode == lamp_both   ? "Both %i%%"
                               : s.desk_lamp_mode == lamp_always ? "Always %i%%"
                                                                 : "White %i%%";
            if (s.desk_lamp_mode == lamp_off) off_or_level(true, 0);
            else std::snprintf(third, sizeof third, form, percent(s.desk_lamp_level));
            break;
        }
        case 405:
            second = "Contrast";
            // Only wings 0 to 7 have their own entry here; anything else shows the desk's
            // contrast. Wing 2 reads "Wing 3 LCD".
            if (contrast_wing == all_contrast_wings || contrast_wing >= 8) {
                first = "Wing LCD";
                level(console_settings.desk_lcd_contrast);
            } else {
                std::snprintf(wing_name, sizeof wing_name, "Wing %i LCD", contrast_wing + 1);
                first = wing_name;
                level(s.wing_lcd_contrast[contrast_wing]);
            }
            break;
        case 406:
            first = "Wing LCD";
            off_or_level(s.backlights_off, s.wing_lcd_brightness);
            break;
        case 407:
            first = "Display";
            off_or_level(s.backlights_off, s.display_brightness);
            break;
        // Leaves without touching a legend; desk_encoder_turned relies on this for its empty
        // refresh slots.
        default: return;
    }
    set_encoder_ctrl_legend(p, first, second, third, global_window, p, style_desk);
}

void update_desk_controls() {
    for (int id = first_desk_control; id <= last_desk_control; ++id) {
        // 405 gets no caption because a press of it changes no setting.
        const char* text = id == 400 ? "lock/unlck" : id == 405 ? "" : "on/off";
        set_soft_button_ctrl(id, text, "", "", global_window, id, style_desk);
        update_desk_control_legend(id);
    }
}

void desk_control_pressed(int control) {
    PanelLampSettings& s = panel_lamps;
    switch (control) {
        case 400:
            desk_locked = !desk_locked;
            if (desk_locked) {
                post_command_line_message("Desk is locked", false);
            } else {
                post_command_line_message("Unlocked", false);
                // Unlocking wakes a darkened desk, while locking leaves the lights as they are.
                if (s.backlights_off) displays_on();
            }
            break;
        case 401:
            // The backlight flag alone decides: if 407 has already switched the screens off, this
            // press turns everything on instead of darkening the LEDs and lamp.
            if (s.backlights_off) {
                displays_on();
            } else {
                s.backlights_off = 1;
                s.desk_lamp_mode = lamp_off;
                s.led_brightness = 0;
            }
            break;
        case 402: console_settings.desk_muted = !console_settings.desk_muted; break;
        // Any level short of full goes to full first: 60 becomes 127, then 0, then 127.
        case 403: s.led_brightness = s.led_brightness == top_level ? 0 : top_level; break;
        case 404:
            // The button steps White, Off, Blue, Always; Both is set elsewhere and goes on to Always.
            s.desk_lamp_mode = s.desk_lamp_mode == lamp_white  ? lamp_off
                               : s.desk_lamp_mode == lamp_off  ? lamp_blue
                               : s.desk_lamp_mode == lamp_blue || s.desk_lamp_mode == lamp_both ? lamp_always
                                                                                                : lamp_white;
            break;
        case 406:
        // Both buttons flip the one shared flag, so the legends of 406 and 407 read Off together.
        case 407: s.backlights_off = !s.backlights_off; break;
        default: break;
    }
    update_panel_lamps();
    update_layout_buttons();
}

int desk_encoder_turned(int window, int encoder) {
    uint32_t p = 0;
    const int steps = take_encoder_steps(encoder, p, window);
    PanelLampSettings& s = panel_lamps;
    int refresh[4] = {int(p), 0, 0, 0};
    switch (p) {
        case 401:
            adjust(s.led_brightness, steps, 0);
            // The two screen levels stop at 1, so a turn cannot bring them to 0 as it can the
            // LEDs.
            adjust(s.display_brightness, steps, 1);
            adjust(s.wing_lcd_brightness, steps, 1);
            refresh[0] = 403;
            refresh[1] = 406;
            refresh[2] = 407;
            refresh[3] = 401;
            break;
        case 402: adjust(console_settings.desk_volume, steps, 0); break;
        case 403: adjust(s.led_brightness, steps, 0); break;
        case 404: adjust(s.desk_lamp_level, steps, 0); break;
        case 405:
            if (contrast_wing == all_contrast_wings || contrast_wing >= 8) {
                // Each wing is stepped on its own, so differences between them last until one
                // reaches a limit: 120 and 100 turned up by 10 become 127 and 110.
                for (uint16_t& c : s.wing_lcd_contrast) adjust(c, steps, 0);
                adjust(console_settings.desk_lcd_contrast, steps, 0);
            } else {
                adjust(s.wing_lcd_contrast[contrast_wing], steps, 0);
            }
            break;
        case 406: adjust(s.wing_lcd_brightness, steps, 1); break;
        case 407: adjust(s.display_brightness, steps, 1); break;
        default: break;
    }
    for (int control : refresh) update_desk_control_legend(control);   // 0 does nothing
    update_panel_lamps();
    return 1;
}
