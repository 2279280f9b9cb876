#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/patch/prog_info.h"
#include "core/engine/engine_builders.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/status_line.h"
#include "core/programmer/active_values.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/fx_apply.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/level_format.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tap_tempo.h"
#include "core/programmer/time_format.h"
#include "core/services/data_paths.h"
#include "core/show/channel_slots.h"
#include "core/show/selection_order.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/item_operations.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr int enter_key = 13;
constexpr int record_options_window = 22;
constexpr int style_lit = 1, style_usable = 2;
constexpr uint16_t fx_flag_zero_size = 0x4;
constexpr uint16_t wave_width_fx = 0x1000;

constexpr uint64_t all_attributes = ~uint64_t(0);
const SelectChoice fx_reorder_choices[5] = {{0, "Normal"}, {1, "Reverse"}, {2, "Into centre"}, {3, "Centre out"}, {4, "Random"}};

// The attack of a width FX, in tenths of a per cent (the word after the colour system).
uint16_t& attack(FxInstance& f) { return f.extra_words[1]; }

// Bits 9-15 of the flags word hold the parts - 1, 0-127.
void set_parts_field(FxInstance& f, int parts_less_one) {
    f.options = uint16_t((f.options & 0x1FF) | std::clamp(parts_less_one, 0, 127) << 9);
}

int lit(bool on, int style) { return on ? style | style_lit : style; }

uint32_t fx_count() { return programmer_cue ? programmer_cue->fx_count : 0; }

// The cursor row's FX when two or more are in the programmer and the row is not the "All" row.
FxInstance* cursor_fx(int id) {
    ConsoleWindow* w = console_window(id);
    const ProgInfoState& st = prog_info_state_of(id);
    if (fx_count() < 2 || !w || st.view != prog_view_fx || w->columns == 0) return nullptr;
    const ProgFxRow* r = prog_info_fx_row(st, w->cursor / w->columns);
    return r && r->kind != fx_row_all ? r->fx : nullptr;
}

// Every FX an encoder or button changes: the cursor's alone, or all of them.
std::vector<FxInstance*> target_fx(int id) {
    std::vector<FxInstance*> out;
    if (FxInstance* f = cursor_fx(id)) {
        out.push_back(f);
        return out;
    }
    uint32_t n = 0;
    for (FxInstance* f = programmer_cue ? programmer_cue->fx_list : nullptr; f && n < fx_count(); f = f->next, ++n)
        out.push_back(f);
    return out;
}

void button(int id, int b, const char* line1, const char* line2, int style) {
    set_soft_button(b, line1, line2, "", id, b, style);
}

void refresh(int id) {
    prog_info_soft_buttons(id);
    mark_window_dirty(id);
}

// ADD FX and CHANGE FX choose their wave in the show folder's fx folder.
void open_wave_chooser(int id) {
    char folder[512];
    std::snprintf(folder, sizeof folder, "%s/%s", show_dir_path(), "fx");
    if (window_hooks().open_file_chooser) window_hooks().open_file_chooser(id, folder, ".wve", 5);
}

void legend(int id, int encoder, const char* line2, const char* line3) {
    const int n = int(fx_count());
    char line1[24] = "FX";
    FxInstance* f = cursor_fx(id);
    if (n >= 2) {
        if (f && f->wave) std::snprintf(line1, sizeof line1, "%.7s FX", f->wave->name);
        else std::snprintf(line1, sizeof line1, "%s", "All FX");
    }
    set_encoder_legend(encoder, line1, line2, line3, id, encoder, n ? style_usable : 0, 0);
}

}  // namespace

FxInstance* prog_info_current_fx(int id) {
    FxInstance* first = programmer_cue && fx_count() ? programmer_cue->fx_list : nullptr;
    FxInstance* f = cursor_fx(id);
    return f && f->wave ? f : first;
}

int prog_info_encoder_legend(int id, int encoder) {
    if (encoder_owner(encoder, id) != id) return 0;
    FxInstance* f = cursor_fx(id);
    if (!f && programmer_cue) f = programmer_cue->fx_list;
    if (!fx_count()) f = nullptr;
    char value[format_text_capacity + 16] = "";
    switch (encoder) {
    case 400:
        if (f) format_spread_tenths(value, uint16_t(f->spread));
        legend(id, encoder, "Spread", value);
        break;
    case 401:
        if (f) format_parts_bits(value, f->options);
        legend(id, encoder, "Parts", value);
        break;
    case 402:
        if (f && f->wave && (f->wave->flags & wave_width_fx)) {
            std::snprintf(value, sizeof value, "%i%%", f->width / 10);
            legend(id, encoder, "Width", value);
        } else {
            for (const ValueNameEntry& e : fx_direction_table)
                if (f && int(e.id) == fx_direction_id(f)) std::snprintf(value, sizeof value, "%.19s", e.name);
            legend(id, encoder, "Direction", value);
        }
        break;
    case 403:
        if (f) {
            char level[format_text_capacity] = "";
            format_level_percent(level, f->size);
            std::snprintf(value, sizeof value, (f->options & fx_flag_zero_size) ? "%s (0 size)"
                                               : f->size <= 256                 ? "%s"
                                                                                : "%s oversize",
                          level);
        }
        legend(id, encoder, "Size", value);
        break;
    case 405:
        if (f) format_segments(value, f->segments);
        legend(id, encoder, "Segments", value);
        break;
    case 406: {
        if (f) std::snprintf(value, sizeof value, "%d%%", f->xfade / 10);
        legend(id, encoder, "Xfade", value);
        char attack_text[24] = "";
        if (f) {
            if (attack(*f) == 0) std::snprintf(attack_text, sizeof attack_text, "%s", "Even");
            else if (!f->wave || !(f->wave->flags & wave_width_fx)) std::snprintf(attack_text, sizeof attack_text, "%s", "N/A");
            else if (f->width > 499) std::snprintf(attack_text, sizeof attack_text, "%s", "Set Width");
            else std::snprintf(attack_text, sizeof attack_text, "%d%%", attack(*f) / 10);
        }
        set_encoder_shift_legend(encoder, "Attack", attack_text, "", id, encoder, fx_count() ? style_usable : 0);
        const uint16_t taps = prog_info_state_of(id).tap.count;
        set_soft_button(encoder, taps > 3 ? "tap done" : taps ? "tap again" : "tap to time", "", "", id, encoder, 0);
        break;
    }
    case 407:
        if (f) {
            char speed[format_text_capacity] = "";
            format_speed(f->period_ms, speed, 0);
            std::snprintf(value, sizeof value, (f->options & fx_entry_run) ? "%s" : "%s (stop)", speed);
        }
        legend(id, encoder, "Speed", value);
        break;
    default: {
        ProgCellValues v;
        ConsoleWindow* w = console_window(id);
        if (w && prog_info_cell_values(id, w->cursor, &v) && v.value_text[0])
            set_encoder_legend(encoder, v.row_text, v.column_text, v.value_text, id, encoder, style_usable, 0);
        else
            set_encoder_legend(encoder, "", "", "", id, encoder, 0, 0);
        break;
    }
    }
    return 1;
}

void prog_info_soft_buttons(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    if (!fx_in_programmer(st.fx)) st.fx = nullptr;
    const bool fx_view = st.view == prog_view_fx;
    button(id, 200, "VIEW", "LEVELS", lit(st.view == prog_view_levels, 2));
    button(id, 201, "VIEW", "TIMES", lit(st.view == prog_view_simple_times || st.view == prog_view_advanced_times, 2));
    button(id, 202, "VIEW", "FX", lit(fx_view, 0x102));
    button(id, 203, "SIMPLE", "VIEW", lit(!st.adv, 0x202));
    button(id, 204, "ADV", "VIEW", lit(st.adv, 0x102));
    button(id, 205, "LOCATE", "", 0x202);
    button(id, 206, "ADD", "FX", 2);
    set_soft_button_shifted(206, "RELOAD", "FX", "", id, 206, 2);
    button(id, 207, "CHANGE", "FX", 0x102);
    set_soft_button_shifted(207, fx_view ? "SPLIT" : "MAKE", fx_view ? "FX" : "HARD", "", id, 207, 0x102);
    if (fx_view) button(id, 208, "REORDER", "FX", 0x102);
    else button(id, 208, "REC", "OPTIONS", 0x302);
    set_soft_button_shifted(208, fx_view ? "JOIN" : "CAPTURE", fx_view ? "FX" : "INPUT", "", id, 208, fx_view ? 0x102 : 0x302);
    button(id, 209, "SNAP", "SHOT", 0x302);
    set_soft_button_shifted(209, "ACTIVE", "", "", id, 209, 0x302);
    button(id, 210, "CLEAR", "ALL", 0x102);
    button(id, 211, "", "", 0);
    prog_info_remove_legend(id, 211);
    for (int b = 212; b < 220; ++b) button(id, b, "", "", 0);
    for (int e = 400; e < 420; ++e) {
        const char* face = e == 402 ? "dir" : e == 403 ? "size/no size" : e == 406 ? "tap to time" : e == 407 ? "dbl/half" : "";
        set_soft_button(e, face, "", "", id, e, 0);
        if (e < 408) {
            attach_encoder(e, id, e);
            prog_info_encoder_legend(id, e);
        } else {
            set_encoder_legend(e, "", "", "", id, e, 0, 0);
        }
    }
}

int prog_info_remove_legend(int id, int b) {
    ConsoleWindow* w = console_window(id);
    if (!w || soft_button_owner(b, id) != id) return 0;
    const ProgInfoState& st = prog_info_state_of(id);
    const char* line2 = nullptr;
    if (w->columns) {
        const uint32_t row = w->cursor / w->columns, column = w->cursor % w->columns;
        switch (st.view) {
        case prog_view_levels: line2 = column < prog_head_columns ? "HEAD" : "ATTR"; break;
        case prog_view_simple_times: line2 = row < 8 ? nullptr : "TIME"; break;
        case prog_view_advanced_times: line2 = column < prog_head_columns ? "TIMES" : "TIME"; break;
        default:
            if (const ProgFxRow* r = prog_info_fx_row(st, row); r && r->entry >= 0) {
                if (r->kind == fx_row_all) line2 = "ALL FX";
                else if (r->kind == fx_row_name || r->kind == fx_row_parameters) line2 = "FX";
                else if (r->kind == fx_row_attribute || r->kind == fx_row_attribute + 1) line2 = "FX ATTRIB";
                else if (r->kind == fx_row_head) line2 = "FX HEAD";
            }
            break;
        }
    }
    if (line2) button(id, b, "REMOVE", line2, 0x202);
    else button(id, b, "", "", 0x200);
    return 1;
}

void prog_info_button(int id, int b) {
    ProgInfoState& st = prog_info_state_of(id);
    const bool shift = shift_held();
    switch (b) {
    case 200: prog_info_set_view(id, prog_view_levels); break;
    case 201: prog_info_set_view(id, st.adv ? prog_view_advanced_times : prog_view_simple_times); break;
    case 202: prog_info_set_view(id, prog_view_fx); break;
    case 203:
    case 204:
        st.adv = b == 204;
        prog_info_set_view(id, st.view == prog_view_advanced_times && !st.adv  ? uint16_t(prog_view_simple_times)
                               : st.view == prog_view_simple_times && st.adv ? uint16_t(prog_view_advanced_times)
                                                                             : st.view);
        break;
    case 205:
        // SHIFT and CTRL run the lamp and reset macros instead.
        if (shift) call_hook_text(SubsystemHook::run_key_macro, ctrl_held() ? "Lamp off" : "Lamp On");
        else if (ctrl_held()) call_hook_text(SubsystemHook::run_key_macro, "Reset");
        else locate_selected_heads(true);
        mark_all_windows_dirty();
        break;
    case 206:
        if (!selected_head_first) {
            st.zero_size_add = 0;
            post_command_line_message("No selected heads", true);
            return;
        }
        st.pending = prog_pending_add_file;
        st.reload = shift ? 1 : 0;
        open_wave_chooser(id);
        return;
    case 207:
        if (shift && st.view != prog_view_fx) {
            make_selected_heads_hard_values(all_attributes);
            break;
        }
        if (!fx_count()) {
            post_command_line_message("No FX in programmer", true);
            return;
        }
        if (shift && st.view == prog_view_fx) {
            if (!selected_head_first) {
                post_command_line_message("No selected heads", true);
                return;
            }
            split_fx_by_selection(programmer_cue);
            break;
        }
        st.pending = prog_pending_change_file;
        open_wave_chooser(id);
        return;
    case 208:
        if (st.view != prog_view_fx) {
            if (!shift) post_window_message(record_options_window, message_command, command_open, 0);
            return;
        }
        if (shift) {
            if (fx_count()) merge_same_wave_fx(programmer_cue);
            relink_programmer_fx_marks();
            break;
        }
        prog_info_reorder_fx(id);
        break;
    case 209:
        if (shift) make_selected_heads_active(all_attributes);
        else engine::engine_post_snapshot_request(0xffff, 1, 0);
        return;
    case 210:
        clear_programmer(0, false);
        mark_all_windows_dirty();
        break;
    case 211:
        command_mode |= mode_remove;
        apply_command_to_selection(id, 0x800000);
        command_mode &= uint16_t(~mode_remove);
        break;
    default:
        if (b >= 400 && b < 408) prog_info_encoder_button(id, b);
        return;
    }
    refresh(id);
}

void prog_info_encoder_button(int id, int encoder) {
    if (!fx_count()) return;
    const bool shift = shift_held();
    const bool typed = (command_mode & mode_set) && command_line_text[0];
    int v = 0;
    if (typed) std::sscanf(command_line_text, "%i", &v);
    // Encoder 406 reads a crossfade in per cent with decimals.
    float per_cent = 0;
    if (encoder == 406 && typed && std::sscanf(command_line_text, "%f", &per_cent) != 1) per_cent = 0;
    const uint32_t tapped = encoder == 406 && !typed ? tap_tempo(prog_info_state_of(id).tap) : 0;
    for (FxInstance* f : target_fx(id)) {
        uint32_t mask = 0;
        switch (encoder) {
        case 400: {
            int32_t spread = typed ? v * 10 : int32_t(f->spread) + (shift ? -1000 : 1000);
            f->spread = uint32_t(std::max(0, spread));
            mask = 0xF008;
            break;
        }
        case 401: {
            const int parts = (f->options >> 9) & 0x7f;
            const int next = typed ? v - 1 : parts + (shift ? -1 : 1);
            set_parts_field(*f, next);
            mask = 0xF008;
            break;
        }
        case 402:
            if (f->wave && (f->wave->flags & wave_width_fx) && typed) {
                f->width = uint16_t(std::clamp(v * 10, 0, 1000));
                mask = 0xF010;
            } else {
                const int d = fx_direction_id(f);
                if (shift ? d > 0 : d < 15) set_fx_direction(f, d + (shift ? -1 : 1));
                mask = 0xF080;
            }
            break;
        case 403:
            if (typed) f->size = uint16_t(std::clamp(v * 256 / 100, 0, 2047));
            else f->options ^= fx_flag_zero_size;
            mask = 0xF040 | (typed ? 0xF004 : 0);
            break;
        case 405: {
            const int next = typed ? v - 1 : int(f->segments) + (shift ? -1 : 1);
            f->segments = uint16_t(std::clamp(next, 0, 127));
            mask = 0xF088;
            break;
        }
        case 406:
            if (typed) {
                f->xfade = uint16_t(std::clamp(per_cent * 10, 0.0f, 1000.0f));
                mask = 0xF002;
            } else if (tapped) {
                f->period_ms = std::max<uint32_t>(tapped, 10);
                mask = 0xF001;
            }
            break;
        case 407:
            f->period_ms = typed ? parse_speed_entry(command_line_text) : shift ? f->period_ms / 2 : f->period_ms * 2;
            if (f->period_ms < 10) f->period_ms = 10;
            mask = 0xF001;
            break;
        default: break;
        }
        if (mask) compute_fx_step_sizes(f, mask, 0);
    }
    mark_programmer_fx_changed(nullptr);
    mark_window_dirty(id);
    if (typed) {
        clear_command_mode(0);
        clear_message();
    }
    prog_info_encoder_legend(id, encoder);
}

void prog_info_reorder_fx(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    FxInstance* cursor = cursor_fx(id);
    if (!cursor && programmer_cue) cursor = programmer_cue->fx_list;
    if (cursor && cursor->wave && (cursor->wave->flags2 & wave_pixel_map)) return;
    if (!selected_head_first) {
        open_select_dialog(id, "Reorder heads in FX", fx_reorder_choices, 5, 0, nullptr, nullptr);
        st.pending = prog_pending_reorder;
        return;
    }
    FxInstance* first = programmer_cue ? programmer_cue->fx_list : nullptr;
    if (!first || !first->wave || (first->wave->flags2 & wave_pixel_map) || (first->layout_flags & fx_on_groups)) return;
    for (FxInstance* f : target_fx(id)) {
        if (!reorder_fx_heads(f, 0)) {
            open_select_dialog(id, "Reorder heads in FX", fx_reorder_choices, 5, 0, nullptr, nullptr);
            st.pending = prog_pending_reorder;
            break;
        }
        compute_fx_step_sizes(f, 0xF008, 0);
    }
    mark_programmer_fx_changed(nullptr);
    request_programmer_update(0);
    prog_info_encoder_legend(id, 400);
    show_message("Reordered FX", false);
}

void prog_info_reorder_choice(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    close_select_dialog();
    st.pending = prog_pending_none;
    if (!command_line_text[0]) {
        post_command_line_message("Cancelled", false);
        return;
    }
    int mode = 0;
    std::sscanf(command_line_text, "%i", &mode);
    if (!fx_count()) return;
    for (FxInstance* f : target_fx(id)) {
        select_fx_heads(f);
        set_selection_order(uint32_t(mode > 0 && mode < 4 ? mode : 0));
        rebuild_channel_order(false);
        reorder_fx_heads(f, mode);
        compute_fx_step_sizes(f, 0xF008, 0);
    }
    mark_programmer_fx_changed(nullptr);
    request_programmer_update(0);
    prog_info_encoder_legend(id, 400);
    mark_all_windows_dirty();
    show_message("Reordered FX", false);
}

void prog_info_encoder(int id, int encoder) {
    uint32_t param = 0;
    const int32_t d = take_encoder_steps(encoder, param, id);
    ProgInfoState& st = prog_info_state_of(id);
    if (encoder == 404 || (encoder == 405 && st.view == prog_view_advanced_times)) {
        // Relative SET of the selected cells: the step is added to each cell's value.
        char text[24];
        std::snprintf(text, sizeof text, encoder == 404 ? "%i" : "%i/0", int(d));
        set_command_line_text(text);
        uint32_t items[256];
        const int n = window_item_range(id, items, 256);
        st.relative = 1;
        for (int k = 0; k < n; ++k) prog_info_set_value(id, items[k]);
        st.relative = 0;
        if (encoder == 404) clear_message();
        mark_window_dirty(id);
        return;
    }
    if (!fx_count()) {
        mark_window_dirty(id);
        return;
    }
    const bool shift = shift_held();
    for (FxInstance* f : target_fx(id)) {
        uint32_t mask = 0;
        switch (encoder) {
        case 400: f->spread = uint32_t(std::max<int64_t>(0, int64_t(f->spread) + d)), mask = 0xF008; break;
        case 401: {
            set_parts_field(*f, int((f->options >> 9) & 0x7f) + d);
            mask = 0xF008;
            break;
        }
        case 402:
            if (f->wave && (f->wave->flags & wave_width_fx)) {
                f->width = uint16_t(std::clamp(int(f->width) + d, 0, 1000)), mask = 0xF010;
            } else {
                set_fx_direction(f, std::clamp(fx_direction_id(f) + d, 0, 15)), mask = 0xF080;
            }
            break;
        case 403: f->size = uint16_t(std::clamp(int(f->size) + d, 0, shift ? 2047 : 256)), mask = 0xF004; break;
        case 405: f->segments = uint16_t(std::clamp(int(f->segments) + d, 0, 127)), mask = 0xF088; break;
        case 406:
            if (shift) attack(*f) = uint16_t(std::clamp(int(attack(*f)) + d, 0, 1000));
            else f->xfade = uint16_t(std::clamp(int(f->xfade) + d, 0, 1000));
            mask = 0xF002;
            break;
        case 407: f->period_ms = uint32_t(std::max<int64_t>(10, int64_t(f->period_ms) - d)), mask = 0xF001; break;
        default: break;
        }
        if (mask) compute_fx_step_sizes(f, mask, 0);
    }
    mark_programmer_fx_changed(nullptr);
    mark_window_dirty(id);
}

int prog_info_window_proc(int id, int message, uint16_t code, int parameter) {
    ProgInfoState& st = prog_info_state_of(id);
    if (message == message_focus) {
        prog_info_soft_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        if ((parameter & 0x800000) && (parameter & 0xffff) == enter_key) prog_info_enter(id, parameter);
        break;
    case command_soft_button: prog_info_button(id, parameter); break;
    case command_encoder: prog_info_encoder(id, parameter); break;
    case command_layout_value:
        st.adv = (parameter & 0x100) ? 1 : 0;
        prog_info_set_view(id, uint16_t(parameter & 0xff));
        refresh(id);
        break;
    case command_cursor_moved:
        for (int e = 400; e < 408; ++e) prog_info_encoder_legend(id, e);
        prog_info_remove_legend(id, 211);
        break;
    case command_cancel:
        if (st.pending != prog_pending_wave_loaded && st.pending != prog_pending_part_palette) {
            st.pending = prog_pending_none;
            st.zero_size_add = st.groups_add = 0;
        }
        break;
    default: break;
    }
    return 1;
}
