#include "core/input/key_handlers.h"
#include "core/input/panel_encoders.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/input/board_test.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_services.h"
#include "core/input/engine_tick_source.h"
#include "core/input/halvard_macro_keys.h"
#include "core/input/faders.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_layouts.h"
#include "core/input/key_macros.h"
#include "core/input/key_state.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_lamps.h"
#include "core/input/playback_legends.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"
#include "core/input/wing_sections.h"

namespace {

using H = SubsystemHook;

constexpr uint32_t key_setup = 199;
constexpr int soft_t1 = 305;
constexpr int wing_page_step = 24;

// A SELECT key pressed with COLOUR, POSITION or BEAM held stands for a soft key: T2-T11 with the
// first two, T1-T10 with BEAM; it acts on the release. 0 when none of them is held.
int palette_select_soft_key(uint32_t code) {
    if (key_held(key_colour) || key_held(key_position)) return int(code) + 11;
    if (key_held(key_beam)) return int(code) + 10;
    return 0;
}

void fader_button(int playback, int button, bool pressed) {
    call_hook(H::press_fader_button, playback, button, pressed ? 1 : 0);
}

int current_playback() { return call_hook(H::current_playback); }

constexpr uint32_t wexley_wing_flag = 0x40, halvard_wing_flag = 0x800;

uint32_t setup_word_of(uint32_t wing) { return wing < std::size(wing_setup_word) ? wing_setup_word[wing] : 0; }
bool wexley_wing_paged(uint32_t wing) { return (setup_word_of(wing) & wexley_wing_flag) && wing_section_mode != 0; }

// The item, page and mode button number of a Wexley Wing's upper-section key while it shows a page.
uint32_t wing_section_number(uint32_t code) {
    if (code >= 448 && code <= 451) return code - 376;
    if (code > 451) return code - 374;
    if ((code >= 400 && code <= 411) || (code >= 424 && code <= 435)) return code - 388;
    return code - 412;
}

bool command_line_is(const char* text) { return std::strcmp(command_line_text, text) == 0; }

// RELEASE lets go of every playback whose SELECT is held, or of the current one. A time typed on
// the command line serves each of them, and each release is a step of a key macro being recorded.
void release_playback_key() {
    const std::string typed = command_line_text;
    auto release = [&typed](int playback) {
        call_hook(H::release_playback, playback, 1, 0);
        const uint32_t page = uint32_t(call_hook(H::playback_loaded_page, playback));
        run_key_macro_step(macro_step_playback, macro_action_release, page << 16 | uint32_t(playback), 0);
        set_command_line_text(typed.c_str());
    };
    if (call_hook(H::playback_selection_active)) {
        for (int i = 0; i < macro_playback_rows; ++i)
            if (call_hook(H::playback_selected, i)) release(i);
    } else {
        release(current_playback());
    }
    clear_message();
}

// An extra button (PB E) is its playback's button 4, or, with the playback's extra-button flag
// set, the flash button of the playback 30 above.
void extra_button(int playback, int flag_playback, bool pressed) {
    if (call_hook(H::playback_extra_button_flag, flag_playback)) fader_button(playback + 30, button_flash, pressed);
    else fader_button(playback, button_extra, pressed);
}


// The window a window key opens on its release; 0 for keys that open none.
int window_of_key(uint32_t code) {
    const bool ctrl = ctrl_held();
    switch (code) {
    case key_group: return window_group;
    case key_intensity: return window_intensity;
    case key_position: return window_position;
    case key_colour: return window_colour;
    case key_beam: return window_beam;
    case key_cue: return window_cue;
    case key_setup: return window_setup;
    case 200: return window_macro;
    case key_help: return window_help;
    case key_page: return window_page;
    case 204: return window_stack_store;
    case 205: return window_cue_store;
    case 208:
        if (command_line_is("1")) return window_programmer;
        if (command_line_is("2")) return window_programmer_2;
        return ctrl ? window_programmer_2 : window_programmer;
    case 209:
        if (command_line_is("1")) return window_outputs;
        if (command_line_is("2")) return window_outputs_2;
        if (command_line_is("3")) return window_outputs_3;
        if (command_line_is("4")) return window_outputs_4;
        return ctrl ? window_outputs_2 : window_outputs;
    case key_fx: return window_fx;
    case 211: return window_patch;
    case 212: return window_playbacks;
    case 213:
        if (command_line_is("1")) return window_cue_stack;
        if (command_line_is("2")) return window_cue_stack_2;
        return ctrl ? window_cue_stack_2 : window_cue_stack;
    case 221: return ctrl ? window_media_player : window_visualiser;
    case 222: return window_stage_plot;
    case 227: return window_timeline;
    case 228:
        if (command_line_is("1")) return window_media;
        if (command_line_is("2")) return window_media_2;
        if (ctrl) return window_media_2;
        // The Halvard panel's media preview sits on ALT + MEDIA.
        return halvard_layout_active() && key_held(key_alt) ? window_media_preview : window_media;
    case 229:
        if (command_line_is("1")) return window_execute;
        if (command_line_is("2")) return window_execute_2;
        if (command_line_is("3")) return window_execute_3;
        return ctrl ? window_execute_2 : window_execute;
    default: return 0;
    }
}

// Pressed, a window key waits; released, it opens its window. A press held long holds the window.
int open_window_on_release(int target, bool pressed) {
    InputState& s = input_state;
    if (s.window_hold_active) {
        call_hook(H::end_window_hold, s.held_window);
        s.window_hold_active = false;
        if (target == s.held_window) return 0;
    }
    if (!pressed) {
        s.held_window = 0;
        s.window_key_press_tick = 0;
        call_hook(H::post_window_message, target, message_command, command_open);
        return 1;
    }
    s.window_key_press_tick = current_engine_tick();
    if (!s.window_key_press_tick) s.window_key_press_tick = 1;
    s.held_window = uint16_t(target);
    return 0;
}

}  // namespace

void current_playback_button(int playback, int code, int pressed) {
    const bool jump = command_line_text[0] && (code == 8 || code == 10);
    if (call_hook(H::playback_selection_active)) {
        // Every playback whose SELECT is held takes the button, each with the typed cue id; the
        // selection is set aside meanwhile, so the playbacks do not act on it again.
        bool chosen[macro_playback_rows] = {};
        for (int i = 0; i < macro_playback_rows; ++i) chosen[i] = call_hook(H::playback_selected, i) != 0;
        const std::string typed = command_line_text;
        call_hook(H::suspend_playback_selection, 1);
        for (int i = 0; i < macro_playback_rows; ++i) {
            if (!chosen[i]) continue;
            if (jump) {
                call_hook(H::jump_to_typed_cue, i, code, pressed);
                set_command_line_text(typed.c_str());
            } else {
                call_hook(H::handle_playback_button, i, code, pressed);
            }
        }
        call_hook(H::suspend_playback_selection, 0);
        if (jump) clear_command_line_message();
        return;
    }
    if (jump) {
        call_hook(H::jump_to_typed_cue, playback, code, pressed);
        clear_command_line_message();
        return;
    }
    call_hook(H::handle_playback_button, playback, code, pressed);
}

// A wing's page keys (396/397 upper row, 398/399 lower row, the odd one next): with CTRL they
// choose the wing for the next fader action; on a wing of heads, channels or groups they move its
// offset; a page number typed before the previous key jumps there; else they step the page.
void wing_page_key(uint32_t w, uint32_t code) {
    const bool upper = code <= 397, next = (code & 1) != 0;
    if (ctrl_held()) {
        input_state.selected_wing_for_ctrl = int16_t(w);
        return;
    }
    if (call_hook(H::wing_mode, int(w)) >= 2) {
        call_hook(H::step_wing_offset, int(w), next ? wing_page_step : -wing_page_step);
        return;
    }
    const int group = int(2 * w + (upper ? 2 : 1));
    const uint32_t previous_key = upper ? 396 : 398;
    char* end = nullptr;
    const long page = std::strtol(command_line_text, &end, 10);
    if (key_held(previous_key) && command_line_text[0] && end && !*end && page > 0) {
        call_hook(H::change_page, group, int(page));
        clear_message();
        return;
    }
    // Wing 0 of a Halvard layout pages the MACRO buttons' banks instead.
    if (w == 0 && halvard_layout_active()) return step_halvard_macro_bank(next, shift_held());
    call_hook(H::step_page, group, int(code));
}

int handle_playback_key(uint32_t key) {
    const uint32_t code = key_code_of(key);
    const int w = int(key_wing_of(key));
    const bool pressed = key_is_press(key);
    // A Wexley Wing showing a page: its upper buttons and page keys are the page's.
    if (wexley_wing_paged(uint32_t(w))) {
        if (code >= 348 && code <= 359) return wing_section_button(uint32_t(w), code - 288, pressed), 1;
        if (code >= 384 && code <= 395) return wing_section_button(uint32_t(w), code - 336, pressed), 1;
        if (code == 396 || code == 397) return wing_section_button(uint32_t(w), code - 320, pressed), 1;
    }
    if (code >= 256 && code <= 265) return fader_button(int(code) - 256, button_flash, pressed), 1;
    if (code >= 266 && code <= 275) return fader_button(int(code) - 266, button_pause, pressed), 1;
    if (code >= 276 && code <= 285) return fader_button(int(code) - 276, button_go, pressed), 1;
    if (code >= 295 && code <= 304) {
        if (const int soft = palette_select_soft_key(code)) {
            if (!pressed) press_and_release_key(uint32_t(soft));
            return 1;
        }
        if (key_held(key_group) || (key_held(key_all) && panel_hardware.front.kind == 1)) {
            if (!pressed) {
                call_hook(H::select_group, int(code) - 294);
                call_hook(H::mark_data_windows_dirty);
            }
            return 1;
        }
        fader_button(int(code) - 295, button_select, pressed);
        return 1;
    }
    if (code >= 138 && code <= 147) {
        if (setup_value(opt_debug_mode) != 0) return 1;
        call_hook(H::touch_playback_fader, pressed ? int(code) - 138 : -1);
        return 1;
    }
    if (code >= 396 && code <= 399) {
        if (pressed) wing_page_key(uint32_t(w), code);
        return 1;
    }
    if (code >= 325 && code <= 327) {
        static const int modes[] = {2, 16, 0};
        if (pressed) call_hook(H::set_all_wing_modes, modes[code - 325]);
        return 1;
    }
    if (code >= 128 && code <= 137) return extra_button(int(code) - 128, int(code) - 128, pressed), 1;
    if (code >= 490 && code <= 510) return extra_button(int(code) - 480, int(code) - 468, pressed), 1;
    if (code >= 336 && code <= 359) return fader_button(24 * w + int(code) - 326, button_flash, pressed), 1;
    if (code >= 360 && code <= 371) return fader_button(24 * w + int(code) - 350, button_go, pressed), 1;
    if (code >= 372 && code <= 395) return fader_button(24 * w + int(code) - 362, button_select, pressed), 1;
    if (code >= 455 && code <= 466) return fader_button(24 * w + int(code) - 433, button_go, pressed), 1;
    if (code >= 468 && code <= 487) return fader_button(24 * w + int(code) - 458, button_pause, pressed), 1;
    switch (code) {
    case key_goto:
        if (!command_line_text[0]) {
            if (pressed) set_pending_key_word(key_goto);
        } else {
            current_playback_button(current_playback(), 8, pressed);
        }
        return 1;
    case key_release:
        if (!pressed) return 1;
        if (shift_held()) call_hook(H::release_all_playbacks, 0);
        else if (ctrl_held()) call_hook(H::release_all_playbacks, 1);
        else release_playback_key();
        return 1;
    case key_dbo: set_dbo(pressed); return 1;
    case key_grand_flash:
        // In the Halvard layout this key is TAP.
        if (pressed) {
            if (halvard_layout_active()) call_hook(H::tap_playback_speed, current_playback());
            else resend_key_lamps(true);
        }
        return 1;
    case key_swap_add:
        if (pressed) set_add_swap(!input_state.add_swap);
        return 1;
    case key_man_forward: current_playback_button(current_playback(), 10, pressed); return 1;
    case key_man_back: current_playback_button(current_playback(), 11, pressed); return 1;
    case key_man_pause: current_playback_button(current_playback(), 9, pressed); return 1;
    case key_man_go:
    case key_big_go: {
        // The crossfade button can tap the tempo of the current playback (on the press) or of all
        // of them (on the release) instead of GO.
        const uint32_t function = setup_value(opt_crossfade_button_function);
        const uint32_t master = setup_value(opt_crossfade_master_function);
        const bool tap_one = function == 2 || (function == 0 && (master == 1 || master == 3 || master == 4));
        const bool tap_all = function == 3 || (function == 0 && (master == 2 || master == 5 || master == 6));
        if (tap_one) {
            if (pressed) call_hook(H::tap_playback_speed, current_playback());
        } else if (tap_all) {
            if (!pressed) call_hook(H::tap_all_playbacks);
        } else if (function == 0 || function == 1) {
            current_playback_button(current_playback(), 8, pressed);
        }
        return 1;
    }
    case key_prev_page:
    case key_next_page:
        if (pressed) call_hook(H::step_page, 0, int(code));
        return 1;
    default: return 0;
    }
}

int handle_wing_section_key(uint32_t key) {
    const uint32_t code = key_code_of(key), w = key_wing_of(key);
    const bool pressed = key_is_press(key);
    const uint32_t flags = setup_word_of(w);
    const int base = int(24 * w);
    if (!(flags & wexley_wing_flag)) {
        if (code >= 424 && code <= 435) return fader_button(base + int(code) - 402, button_go, pressed), 1;
        if ((flags & halvard_wing_flag) && code <= 405) return fader_button(base + int(code) - 366, button_flash, pressed), 1;
        return 0;
    }
    // The Top's sections are the next wing slot's playbacks: none above the last slot.
    if (w + 1 >= std::size(wing_setup_word)) return 0;
    if ((flags & halvard_wing_flag) && code <= 405) return fader_button(base + int(code) - 366, button_flash, pressed), 1;
    if (wing_section_mode != 0) return wing_section_button(w, wing_section_number(code), pressed), 1;
    if (code >= 452) return wing_section_button(w, code - 374, pressed), 1;
    if (code >= 412 && code <= 423) return fader_button(base + int(code) - 366, button_select, pressed), 1;
    if (code <= 411) return fader_button(base + int(code) - 354, button_flash, pressed), 1;
    if (code >= 436 && code <= 447) return fader_button(base + int(code) - 402, button_select, pressed), 1;
    if (code >= 424 && code <= 435) return fader_button(base + int(code) - 390, button_flash, pressed), 1;
    // 448-451, the Top's page keys.
    if (!pressed) return 1;
    if (ctrl_held()) {
        input_state.selected_wing_for_ctrl = int16_t(w + 1);
        return 1;
    }
    const int lower_group = int(2 * w + 3), upper_group = int(2 * w + 4);
    switch (code) {
    case 448: call_hook(H::step_page, upper_group, 396); break;
    case 449: call_hook(H::step_page, upper_group, 397); break;
    case 450: call_hook(H::step_page, lower_group, 398); break;
    default: call_hook(H::step_page, lower_group, 399); break;
    }
    return 1;
}

int handle_soft_key(uint32_t key) {
    const uint32_t code = key_code_of(key);
    const bool halvard = halvard_layout_active();
    int button = -1, parameter = 0;
    if (code >= 305 && code <= 316) {
        // The layout buttons take the top row's keys when they are always active.
        const int first = setup_value(opt_layout_buttons_always_active) || halvard ? 500 : 200;
        button = first + int(code) - 305;
    } else if (code >= 317 && code <= 320) {
        button = 400 + int(code) - 317;
    } else if (code >= 321 && code <= 324) {
        button = halvard ? 407 - int(code - 321) : 404 + int(code) - 321;
    } else if (code >= 533 && code <= 536) {
        button = 700 + encoder_bank + int(code) - 533;
    } else if (code == 150 || code == 153 || code == 156 || code == 159) {
        // An encoder's right button: E1 R is button 407 down to E4 R at 404.
        button = 407 - int(code - 150) / 3;
        parameter = 200;
    }
    if (button < 0) return 0;
    call_hook(H::press_screen_button, button, key_is_press(key) ? 1 : 0, parameter);
    return 1;
}

namespace {

constexpr int layout_handler = 109, layout_first_button = 200;

// The attribute keys with REMOVE, INCLUDE, SET or MOVE held act on the programmer: the key's
// attributes (GROUP stands for intensity, FX for the programmer FX) leave it, become active or
// become hard values. 0 when none of those keys is held.
int programmer_attribute_key(uint32_t code) {
    const bool remove = key_held(key_remove), include = key_held(key_include) || key_held(key_set),
               move = key_held(key_move);
    if (!remove && !include && !move) return 0;
    int type = 0;   // palette type: 1 intensity, 2 position, 3 colour, 4 beam; 0 the FX
    switch (code) {
    case key_group:
    case key_intensity: type = 1; break;
    case key_position: type = 2; break;
    case key_colour: type = 3; break;
    case key_beam: type = 4; break;
    default: break;
    }
    if (remove) call_hook(type ? H::remove_palette_attributes : H::remove_selected_heads_fx, type);
    else if (include) call_hook(type ? H::activate_palette_attributes : H::activate_fx_in_programmer, type);
    else if (type && move) call_hook(H::make_palette_attributes_hard, type);
    return 1;
}

}  // namespace

int handle_window_key(uint32_t key) {
    const uint32_t code = key_code_of(key);
    const bool pressed = key_is_press(key);
    // Another window asked for: the Record Options SHIFT brought up give way.
    close_record_options_window();
    // EXECUTE full screen takes no window keys while it is locked; otherwise the key ends it
    // first, as its CLOSE would.
    if (const int full_screen = call_hook(H::execute_full_screen_state)) {
        if (full_screen == execute_full_screen_locked) return 0;
        call_hook(H::send_window_message, window_execute, message_command, command_key_code, int(key_press | key_close));
    }
    if (call_hook(H::playback_selection_active)) {
        // With a playback's SELECT held a window key opens nothing on its release (a press left
        // waiting is dropped, so no hold follows); the attribute keys show their group time in
        // the CUE window instead.
        if (!pressed) {
            input_state.window_key_press_tick = 0;
            input_state.held_window = 0;
            return 0;
        }
        if (code >= key_intensity && code <= key_beam) {
            call_hook(H::cue_window_end_choose);
            call_hook(H::send_window_message, window_cue, message_command, command_open, 0);
            call_hook(H::cue_window_palette_key, int(code));
            return 1;
        }
    }
    if (pressed && ((code >= key_group && code <= key_beam) || code == key_fx) && programmer_attribute_key(code))
        return 1;
    // FX twice in a row is the FX window's ADD FX; the second release then opens nothing.
    if (code == key_fx && input_state.last_released_key == key_fx) {
        if (pressed) call_hook(H::send_window_message, window_fx, message_command, command_call, 206);
        return 1;
    }
    if (pressed && ((code >= 224 && code <= 226) || code == 230)) {
        // LAY 1-3 recall a window layout, with SHIFT they store one; 230 is the panel's fourth.
        const int n = code == 230 ? 3 : int(code) - 224;
        const int parameter = layout_first_button + (code == 230 ? 3 : n + (shift_held() ? 3 : 0));
        call_hook(H::send_window_message, layout_handler, message_command, command_call, parameter);
        return 1;
    }
    if (pressed && code == key_help) call_hook(H::window_help_topic);
    if (pressed) {
        switch (code) {
        case key_head:
        case key_time:
            act_on_pending_key_word();
            set_pending_key_word(code);
            return 0;
        case key_group:
        case key_intensity:
        case key_position:
        case key_colour:
        case key_beam:
        case key_page:
            if (code == input_state.last_released_key && (code == key_colour || code == key_beam))
                call_hook(code == key_colour ? H::colour_key_repeat : H::beam_key_repeat);
            if ((code == key_group || code == key_page) && keypad_selects_palettes())
                input_state.keypad_palette_key_pressed = true;
            act_on_pending_key_word();
            set_pending_key_word(code);
            break;
        default: break;
        }
    }
    if (code == key_setup && !pressed && ctrl_held() && command_line_is("xcvbn")) {
        open_debug_window();
        return 1;
    }
    const int target = window_of_key(code);
    if (!target) return 0;
    return open_window_on_release(target, pressed);
}

namespace {

constexpr uint32_t key_odd_even = 178, key_single = 179, key_next_head = 181, key_prev_head = 182,
                   key_locate = 176, key_mirror = 206, key_pair = 207, key_highlight = 215;
constexpr uint32_t fan_held_ticks = 60;

bool attribute_key_held() { return key_held(key_position) || key_held(key_colour) || key_held(key_beam); }

// With POSITION, COLOUR or BEAM held, NEXT HEAD and PREV HEAD press the soft key of the encoder
// turned last (SOFT L1-L4 and R1-R4).
void press_last_encoder_soft_key() { press_and_release_key(key_soft_l1 + (last_encoder & 7)); }

// The fast dialog kinds FAN, ODD/EVEN and ALL show while they are held.
constexpr int fast_fan = 0, fast_odd_even = 1, fast_select_order = 3;

// FAN: on while held; a short press toggles it ("Fan mode" 1 switches it off instead), a long one
// gives back the state from before.
void fan_key(bool pressed) {
    InputState& s = input_state;
    if (pressed) {
        s.fan_press_tick = current_engine_tick();
        s.fan_state_before = call_hook(H::fan_mode_on) != 0;
        call_hook(H::set_fan_mode, 1);
        call_hook(H::open_fast_dialog, fast_fan, 0);
        return;
    }
    bool on;
    if (current_engine_tick() - s.fan_press_tick > fan_held_ticks) on = s.fan_state_before;
    else on = setup_value(opt_fan_mode) == 1 ? false : !s.fan_state_before;
    call_hook(H::set_fan_mode, on ? 1 : 0);
    call_hook(H::close_fast_dialog);
}

// ALL: on the release, a level typed since the press selects the heads at it; a window that used
// the key meanwhile leaves the release nothing to do; otherwise the whole selection (with FAN
// held, every head in the programmer) is active again. With REMOVE or INCLUDE held the release
// takes the intensities out of the programmer or makes them active.
void all_key(bool pressed) {
    InputState& s = input_state;
    if (pressed) {
        s.all_follow_up = false;
        s.all_had_text = command_line_text[0] != 0;
        call_hook(H::open_fast_dialog, fast_select_order, 0);
        return;
    }
    call_hook(H::close_fast_dialog);
    call_hook(H::end_programmer_edit);
    const bool select_mode = (command_mode & mode_select) != 0;
    if (key_held(key_remove)) {
        call_hook(H::remove_palette_attributes, 1);
    } else if (key_held(key_include)) {
        call_hook(H::activate_palette_attributes, 1);
    } else if ((command_line_text[0] && !s.all_had_text) || select_mode) {
        call_hook(H::select_heads_at_level_command);
        s.all_follow_up = true;
        if (select_mode) clear_command_mode(1);
    } else if (s.all_follow_up) {
        s.all_follow_up = false;
    } else if (key_held(key_fan)) {
        call_hook(H::select_all_active_heads);
    } else {
        call_hook(H::reselect_whole_selection);
    }
}

// LOCATE: with SHIFT the lamps go on (off with CTRL too), with CTRL the heads reset, else the
// selected heads go to their locate values.
void locate_key() {
    // With FAN held the fan takes its first shape instead.
    if (key_held(key_fan)) {
        call_hook(H::step_fan_part, 0);
        return;
    }
    if (keypad_selects_palettes()) call_hook(H::select_from_command_line);
    if (shift_held()) call_hook_text(H::run_key_macro, ctrl_held() ? "Lamp off" : "Lamp On");
    else if (ctrl_held()) call_hook_text(H::run_key_macro, "Reset");
    else call_hook(H::locate_selected_heads, 1);
    call_hook(H::mark_all_windows_dirty);
}

// NEXT HEAD acts on its release, PREV HEAD on its press; held with each other they make the
// whole selection active again, with FAN held they step the fan shape, with ALL held the groups.
int head_step_key(bool next, bool pressed) {
    if (pressed == next) return 0;
    if (next && input_state.next_head_follow_up) {
        input_state.next_head_follow_up = false;
        return 0;
    }
    call_hook(H::end_programmer_edit);
    if (key_held(next ? key_prev_head : key_next_head)) {
        call_hook(H::reselect_whole_selection);
        if (!next) input_state.next_head_follow_up = false;
    } else if (key_held(key_fan)) {
        call_hook(H::step_fan_part, next ? 1 : -1);
    } else if (attribute_key_held()) {
        if (!next) input_state.previous_step_flag = true;
        press_last_encoder_soft_key();
    } else if (key_held(key_all)) {
        call_hook(next ? H::select_next_group : H::select_previous_group);
    } else if (call_hook(H::rdm_state_word)) {
        // Readdressing or repatching by RDM: the keys walk the devices instead of the heads.
        call_hook(H::rdm_step_device, next ? 1 : 0);
        call_hook(H::mark_all_windows_dirty);
    } else {
        call_hook(next ? H::select_next_head : H::select_previous_head);
    }
    return 1;
}

// The keys that choose which selected heads are active; 1 when the key acted.
int head_stepping_key(uint32_t code, bool pressed) {
    switch (code) {
    case key_fan: fan_key(pressed); return 1;
    case key_all: all_key(pressed); return !pressed;   // the press only opens the fast dialog
    case key_odd_even:
        if (!pressed) return call_hook(H::close_fast_dialog), 0;
        call_hook(H::open_fast_dialog, fast_odd_even, 0);
        call_hook(H::end_programmer_edit);
        call_hook(H::step_odd_even, 0);
        return 1;
    case key_single:
        if (!pressed) return 0;
        call_hook(H::end_programmer_edit);
        // SHIFT + SINGLE shows the pairs instead: a single step after it would take them away.
        if (shift_held()) return call_hook(H::step_pair, 0), 1;
        // From the Group window SINGLE goes on to the heads' positions when that window is up.
        if (call_hook(H::current_window_id) == window_group && call_hook(H::window_item_check, window_position))
            call_hook(H::send_window_message, window_position, message_command, command_open, 0);
        call_hook(H::press_single_key);
        return 1;
    case key_pair:
        if (!pressed) return 0;
        call_hook(H::end_programmer_edit);
        call_hook(H::step_pair, 0);
        return 1;
    case key_highlight:
        if (pressed) call_hook(H::toggle_highlight);
        return pressed;
    case key_mirror:
        if (pressed) return 0;
        if (input_state.mirror_follow_up) return input_state.mirror_follow_up = false, 0;
        call_hook(H::end_programmer_edit);
        call_hook(H::flip_selected_heads, 1);
        return 1;
    case key_next_head: return head_step_key(true, pressed);
    case key_prev_head: return head_step_key(false, pressed);
    case key_locate:
        if (pressed) locate_key();
        return pressed;
    default: return 0;
    }
}

}  // namespace

int handle_programmer_key(uint32_t key) {
    const uint32_t code = key_code_of(key);
    input_state.previous_step_flag = false;
    if (code == key_fan || code == key_odd_even || code == key_all) {
        // Opened with SHIFT the fast dialog stays; while it does these keys leave it be. A release
        // with SHIFT held ends a plain press as usual.
        if (call_hook(H::fast_dialog_latched)) return 0;
        if (shift_held() && key_is_press(key)) {
            call_hook(H::open_fast_dialog, code == key_fan ? fast_fan : code == key_all ? fast_select_order : fast_odd_even, 1);
            return 1;
        }
    }
    if (head_stepping_key(code, key_is_press(key))) {
        call_hook(H::mark_data_windows_dirty);
        return 1;
    }
    if (!key_is_press(key)) return 0;
    if (code == key_clear) {
        const bool ctrl = ctrl_held(), shift = shift_held();
        call_hook(H::clear_programmer, ctrl && shift ? 1 : ctrl ? 4 : shift ? 2 : 0, 0);
        call_hook(H::mark_all_windows_dirty);
        return 1;
    }
    if (code == key_blind) {
        // SHIFT+BLIND is the operator's way to blank the screens now, whatever the idle setting.
        if (shift_held()) {
            if (screen_saver_on) note_user_activity();
            else input_state.screen_save_requested = true;
            update_panel_lamps();
        } else {
            call_hook(H::toggle_blind);
        }
        call_hook(H::mark_data_windows_dirty);
        return 1;
    }
    return 0;
}

namespace {
constexpr uint32_t playback_sync_state_bit = 0x2;   // DBO and add/swap go to the synchronised consoles
}

// DBO blacks the output out while it is on, then the faders give their levels again.
void set_dbo(bool on) {
    call_hook(H::set_dbo_state, on ? 1 : 0);
    call_hook(H::apply_all_fader_levels);
    if (setup_value(opt_playback_sync_type) & playback_sync_state_bit) call_hook(H::send_sync_dbo_state, on ? 1 : 0);
}

void set_add_swap(bool on) {
    input_state.add_swap = on;
    // The flash lamps and the playback legends show the new mode.
    update_wing_section_legends();
    call_hook(H::mark_playbacks_dirty);
    if (setup_value(opt_playback_sync_type) & playback_sync_state_bit) call_hook(H::send_sync_swap_state, on ? 1 : 0);
}
