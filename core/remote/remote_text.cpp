/*
 * Turns remote text into console actions in two stages. A reader, either the byte-wise one or the
 * stricter OSC one, collects decimal fields until a letter ends them, then hands the finished
 * command to a sink, which here passes it to execute_remote_command. That function acts on the
 * letter, and the H letter goes on to a second dispatcher chosen by its first field. Playback
 * numbers in the text start at 1 and become zero-based indexes after a range test. The state acted
 * on, such as playback_state, key_down and input_state, is shared with the rest of the console.
 */
#include "core/remote/remote_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/engine/control_surface.h"
#include "core/engine/engine_clock.h"
#include "core/files/show_save.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/engine/engine_builders.h"
#include "core/input/key_codes.h"
#include "core/input/key_dispatch.h"
#include "core/input/key_state.h"
#include "core/input/playback_legends.h"
#include "core/input/remote_trigger.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/clear_locate.h"
#include "core/show/cue_table.h"
#include "core/input/cue_timecode.h"
#include "core/programmer/page_loading.h"
#include "core/programmer/playback_buttons.h"
#include "core/programmer/playback_legend_text.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/show/page_table.h"
#include "core/programmer/playback_control.h"
#include "core/programmer/playback_levels.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/stack_tests.h"
#include "core/remote/remote_ports.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
#include "core/show/subselection.h"
#include "core/show/users.h"

using H = SubsystemHook;

namespace {

constexpr uint32_t max_wing = 16;
constexpr uint32_t max_palette_request = 1023;

// The step is done in 64 bits: 429496729 followed by 6 gives 4294967296, which is held at
// 4294967295. In 32 bits it would wrap to 0, and an oversized number could pass a later range
// test.
uint32_t saturated_digit(uint32_t value, uint8_t digit) {
    const uint64_t v = uint64_t(value) * 10 + digit;
    return v > UINT32_MAX ? UINT32_MAX : uint32_t(v);
}

bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper(uint8_t c) { return char(c >= 'a' ? c - 'a' + 'A' : c); }

PlaybackStateTable& ps = playback_state;

// Null both for an index out of range and for a playback with no stack, so callers need a single
// test.
CueStack* loaded_stack(uint32_t index) { return index < playback_count ? ps.stack[index] : nullptr; }

// Values above 100 are caught before the multiplication, so a saturated field cannot overflow it.
// The division truncates: 50 gives 127.
uint16_t per_cent_level(uint32_t per_cent) { return per_cent > 100 ? 255 : uint16_t(per_cent * 255 / 100); }

void mark_data_windows_dirty() { call_hook(H::mark_data_windows_dirty); }

// Ticks of a time in seconds, rounded, saturating at the 16-bit time field.
uint16_t seconds_to_ticks(uint32_t seconds) {
    // 3 seconds give 99.9999, which rounds to 100. From 1967 seconds on the result no longer fits
    // 16 bits and is held at 65535.
    const double ticks = std::round(double(seconds) * 33.3333);
    return ticks >= 65535 ? 65535 : uint16_t(ticks);
}

// Names of window rows first..last (1-based), each sent as remote text of its own.
void reply_item_names(uint32_t function, int window, uint32_t first, uint32_t last) {
    if (last < first) return;
    // The reply carries the 1-based number i, while the window is asked for the zero-based row i -
    // 1.
    for (uint32_t i = first; i <= last; ++i) {
        char texts[80] = {};
        HookArgs a;
        a.a = window;
        a.b = int(i - 1);
        a.out = texts;
        a.out_size = sizeof texts;
        call_hook(H::window_item_text, a);
        // At most 39 characters of a name go out. With two numbers, the commas, the quotes and the
        // H they fit the 80-byte line.
        texts[39] = 0;
        char line[80];
        const int length = std::snprintf(line, sizeof line, "%u,%u,\"%s\"H", unsigned(function), unsigned(i), texts);
        // snprintf returns the length it wanted to write, so the minimum keeps the send within
        // what the buffer holds.
        send_remote_text(line, size_t(std::min(length, int(sizeof line) - 1)), false);
    }
}

// Includes (or records) item n of a palette or cue window: its key, the item made visible, then
// INCLUDE twice or RECORD twice (a confirmation dialog answered with its first choice).
void include_or_record_item(uint32_t function, uint32_t n) {
    // Both tables are indexed by the last digit of the function and must stay in step. Function 21
    // gives kind 1, so key 195 and window 9, and being 20 or above it records instead of
    // including.
    static const uint32_t keys[] = {194, 195, 196, 205};
    static const int windows[] = {10, 9, 8, 16};
    const bool record = function >= 20;
    const uint32_t kind = function % 10;
    const uint32_t limit = kind == 3 ? max_cue_number : 1024;
    if (n < 1 || n > limit) return;
    press_and_release_key(keys[kind]);
    // The key only posts the window's opening: it is delivered now, so that the item is shown in
    // the open window and the keys after it act there.
    call_hook(H::deliver_window_messages);
    call_hook(H::window_item_visible, windows[kind], int(n - 1));
    const uint32_t action = record ? 175 : 174;
    press_and_release_key(action);
    press_and_release_key(action);
    // The 1 is pressed just when a dialog is there to take it; otherwise it would be an ordinary
    // key press.
    if (record && call_hook(H::confirm_dialog_open)) press_and_release_key('1');
}

// Brings a playback in line with a reported state: number, step, page, level and flags, where bit
// 0 means active. For example 70,3,2,1,128,1H asks for index 2 to be active on page 1, at step
// index 1 and level 128. A step or page of 0 leaves that part as it is. The order matters:
// release, page, activation, step, then level.
void playback_status(const uint32_t* f, int count) {
    if (count < 6 || f[1] == 0 || !remote_playback_allowed(f[1] - 1)) return;
    const uint16_t p = uint16_t(f[1] - 1);
    const uint32_t step = f[2], page = f[3], flags = f[5];
    const uint16_t level = uint16_t(f[4] > 256 ? 256 : f[4]);
    if (ps.active[p] && !(flags & 1)) release_playback(p, true, true);
    if (page >= 1 && page <= max_page_number && page != ps.loaded_page[p]) {
        reload_playback_from_page(p, uint16_t(page));
        engine::move_fader(p, level);
    }
    // Looked up after the page reload, which may have put another stack on this playback.
    const CueStack* s = loaded_stack(p);
    if (!ps.active[p] && (flags & 1) && s) {
        update_playback_output_level(p);
        activate_playback(p, false, 0);
    }
    // The step arrives 1-based. One beyond the end of the stack is ignored, and the current one is
    // not set again.
    if (s && step >= 1 && step - 1 != ps.current_step[p] && step - 1 < s->step_count)
        set_playback_step(p, uint16_t(step - 1), false);
    // An unchanged level is left alone, so repeated reports do not keep moving the fader.
    if (level != uint16_t(ps.fader_level[p])) {
        set_playback_fader_level(p, level);
        if (p < 10) call_hook(H::set_panel_button_state, p, level);
        engine::move_fader(p, level);
    }
}

// Another console's PAUSE: a running step holds where it is, so that a later GO continues from
// there; a held one steps back.
void pause_or_step_back(uint16_t p, CueStack* s) {
    if (ps.step_running[p]) {
        engine::engine_post_playback_control(p, 0, pc_pause, 0);
        // The start tick is replaced by the ticks already elapsed: a step started at 1000 and
        // paused at 1300 holds 300.
        if (CueStep* st = stack_step_at(s, ps.current_step[p])) st->start_tick = engine::engine_tick.load() - st->start_tick;
        if (stack_has_b(s, sb_sync_next)) sync_next_playbacks(p, uint16_t(p + 1));
    } else {
        back_playback_step(p);
    }
    // Cleared after both branches, so the next S steps back unless the step has been set running
    // again meanwhile.
    ps.step_running[p] = 0;
}

void set_heads_by_number(bool select, uint32_t first, uint32_t last) {
    if (!head_number_index) return;   // no show yet
    // This also bounds the loop: with last at the largest 32-bit value, n <= last would hold for
    // every n. A first above last does nothing.
    if (last > max_head_number) last = max_head_number;
    for (uint32_t n = first; n <= last; ++n) select ? select_head_by_number(n) : deselect_head_by_number(n);
}


}  // namespace

// count includes the function number itself, so one argument means a count of 2. Missing n and m
// read as 0, and each case checks count where that 0 would be mistaken for a real value.
void execute_remote_h_command(const uint32_t* f, int count) {
    const uint32_t function = f[0];
    const uint32_t n = count >= 2 ? f[1] : 0, m = count >= 3 ? f[2] : 0;
    // These functions run without an argument. 71 is among them, and its missing value then counts
    // as 0.
    const bool no_argument_needed = function == 3 || function == 9 || function == 19 ||
                                    (function >= 30 && function <= 32) || (function >= 40 && function <= 43) ||
                                    function == 71;
    if (count < 2 && !no_argument_needed) return;
    switch (function) {
        case 1:
        case 2:
            // 1,5H selects head 5 alone and 1,5,9H selects 5 to 9. A third field of 0 also means a
            // single head.
            set_heads_by_number(function == 1, n, count == 2 || m == 0 ? n : m);
            mark_data_windows_dirty();
            break;
        case 3:
            deselect_all_heads();
            mark_data_windows_dirty();
            break;
        case 4:
            select_group(n);
            mark_data_windows_dirty();
            break;
        case 5:
        // Function 5 sets attribute 0 in per cent with the time in the third field; function 6
        // names the attribute, takes a raw value up to 255 and has its time in the fourth. So
        // 5,50,2H sets 127 with a fade of 67 ticks.
        case 6: {
            const uint32_t attribute = function == 5 ? 0 : n;
            const uint32_t value = function == 5 ? n : m;
            const int time_field = function == 5 ? 2 : 3;
            if (function == 6 && count < 3) break;
            ProgrammerTimes times;
            parse_level_expression(nullptr, &times);
            // A time of 0 counts as none given, and the setter then gets null instead of times.
            const bool timed = count > time_field && f[time_field] != 0;
            // A time given is the heads' own fade, as a typed level with a time.
            if (timed) {
                times.fade_time = seconds_to_ticks(f[time_field]);
                times.spread_fade = 1;
            }
            if (function == 5 && value <= 100)
                set_selected_heads_attribute(0, value * 255 / 100, timed ? &times : nullptr, 0);
            if (function == 6 && attribute < 64 && value < 256)
                set_selected_heads_attribute(attribute, value, timed ? &times : nullptr, 0);
            mark_data_windows_dirty();
            break;
        }
        case 7:
        case 8: {
            if (count < 3 || n >= 64 || m >= 256) break;
            const int32_t step = function == 7 ? int32_t(m) : -int32_t(m);
            // A non-zero fourth field acts as SHIFT held for the step.
            const uint8_t shift = key_down[key_shift];
            if (count >= 4 && f[3] != 0) key_down[key_shift] = 1;
            adjust_selected_heads_attribute(n, step, nullptr, true);
            // Put back to its former state instead of cleared, so a SHIFT already held stays held
            // after the step.
            key_down[key_shift] = shift;
            mark_data_windows_dirty();
            break;
        }
        case 9:
            clear_programmer(0, false);
            call_hook(H::mark_all_windows_dirty);
            break;
        case 10: case 11: case 12: case 13:
        case 20: case 21: case 22: case 23: include_or_record_item(function, n); break;
        case 19: press_and_release_key(170); break;
        case 41: case 42: case 43:
            call_hook_text(H::run_key_macro, function == 41 ? "Lamp On" : function == 42 ? "Lamp Off" : "Reset");
            mark_data_windows_dirty();
            break;
        case 30: select_previous_head(); mark_data_windows_dirty(); break;
        case 31: select_next_head(); mark_data_windows_dirty(); break;
        case 32: reselect_whole_selection(); mark_data_windows_dirty(); break;
        case 40: locate_selected_heads(true); mark_data_windows_dirty(); break;
        case 57:
        case 58:
        case 60: {
            // Numbers wrap instead of being refused: 1025 is read as 1. A range needs exactly
            // three fields; with more, just the first item is named.
            uint32_t first = n & max_palette_request, last = count == 3 ? m & max_palette_request : first;
            if (function == 60) first = n % max_cue_number, last = count == 3 ? m % max_cue_number : first;
            reply_item_names(function, function == 57 ? 10 : function == 58 ? 9 : 5, first, last);
            break;
        }
        case 70:
            // A status that arrives while they are held back is dropped here, not kept for later.
            if (!playback_status_held_back()) playback_status(f, count);
            break;
        case 71: {
            // Value 3 alternates between on and off, starting with on. The remembered state
            // belongs to value 3 alone; other values do not change it.
            static bool toggled = false;
            uint32_t v = n;
            if (v == 3) v = (toggled = !toggled) ? 1 : 0;
            handle_remote_key(v != 0, 3);
            break;
        }
        case 72:
            // The bounds come first because n indexes current_pages. A page that is already
            // current is not changed again, a test the P letter does not make.
            if (count >= 3 && n <= max_wing && m >= 1 && m <= max_page_number && current_pages[n] != m)
                call_hook(H::change_page, int(n), int(m));
            break;
        // 80 and 81 differ just in the value passed, 255 against 0, and 82 and 83 are the same
        // pair for a cue stack.
        case 80: if (n >= 1 && n <= max_cue_number) test_cue(n, 255, false); break;
        case 81: if (n >= 1 && n <= max_cue_number) test_cue(n, 0, false); break;
        case 82: if (n >= 1 && n <= max_cue_stack_number) test_cue_stack(n, 255, false); break;
        case 83: if (n >= 1 && n <= max_cue_stack_number) test_cue_stack(n, 0, false); break;
        case 90: {
            if (n > 9999) break;
            // The name is padded to four digits, so 7 becomes show0007.shw. It is written straight
            // into current_show_name and stays the current name whatever the save returns.
            std::snprintf(current_show_name, sizeof current_show_name, "%s/show%04u.shw", show_dir_path(), unsigned(n));
            save_show_file(current_show_name, 1);
            break;
        }
        case 91: {
            if (n > 9999) break;
            if (!user_may_program()) {
                show_message("Not allowed at this user level", true);
                break;
            }
            char path[512];
            // Built in a local buffer, so current_show_name is not touched here, unlike in the
            // save above.
            std::snprintf(path, sizeof path, "%s/show%04u.shw", show_dir_path(), unsigned(n));
            // Named inside the data folder where it lies there, as the operator's own loads are.
            strip_data_path_in_place(path);
            call_hook_text(H::load_show_from_remote, path);
            break;
        }
        default: break;
    }
}

namespace {

// The second number is in hundredths: 7,12,5J looks for cue 12.05, and 12.5 needs 50. The search
// goes through the whole stack, so if several steps match, the last one stands. Without a match
// nothing changes.
void jump_to_cue(uint16_t p, const CueStack* s, uint32_t cue, uint32_t hundredths) {
    const float target = float(cue) + float(hundredths) / 100.0f;
    for (uint16_t i = 0; i < s->step_count; ++i)
        if (cue_id_equal(s->steps[i].cue_id, target)) set_playback_step(p, i, false);
}

// Fits the executor to the sink signature; the context is not used.
void run_command(const RemoteCommand& c, void*) { execute_remote_command(c); }

}  // namespace

// In 3,80L the comma stores 3 and the letter stores 80, giving a count of 2. The letter always
// closes a field, so G alone arrives with one field of 0. Bytes other than digits, commas and
// letters are skipped without ending a number, so a space inside 12 does no harm.
bool RemoteTextReader::take(uint8_t byte, RemoteCommand& out) {
    ++pending;
    if (is_letter(byte)) {
        if (count < remote_field_max) fields[count++] = value;
        out.letter = upper(byte);
        out.count = count;
        // The whole array is copied, so fields beyond count are 0 in the result and nothing
        // remains from an earlier command in out.
        std::memcpy(out.fields, fields, sizeof fields);
        clear();
        return true;
    }
    if (byte >= '0' && byte <= '9') {
        value = saturated_digit(value, uint8_t(byte - '0'));
    } else if (byte == ',') {
        if (count < remote_field_max) fields[count++] = value;
        value = 0;
    }
    return false;
}

int read_remote_commands(const char* text, size_t length, RemoteCommandSink sink, void* context) {
    RemoteTextReader reader;
    RemoteCommand command;
    int executed = 0;
    for (size_t i = 0; text && i < length; ++i) {
        if (reader.take(uint8_t(text[i]), command)) {
            sink(command, context);
            ++executed;
        }
    }
    return executed;
}

// Commands run as soon as their letter is read, so those ahead of an unacceptable byte have
// already taken effect when this returns false.
bool read_osc_remote_commands(const char* text, RemoteCommandSink sink, void* context) {
    if (!text) return false;
    RemoteCommand c;
    uint32_t value = 0;
    bool digit_seen = false;
    int commas = 0;
    for (size_t i = 0; i < osc_remote_text_max; ++i) {
        const uint8_t b = uint8_t(text[i]);
        if (b == 0) return true;
        if (b >= '0' && b <= '9') {
            value = saturated_digit(value, uint8_t(b - '0'));
            digit_seen = true;
        } else if (b == ',') {
            // Keeps commas at 19 or below, so the field stored at the letter stays inside the
            // array.
            if (commas + 1 >= remote_field_max) return false;
            c.fields[commas++] = value;
            value = 0;
        } else if (is_letter(b)) {
            c.fields[commas] = value;
            // 5G gives a count of 1 and G alone gives 0, where the byte-wise reader would give 1.
            c.count = commas + 1 - (digit_seen ? 0 : 1);
            c.letter = upper(b);
            sink(c, context);
            // Cleared so that a shorter command cannot show fields of the one before it; some
            // letters read a field without looking at count.
            c = RemoteCommand{};
            value = 0;
            commas = 0;
            digit_seen = false;
        } else {
            return false;
        }
    }
    return false;
}

bool remote_playback_allowed(uint32_t index) { return index < playback_count; }

// Fields left out must be 0, as both readers leave them, because several letters read them without
// checking count.
void execute_remote_command(const RemoteCommand& c) {
    const uint32_t* f = c.fields;
    if (c.letter == 'H') {
        if (c.count >= 1) execute_remote_h_command(f, c.count);
        return;
    }
    if (c.letter == 'P') {
        if (f[0] >= 1 && f[0] <= max_page_number) call_hook(H::change_page, 0, int(f[0]));
        return;
    }
    if (c.letter == 'V') {
        const uint32_t kind = f[0], value = c.count >= 2 ? f[1] : 0;
        if (kind == 1) engine::engine_post_remote_solo(value != 0);
        if (kind == 2) {
            call_hook(H::set_dbo_state, value != 0);
            // Run after the state change, so that the levels are applied under the new state.
            engine::apply_all_fader_levels();
        }
        if (kind == 3) {
            input_state.add_swap = value != 0;
            refresh_playback_button_modes();
            update_all_playback_legends();
        }
        // Another console's flash buttons: the playback's flash mark.
        if ((kind == 4 || kind == 5) && value >= 1 && remote_playback_allowed(value - 1))
            ps.flash_down[value - 1] = kind == 4 ? 1 : 0;
        return;
    }
    if (c.letter == 'I') {
        // A per cent left out reads as 0.
        if (f[0] >= 1 && f[0] <= patch_channel_count() && f[1] <= 100)
            set_remote_channel_intensity(f[0], uint8_t(f[1] * 255 / 100));
        return;
    }
    if (!std::strchr("ABFGJLRSTU", c.letter)) return;
    // The remaining letters all carry a playback number from 1 in the first field, so 5G acts on
    // index 4.
    if (f[0] == 0 || !remote_playback_allowed(f[0] - 1)) return;
    const uint16_t p = uint16_t(f[0] - 1);
    CueStack* s = loaded_stack(p);
    switch (c.letter) {
        case 'A':
            if (s && !ps.active[p]) activate_playback(p, false, 0);
            break;
        case 'B':
            // Steps back and wraps: with three steps, index 0 goes to 2. An index beyond the end
            // also goes to the last step.
            if (s && s->step_count > 0) {
                const uint16_t cur = ps.current_step[p];
                set_playback_step(p, cur == 0 || cur >= s->step_count ? uint16_t(s->step_count - 1) : uint16_t(cur - 1),
                                  true);
            }
            break;
        case 'F':
            // Steps forward and wraps: with three steps, index 2 goes to 0. The count test also
            // prevents a division by zero.
            if (s && s->step_count > 0) set_playback_step(p, uint16_t((ps.current_step[p] + 1u) % s->step_count), true);
            break;
        case 'G':
            // An inactive playback is started by its first G; further ones go through go_playback.
            if (s) ps.active[p] ? go_playback(p) : activate_playback(p, false, 0);
            break;
        case 'J':
            if (s && s->steps) jump_to_cue(p, s, c.count >= 2 ? f[1] : 0, c.count >= 3 ? f[2] : 0);
            break;
        case 'L':
            if (s) {
                const uint16_t level = per_cent_level(c.count >= 2 ? f[1] : 0);
                set_playback_fader_level(p, level);
                engine::move_fader(p, level);
            }
            break;
        case 'R': release_playback(p, false, false); break;
        case 'S':
            if (s) pause_or_step_back(p, s);
            break;
        case 'T':
            if (s && !ps.active[p]) {
                // The level is set before activation, so the playback starts at full. One that is
                // already active keeps its level.
                set_playback_fader_level(p, 256);
                activate_playback(p, false, 0);
            }
            break;
        case 'U':
            // Works without a loaded stack, as R does, unlike the letters that test s.
            set_playback_fader_level(p, 0);
            release_playback(p, false, false);
            break;
        default: break;
    }
}

int parse_remote_text(const char* text, size_t length) {
    read_remote_commands(text, length, &run_command, nullptr);
    return 1;
}

void run_remote_command_text(const char* text) {
    if (text) read_remote_commands(text, std::strlen(text), &run_command, nullptr);
}

int run_osc_remote_text(const char* text) { return read_osc_remote_commands(text, &run_command, nullptr) ? 1 : 0; }
