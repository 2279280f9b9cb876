#include "core/input/status_line.h"

#include "core/input/base_task.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/mouse_pan_tilt.h"
#include "core/input/panel_lamps.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/input/key_sources.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/clock.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

using H = SubsystemHook;

char command_line_text[command_line_capacity];
uint16_t typing_flag = 0;
uint16_t remote_keypad_flag = 0;
UpdatePending update_pending;
PanelLampSettings panel_lamps;
uint16_t contrast_wing = all_contrast_wings;
bool screen_saver_on = false;
uint32_t lights_alarm_until = 0;
bool lights_alarm_phase = false;

namespace {

constexpr int window_command_line = 102, window_command_line_2 = 108;

// A text hook writing into dst; dst stays empty when nothing answers.
void call_out(SubsystemHook hook, char* dst, size_t size) {
    dst[0] = 0;
    HookArgs args;
    args.out = dst;
    args.out_size = size;
    call_hook(hook, args);
}
constexpr int message_command = 273, message_update = 15;
constexpr uint32_t enter_press = 0x80000d;

char display_text[64];
// The typed text the windows last saw: what is typed can change what they show.
char text_windows_saw[command_line_capacity];
char host_name[160];
uint32_t next_alarm_toggle = 0;

struct TickAverage {
    uint32_t ticks[10] = {};
    long last_second = -1;
    uint32_t passes_at_second = 0;
    float ticks_per_second = 0;
    float passes_per_second = 0;
} tick_average;

size_t typed_length() { return std::strlen(command_line_text); }

void clear_typed_state() {
    command_line_text[0] = 0;
    input_state.keypad_palette_key_pressed = false;
    remote_keypad_flag = 0;
}


void append(char c) {
    size_t n = typed_length();
    if (n + 1 < command_line_capacity) {   // room for 999 characters and the terminator
        command_line_text[n] = c;
        command_line_text[n + 1] = 0;
    }
}

void queue_enter_for_programmer_window() {
    call_hook(H::level_command_enter, int(enter_press), 1);
}

// Replaces the character at pos by "@#" (room allowing) and cuts the text after it.
void put_at_full(size_t pos) {
    command_line_text[pos] = 0;
    if (pos + 2 < command_line_capacity) std::strcat(command_line_text, "@#");
}

// The keypad shortcuts, tested after each character.
void run_shortcuts() {
    uint32_t mode = uint32_t(command_mode);
    if (mode & (mode_set | mode_include)) return;
    size_t n = typed_length();
    if (n == 3 && command_line_text[0] == '*') {
        const char* macro = nullptr;
        if (std::strcmp(command_line_text, "*++") == 0) macro = "Lamp On";
        if (std::strcmp(command_line_text, "*--") == 0) macro = "Lamp Off";
        if (std::strcmp(command_line_text, "*//") == 0) macro = "Reset";
        if (macro) {
            clear_command_line();
            call_hook_text(H::run_key_macro, macro);
            return;
        }
    }
    if (std::strncmp(command_line_text, "--", 2) == 0) {
        call_hook(H::zero_programmer_intensities);
        command_line_text[0] = 0;
        return;
    }
    bool auto_enter = setup_value(opt_auto_enter_keypad) == 1;
    bool seen_at = false;
    for (size_t i = 0; command_line_text[i]; ++i) {
        const char* p = command_line_text + i;
        if (p[0] == '@' && p[1] == '@') {
            command_line_text[i] = 0;
            call_hook(H::select_from_command_line, 0);
            clear_key_modifiers();
            return;
        }
        if (p[0] == '*' && p[1] == '*') {
            command_line_text[i] = 0;
            call_hook(H::select_from_command_line, 1);
            clear_key_modifiers();
            return;
        }
        if (i > 0 && p[0] == '-' && p[1] == '-' && !seen_at) {
            put_at_full(i);
            call_hook(H::level_command_enter, int(enter_press), 0);
            call_hook(H::zero_programmer_intensities);
            clear_key_modifiers();
            return;
        }
        // A FULL already after an "@" (typed so, or made so by an earlier key) stays: replaced
        // again it would turn "1@#" into "1@@#" and the next key would select heads.
        if (p[0] == '#' && !(i > 0 && p[-1] == '@')) {
            put_at_full(i);
            if (auto_enter) {
                queue_enter_for_programmer_window();
                clear_key_modifiers();
            }
            return;
        }
        if (p[0] == '@') {
            seen_at = true;
            bool two_digits = p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9';
            if ((two_digits || p[1] == '#') && auto_enter && !(mode & 0x8ff) && call_hook(H::current_window_id) != 3) {
                queue_enter_for_programmer_window();
                clear_key_modifiers();
                return;
            }
        }
    }
}

void update_tick_average(std::time_t now) {
    long second = long(now);
    if (second == tick_average.last_second) return;
    uint32_t tick = current_engine_tick();
    uint32_t& slot = tick_average.ticks[second % 10];
    tick_average.ticks_per_second = float(tick - slot) / 10.0f;
    slot = tick;
    tick_average.passes_per_second = float(pass_count - tick_average.passes_at_second);
    tick_average.passes_at_second = pass_count;
    tick_average.last_second = second;
}

}  // namespace

void install_command_line_message_hooks() { set_show_message_hooks(&clear_typed_state, &draw_command_line); }

int command_line_is_numeric() {
    const char* t = command_line_text;
    if (!t[0]) return 0;
    for (int i = 0; i < command_line_capacity && t[i]; ++i)
        if (!(t[i] >= '0' && t[i] <= '9') && !std::strchr("+-.>", t[i])) return 0;
    return 1;
}

void set_command_line_text(const char* text) {
    clear_command_line_message();
    clear_command_line();
    std::snprintf(command_line_text, sizeof command_line_text, "%.999s", text ? text : "");
    draw_command_line();
}

void clear_command_line() {
    command_line_text[0] = 0;
    draw_command_line();
}

void draw_command_line() {
    if (std::strcmp(text_windows_saw, command_line_text) != 0) {
        std::memcpy(text_windows_saw, command_line_text, sizeof text_windows_saw);
        call_hook(H::refresh_windows_after_command_line);
    }
    if (call_hook(H::command_line_area_height) <= 1) return;
    if (!call_hook(H::remote_control_active)) {
        char text[sizeof display_text] = "> ";
        if (keypad_selects_palettes() && input_state.keypad_palette_key_pressed && any_key_pending()) {
            uint32_t mode = uint32_t(command_mode);
            if (mode & mode_record) std::strcat(text, "REC ");
            else if (mode & mode_include) std::strcat(text, "INC ");
            else if (mode & mode_remove) std::strcat(text, "REM ");
            else if (mode & mode_copy) std::strcat(text, "COPY ");
            else if (mode & mode_move) std::strcat(text, "MOVE ");
            static const char* const words[] = {"GROUP ", "POS ", "COLOUR ", "BEAM ", "INT ", "PAGE ", "GOTO ", "HEAD "};
            static const uint32_t codes[] = {key_group, key_position, key_colour, key_beam, key_intensity, key_page, key_goto, key_head};
            for (int w = 0; w < 8; ++w)
                if (is_key_pending(codes[w])) std::strncat(text, words[w], sizeof text - std::strlen(text) - 1);
        }
        bool set_mode = uint32_t(command_mode) & mode_set;
        // A password or key being typed shows as stars: this line is mirrored to other consoles.
        const bool secret = secret_typing();
        for (const char* p = command_line_text; *p && std::strlen(text) <= 49; ++p) {
            const char* piece = secret ? "*" : (*p == '#' && !set_mode) ? "FULL" : nullptr;
            size_t room = sizeof text - std::strlen(text) - 1;
            if (piece)
                std::strncat(text, piece, room);
            else if (room > 0) {
                size_t n = std::strlen(text);
                text[n] = *p;
                text[n + 1] = 0;
            }
        }
        std::memcpy(display_text, text, sizeof display_text);
    }
    call_hook(H::post_window_message, window_command_line, message_update);
    call_hook(H::post_window_message, window_command_line_2, message_update);
    call_hook(H::wand_remote_recently_seen);
}

const char* command_line_display() { return display_text; }

void show_mirrored_command_line(const char* text) {
    if (std::strcmp(display_text, text ? text : "") == 0) return;
    std::snprintf(display_text, sizeof display_text, "%s", text ? text : "");
    call_hook(H::post_window_message, window_command_line, message_update);
    call_hook(H::post_window_message, window_command_line_2, message_update);
}

void update_status_line() {
    for (int window : {103, 110, 111, 114, 116}) call_hook(H::post_window_message, window, message_update);
}

void format_status_datetime(char* dst) {
    std::time_t now = std::time_t(platform::wall_time_s());
    std::tm parts{};
    localtime_r(&now, &parts);
    char date[64];
    std::strftime(date, sizeof date, "%d %b %Y %H:%M:%S", &parts);
    bool shift = shift_held(), ctrl = ctrl_held();
    char version[32] = "";
    if (call_hook(H::status_area_width) > 249) {
        if (shift)
            std::snprintf(version, sizeof version, "%s%d", software_version_text, software_build_number);
        else
            std::snprintf(version, sizeof version, "%s", software_version_text);
    }
    update_tick_average(now);
    if (shift && ctrl)
        std::snprintf(dst, 256, "%s Tick %li Av %.1f %.1f %s", date, long(current_engine_tick()),
                      double(tick_average.ticks_per_second), double(tick_average.passes_per_second), "");
    else if (host_name[0])
        std::snprintf(dst, 256, "%s %s %s %s", host_name, date, version, "");
    else
        std::snprintf(dst, 256, "%s %s %s", date, version, "");
    if (call_hook(H::panel_mode) == 8) {
        char name[80] = "";
        HookArgs args;
        args.out = name;
        args.out_size = sizeof name;
        call_hook(H::current_show_file_name, args);
        std::snprintf(dst, 256, "%.79s", name);
    }
}

void format_status_flags(char* dst) {
    int rdm = call_hook(H::rdm_state_word);
    std::snprintf(dst, 256, "%s%s%s%s%s%s", rdm == 1 ? "RDM Readdr " : rdm == 2 ? "RDM Repatch " : "",
                  call_hook(H::blind_mode) ? "Blind " : "", setup_value(opt_hot_takeover_mode) == 4 ? "Inhibit " : "",
                  call_hook(H::dmx_test_active) ? "DMXTest " : "", call_hook(H::master_at_zero) ? "Master=0 " : "",
                  call_hook(H::network_config_invalid) ? "Inv Net " : "");
    const size_t used = std::strlen(dst);
    call_out(H::format_output_warnings, dst + used, 256 - used);
}

// The attributes a record is limited to: "Attr mask " with no group chosen, else their letters.
void format_attribute_mask(char* dst, size_t size) {
    dst[0] = 0;
    if (!command_state.record_attribute_restricted) return;
    const uint16_t g = command_state.record_attribute_groups;
    if (!(g & 0xf)) {
        std::snprintf(dst, size, "Attr mask ");
        return;
    }
    std::snprintf(dst, size, "%s%s%s%s mask ", g & 1 ? "I" : "", g & 2 ? "P" : "", g & 4 ? "C" : "", g & 8 ? "B" : "");
}

void format_programmer_summary(char* dst) {
    char net[128] = "", link[128] = "", mask[32] = "", fader_mode[16] = "", fan[32] = "";
    call_out(H::format_net_status, net, sizeof net);
    call_out(H::format_sync_link_status, link, sizeof link);
    format_attribute_mask(mask, sizeof mask);
    call_out(H::format_fader_mode_status, fader_mode, sizeof fader_mode);
    call_out(H::format_fan_status, fan, sizeof fan);

    char include[96] = "";
    if (update_pending.fx)
        std::snprintf(include, sizeof include, "Inc FX %i", update_pending.fx);
    else if (update_pending.cue) {
        HookArgs step;
        step.a = update_pending.stack_playback;
        step.b = update_pending.cue_stack;
        step.c = update_pending.step;
        step.out = include;
        step.out_size = sizeof include;
        if (update_pending.step == 65535 || !call_hook(H::format_included_step, step))
            std::snprintf(include, sizeof include, "Inc Q%i", update_pending.cue);
    } else if (update_pending.palette) {
        static const char* const kinds[] = {"", "Int", "Pos", "Col", "Beam"};
        int kind = (update_pending.palette >> 12) & 7;
        if (kind >= 1 && kind <= 4)
            std::snprintf(include, sizeof include, "Inc %s%i", kinds[kind], update_pending.palette & 0xfff);
    }
    int autosave = call_hook(H::autosave_state);
    char flags[256] = "";
    if (flash_phase) format_status_flags(flags);
    char main_text[640];
    std::snprintf(main_text, sizeof main_text, "%s%s%s%s%s%s%s%s%s", net, link, mask, fader_mode, fan,
                  mouse_pan_tilt_on() ? "P/T " : "", shift_held() ? "Shift " : ctrl_held() ? "Ctrl " : "", include,
                  autosave == 2 ? "AutoS " : autosave == 1 ? "A " : "");
    std::strncat(main_text, flags, sizeof main_text - std::strlen(main_text) - 1);

    char second[96] = "";
    if (delayed_shutdown_tick) {
        uint32_t now = current_engine_tick();
        int left = delayed_shutdown_tick > now ? int(double(delayed_shutdown_tick - now) / 33.3333) : 0;
        std::snprintf(second, sizeof second, "POWERFAIL - auto shutdown %is", left);
    } else {
        HookArgs tc;
        tc.out = second;
        tc.out_size = sizeof second;
        call_hook(H::format_timecode_status, tc);
    }

    int page = call_hook(H::current_page);
    char page_name[64] = "", next_name[64] = "";
    HookArgs pa;
    pa.a = page;
    pa.out = page_name;
    pa.out_size = sizeof page_name;
    call_hook(H::page_name, pa);
    int next = call_hook(H::next_page);
    const char* swap = call_hook(H::add_swap_mode) ? "Add" : "Swap";
    if (next) {
        HookArgs na;
        na.a = next;
        na.out = next_name;
        na.out_size = sizeof next_name;
        call_hook(H::page_name, na);
        std::snprintf(dst, 256, "P%i %s Next %i %s   %s %s %s", page, page_name, next, next_name, swap, main_text, second);
    } else if (page_name[0]) {
        std::snprintf(dst, 256, "P%i %s    %s %s %s", page, page_name, swap, main_text, second);
    } else {
        std::snprintf(dst, 256, "P%i  %s %s %s", page, swap, main_text, second);
    }
}

void format_crossfade_master_text(char* dst) {
    dst[0] = 0;
    uint32_t function = setup_value(opt_crossfade_master_function);
    int level = call_hook(H::crossfade_level);
    switch (function) {
        case 1: case 2: case 4: case 5: case 6: case 7: {
            HookArgs args;
            args.a = level;
            args.out = dst;
            args.out_size = 256;
            call_hook(H::format_rate, args);
            break;
        }
        case 3: std::snprintf(dst, 256, "%2.2fs", double(level) * 10.0 / 255.0); break;
        default:
            if (level != 256) std::snprintf(dst, 256, "%i%%", (level * 100) >> 8);
    }
}

void enter_command_line_key(uint32_t key) {
    if (!any_key_pending()) clear_command_line_message();
    if (!(key & 0x800000)) return;
    uint32_t k = key & 0xffff;
    if (k == 162) {
        act_on_pending_key_word();
        typing_flag = 1;
        append('@');
        run_shortcuts();
    } else {
        if (k == 13) return;
        typing_flag = 1;
        if (k == 8) {
            size_t n = typed_length();
            if (n > 0 && !shift_held()) {
                command_line_text[n - 1] = 0;
            } else if (input_state.keypad_palette_key_pressed) {
                clear_key_modifiers();
            } else {
                clear_key_modifiers();
                command_line_text[0] = 0;
                cancel_all();
                clear_modifier_keys();
                call_hook(H::relink_shown_windows);
            }
            draw_command_line();
            return;
        }
        char c = k == 160 ? '>' : k == 161 ? '#' : k == 190 ? 'T' : k == 34 ? '\'' : char(k & 0xff);
        append(c);
        run_shortcuts();
    }
    if (call_hook(H::current_window_id) == 18) call_hook(H::post_window_message, 18, message_command, 319);
    draw_command_line();
}

void cancel_all() {
    for (int w = 1; w <= 42; ++w) call_hook(H::post_window_message, w, message_command, 312);
    call_hook(H::post_window_message, 109, message_command, 312);
    clear_command_line_message();
    call_hook(H::close_keyboard_dialog);
    call_hook(H::close_confirm_dialog);
    call_hook(H::close_select_dialog);
    call_hook(H::close_fast_dialog);
    call_hook(H::close_message_dialog);
    call_hook(H::close_calibration_if_active);
    resend_key_lamps(shift_held());
    clear_command_mode(1);
    update_pending = UpdatePending{};
    delayed_shutdown_tick = 0;   // cancel aborts a pending power-fail shut-down
    command_line_text[0] = 0;
    clear_key_modifiers();
    set_front_panel_key_lamp(60, 0);
}

void reset_status_texts() {
    call_hook(H::reset_channel_level_table);
    call_hook(H::reset_command_line_state);
    clear_command_line_message();
    char name[160] = "";
    if (gethostname(name, sizeof name - 1) != 0) name[0] = 0;
    std::snprintf(host_name, 16, "%s", name);
}

void new_show_defaults() {
    PanelLampSettings& s = panel_lamps;
    s.display_brightness = s.wing_lcd_brightness = s.desk_lamp_level = 127;
    s.desk_lamp_mode = 0;
    s.led_brightness = 0;
    s.backlights_off = 0;
    console_settings.desk_volume = 63;
    console_settings.desk_muted = 0;
    desk_locked = false;
    call_hook(H::new_show_layouts);
    update_panel_lamps();
}

void update_panel_lamps() {
    const PanelLampSettings& s = panel_lamps;
    uint8_t feedback[5] = {};
    HookArgs fa;
    fa.out = reinterpret_cast<char*>(feedback);
    fa.out_size = sizeof feedback;
    bool from_dmx = call_hook(H::lamp_feedback_levels, fa) != 0;
    auto levels = [&](bool module, int out[4]) {
        if (screen_saver_on || (lights_alarm_until && lights_alarm_phase)) {
            out[0] = s.desk_lamp_mode == 4 ? s.desk_lamp_level : 0;
            out[1] = s.desk_lamp_mode == 1 ? 0 : s.desk_lamp_level;
            out[2] = 0;
            out[3] = 0;
        } else if (from_dmx) {
            // feedback[0] is the master byte, then white, blue, backlight, LEDs.
            for (int i = 0; i < 4; ++i) out[i] = (feedback[i + 1] * feedback[0]) >> 9;
        } else {
            int m = s.desk_lamp_mode;
            out[0] = (m == 0 || m == 3 || m == 4) ? s.desk_lamp_level : 0;
            out[1] = (m == 2 || m == 3 || m == 4) ? s.desk_lamp_level : 0;
            out[2] = s.backlights_off ? 0 : (module ? s.wing_lcd_brightness : s.display_brightness);
            out[3] = s.led_brightness;
        }
    };
    int main_levels[4];
    levels(false, main_levels);
    // Lamp channels: 0 white desk lamp, 1 blue desk lamp, 2 display backlight, 3 LEDs.
    for (uint32_t ch = 0; ch < 4; ++ch) set_panel_display_level(ch, uint32_t(main_levels[ch]));
    for (int module = 0; module < 8; ++module) {
        if (wing_setup_word[module] & 4) continue;   // a DMX-input wing has no lamps
        int module_levels[4];
        levels(true, module_levels);
        for (uint32_t ch = 0; ch < 4; ++ch) set_wing_display_level(uint32_t(module), ch, uint32_t(module_levels[ch]));
        int contrast = s.wing_lcd_contrast[module] >= 128 ? 70 : s.wing_lcd_contrast[module];
        set_wing_display_level(uint32_t(module), 4, uint32_t(contrast));
    }
}

void check_lights_alarm() {
    if (!lights_alarm_until) return;
    uint32_t now = current_engine_tick();
    if (lights_alarm_until < now) {
        lights_alarm_until = 0;
        lights_alarm_phase = false;
        update_panel_lamps();
    } else if (next_alarm_toggle < now) {
        lights_alarm_phase = !lights_alarm_phase;
        update_panel_lamps();
        next_alarm_toggle = now + uint32_t(16.66665);
    }
}
