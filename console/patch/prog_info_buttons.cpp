/*
 * Runs the programmer windows' soft buttons 200 to 211 and encoders 400 to 407, both their faces
 * and what they do. prog_info_window_proc receives the window's messages and passes presses and
 * turns to the handlers, which read the view, the ADV flag and the cursor from the window's
 * ProgInfoState and ConsoleWindow. An FX edit goes to the FX under the cursor or, failing that, to
 * the whole programmer list, and is followed by mark_programmer_fx_changed. Actions that need an
 * answer store a pending value in the state and open a chooser or dialog; the answer is handled in
 * a later call.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/patch/prog_info.h"
#include "core/programmer/programmer_update.h"
#include "console/patch/fx_encoder_turns.h"
#include "console/patch/fx_view.h"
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
#include "core/show/selection.h"
#include "core/show/selection_order.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr int enter_key = 13;
constexpr int record_options_window = 22;
// Style values are bit sets: the lit bit is added to a button's base style, and the swatch style
// contains the usable bit.
constexpr int style_lit = 1, style_usable = 2, swatch_style = 0x802;

constexpr uint64_t all_attributes = ~uint64_t(0);
const SelectChoice fx_reorder_names[5] = {{0, "Normal"}, {1, "Reverse"}, {2, "Into centre"}, {3, "Centre out"}, {4, "Random"}};

// For example, lit(true, 0x102) gives 0x103, while lit(false, 0x102) leaves 0x102.
int lit(bool on, int style) { return on ? style | style_lit : style; }

// A non-zero result also proves that programmer_cue is not null, which callers rely on before they
// use the cue.
uint32_t fx_count() { return programmer_cue ? programmer_cue->fx_count : 0; }

// The cursor row's FX when two or more are in the programmer and the row is not the "All" row.
FxInstance* cursor_fx(int id) {
    ConsoleWindow* w = console_window(id);
    const ProgInfoState& st = prog_info_state_of(id);
    // The zero-column test has to come before the division below. With a single FX the result is
    // null too, and target_fx then reaches that FX through the whole list.
    if (fx_count() < 2 || !w || st.view != prog_view_fx || w->columns == 0) return nullptr;
    // The cursor is a cell index counted along the rows: with 6 columns, cell 14 lies in row 2.
    const FxViewRow* r = prog_info_fx_row(id, w->cursor / w->columns);
    return r && r->kind != fx_row_all ? r->fx : nullptr;
}

// Every FX an encoder or button changes: the cursor's alone, or all of them.
std::vector<FxInstance*> target_fx(int id) {
    std::vector<FxInstance*> out;
    if (FxInstance* f = cursor_fx(id)) {
        out.push_back(f);
        return out;
    }
    // The walk ends at the cue's own count as well as at the end of the list, and the result is
    // empty when there is no cue or no FX.
    uint32_t n = 0;
    for (FxInstance* f = programmer_cue ? programmer_cue->fx_list : nullptr; f && n < fx_count(); f = f->next, ++n)
        out.push_back(f);
    return out;
}

// The button number is passed twice, as the button to draw and as its parameter; prog_info_button
// switches on the same numbers.
void button(int id, int b, const char* line1, const char* line2, int style) {
    set_soft_button(b, line1, line2, "", id, b, style);
}

// Faces depend on the view, the ADV flag and the FX present, so the buttons are redrawn together
// with the cells after a change to any of these.
void refresh(int id) {
    prog_info_soft_buttons(id);
    mark_window_dirty(id);
}

// ADD FX and CHANGE FX choose their wave: the chooser of ".wve" files in the show's FX folder, opening on the given wave (null: none).
void open_wave_chooser(int id, const FxWave* current) {
    // Both hooks may be unset, in which case that step is skipped. The current wave is handed over
    // first because the chooser is to open on it.
    if (window_hooks().set_file_chooser_current) window_hooks().set_file_chooser_current(current);
    char folder[512];
    std::snprintf(folder, sizeof folder, "%s/%s", show_dir_path(), "fx");
    if (window_hooks().open_file_chooser) window_hooks().open_file_chooser(id, folder, ".wve", 5);
}

// Style 0 keeps the usual one (usable with an FX, else plain).
void legend(int id, int encoder, const char* line2, const char* line3, int style = 0, int colour = 0) {
    // The first line tells which FX the encoder acts on: plain "FX" when there is at most one,
    // otherwise the first seven characters of the cursor FX's wave name followed by " FX", or "All
    // FX".
    const int n = int(fx_count());
    char line1[24] = "FX";
    FxInstance* f = cursor_fx(id);
    if (n >= 2) {
        if (f && f->wave) std::snprintf(line1, sizeof line1, "%.7s FX", f->wave->name);
        else std::snprintf(line1, sizeof line1, "%s", "All FX");
    }
    set_encoder_legend(encoder, line1, line2, line3, id, encoder, style ? style : n ? style_usable : 0, colour);
}

}  // namespace

// Goes through both programmer windows and changes those that window_item_check accepts. The view
// is set before the refresh because the button faces are drawn from it.
void set_prog_info_update_view() {
    for (const int id : {prog_window_id, prog_info_window_id})
        if (window_item_check(id)) {
            prog_info_set_view(id, prog_view_advanced_times);
            refresh(id);
        }
}

// The cursor's FX counts only if it has a wave; otherwise the first FX of the list is returned,
// and null when the programmer has none. CHANGE FX uses this to pick the wave its chooser opens
// on.
FxInstance* prog_info_current_fx(int id) {
    FxInstance* first = programmer_cue && fx_count() ? programmer_cue->fx_list : nullptr;
    FxInstance* f = cursor_fx(id);
    return f && f->wave ? f : first;
}

int prog_info_encoder_legend(int id, int encoder) {
    // A window that does not own the encoder writes nothing and returns 0, so a window in the
    // background cannot overwrite the legend of another.
    if (encoder_owner(encoder, id) != id) return 0;
    FxInstance* f = cursor_fx(id);
    // Without a cursor FX the values shown are those of the first FX, although a turn or press
    // then changes all of them. A count of zero overrides whatever the list pointer holds.
    if (!f && programmer_cue) f = programmer_cue->fx_list;
    if (!fx_count()) f = nullptr;
    const FxLegendText t = fx_encoder_legend_text(f, encoder);
    const bool times = prog_info_state_of(id).view == prog_view_advanced_times;
    if (encoder == 404 || (encoder == 405 && times)) {
        // The cursor cell; in the advanced times its fade on 404 and its delay on 405.
        ProgCellValues v;
        ConsoleWindow* w = console_window(id);
        // A cell without value text gets a blank legend with style 0, so values from an earlier
        // cursor position do not stay on the encoder.
        if (!w || !prog_info_cell_values(id, w->cursor, &v) || !v.value_text[0]) {
            set_encoder_legend(encoder, "", "", "", id, encoder, 0, 0);
        } else if (times) {
            // Advanced times show two values of one cell: encoder 404 takes the fade from text4
            // and encoder 405 the delay from text5. The name is cut to 39 characters so that it
            // fits the 48-byte buffer with " delay" and the terminator.
            const bool delay = encoder == 405;
            char name[48];
            std::snprintf(name, sizeof name, delay ? "%.39s delay" : "%.39s fade", v.column_text);
            set_encoder_legend(encoder, v.row_text, name, delay ? v.text5 : v.text4, id, encoder, style_usable, 0);
        } else {
            set_encoder_legend(encoder, v.row_text, v.column_text, v.value_text, id, encoder, style_usable, 0);
        }
        return 1;
    }
    switch (encoder) {
    case 401:
    // Encoder 405 gets here only outside the advanced times, where it belongs to the FX and not to
    // the cell.
    case 405:
        legend(id, encoder, t.name, t.value);
        // Parts and segments step in whole notches on fine encoders.
        set_encoder_slow(encoder);
        break;
    case 400:
        // A pixel-map FX's spread is the hue it starts from: a swatch of that colour.
        if (f && colour_mix_fx(*f)) legend(id, encoder, "Colour", "", swatch_style, int(colour_mix_fx_colour(*f)));
        else legend(id, encoder, t.name, t.value);
        break;
    case 402:
    case 403:
    case 407: legend(id, encoder, t.name, t.value); break;
    case 406: {
        legend(id, encoder, t.name, t.value);
        set_encoder_shift_legend(encoder, "Attack", t.attack, "", id, encoder, fx_count() ? style_usable : 0);
        const uint16_t taps = prog_info_state_of(id).tap.count;
        // The face follows the number of taps: "tap to time" at 0, "tap again" from 1 to 3, and
        // "tap done" from 4 on.
        set_soft_button(encoder, taps > 3 ? "tap done" : taps ? "tap again" : "tap to time", "", "", id, encoder, 0);
        break;
    }
    default: break;
    }
    return 1;
}

void prog_info_soft_buttons(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    // The stored FX pointer is dropped once the cue no longer contains that FX, so later code does
    // not follow a pointer to an FX that has been removed.
    if (!cue_has_fx_instance(programmer_cue, st.fx)) st.fx = nullptr;
    const bool fx_view = st.view == prog_view_fx;
    button(id, 200, "VIEW", "LEVELS", lit(st.view == prog_view_levels, 2));
    button(id, 201, "VIEW", "TIMES", lit(st.view == prog_view_simple_times || st.view == prog_view_advanced_times, 2));
    button(id, 202, "VIEW", "FX", lit(fx_view, 0x102));
    button(id, 203, "SIMPLE", "VIEW", lit(!st.adv, 0x202));
    button(id, 204, "ADV", "VIEW", lit(st.adv, 0x102));
    button(id, 205, "LOCATE", "", 0x202);
    button(id, 206, "ADD", "FX", 2);
    // Shifted faces are separate from the plain ones and are set after them. prog_info_button
    // reads the SHIFT key itself, so a change to a shifted face needs the matching change there.
    set_soft_button_shifted(206, "RELOAD", "FX", "", id, 206, 2);
    button(id, 207, "CHANGE", "FX", 0x102);
    set_soft_button_shifted(207, fx_view ? "SPLIT" : "MAKE", fx_view ? "FX" : "HARD", "", id, 207, 0x102);
    if (fx_view) {
        // A pixel-map FX or an FX on groups keeps its own order.
        const FxInstance* f = cursor_fx(id);
        // With no single FX under the cursor, the first one decides whether REORDER is offered.
        // Only the plain face goes blank; JOIN FX is set below and stays available.
        if (!f && programmer_cue && fx_count()) f = programmer_cue->fx_list;
        const bool fixed = f && ((f->wave && (f->wave->flags2 & wave_pixel_map)) || (f->layout_flags & fx_on_groups));
        if (fixed) button(id, 208, "", "", 0x100);
        else button(id, 208, "REORDER", "FX", 0x102);
    } else {
        button(id, 208, "REC", "OPTIONS", 0x302);
    }
    set_soft_button_shifted(208, fx_view ? "JOIN" : "CAPTURE", fx_view ? "FX" : "INPUT", "", id, 208, fx_view ? 0x102 : 0x302);
    button(id, 209, "SNAP", "SHOT", 0x302);
    set_soft_button_shifted(209, "ACTIVE", "", "", id, 209, 0x302);
    button(id, 210, "CLEAR", "ALL", 0x102);
    button(id, 211, "", "", 0);
    // The blank face above stays if this call returns early; otherwise the button names what
    // REMOVE would take at the cursor.
    prog_info_remove_legend(id, 211);
    for (int b = 212; b < 220; ++b) button(id, b, "", "", 0);
    reset_encoder_order();
    for (int e = 400; e < 420; ++e) {
        const char* face = e == 402 ? "dir" : e == 403 ? "size/no size" : e == 406 ? "tap to time" : e == 407 ? "dbl/half" : "";
        // This default face has to come before the legend call, which replaces it on encoder 406
        // with the state of the tapping.
        set_soft_button(e, face, "", "", id, e, 0);
        if (e < 408) {
            // Attaching comes before the legend because prog_info_encoder_legend writes nothing
            // unless encoder_owner reports this window. Encoders 408 to 419 get only blank texts.
            attach_encoder(e, id, e);
            prog_info_encoder_legend(id, e);
        } else {
            set_encoder_legend(e, "", "", "", id, e, 0, 0);
        }
    }
    soft_button_owner_window = id;
}

// Draws REMOVE with the kind of thing under the cursor, or a blank face when the row has nothing
// to remove. Returns 0 without drawing if the window is missing or does not own the button.
int prog_info_remove_legend(int id, int b) {
    ConsoleWindow* w = console_window(id);
    if (!w || soft_button_owner(b, id) != id) return 0;
    const ProgInfoState& st = prog_info_state_of(id);
    const char* line2 = nullptr;
    if (w->columns) {
        const uint32_t row = w->cursor / w->columns, column = w->cursor % w->columns;
        switch (st.view) {
        // The leading head columns stand for the whole head, and the columns after them for one
        // attribute of it.
        case prog_view_levels: line2 = column < prog_head_columns ? "HEAD" : "ATTR"; break;
        // Rows 0 to 7 hold the general times, which can be set but not removed.
        case prog_view_simple_times: line2 = row < 8 ? nullptr : "TIME"; break;
        case prog_view_advanced_times: line2 = column < prog_head_columns ? "TIMES" : "TIME"; break;
        default:
            // Rows with a negative entry have nothing behind them to remove, so they leave the
            // face blank.
            if (const FxViewRow* r = prog_info_fx_row(id, row); r && r->entry >= 0) {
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

// How a case ends matters: those that break reach the refresh at the bottom, while those that
// return leave the faces and the window as they are or have already dealt with them.
void prog_info_button(int id, int b) {
    ProgInfoState& st = prog_info_state_of(id);
    const bool shift = shift_held();
    switch (b) {
    case 200: prog_info_set_view(id, prog_view_levels); break;
    case 201: prog_info_set_view(id, st.adv ? prog_view_advanced_times : prog_view_simple_times); break;
    case 202: prog_info_set_view(id, prog_view_fx); break;
    case 203:
    case 204:
        // The flag changes first and the view is then matched to it: simple times become advanced
        // or the reverse, while levels and FX keep their view and only show more or less detail.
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
        if (!selected_head_list.first) {
            // Adding ends here, so the zero-size request is cleared; otherwise it would carry over
            // to the next ADD FX.
            st.zero_size_add = 0;
            post_command_line_message("No selected heads", true);
            return;
        }
        // The pending value is stored before the chooser opens, so the chosen file can be
        // recognised as an added FX. SHIFT turns the add into a reload.
        st.pending = prog_pending_add_file;
        st.reload = shift ? 1 : 0;
        open_wave_chooser(id, nullptr);
        return;
    case 207:
        // Making values hard works on the selected heads and needs no FX, so it is handled before
        // the test for an empty FX list.
        if (shift && st.view != prog_view_fx) {
            make_selected_heads_hard_values(all_attributes);
            break;
        }
        if (!fx_count()) {
            post_command_line_message("No FX in programmer", true);
            return;
        }
        if (shift && st.view == prog_view_fx) {
            if (!selected_head_list.first) {
                post_command_line_message("No selected heads", true);
                return;
            }
            split_fx_by_selection(programmer_cue);
            break;
        }
        // Plain CHANGE FX works in every view. The chooser starts at the wave of the current FX,
        // or at none if that FX has no wave.
        st.pending = prog_pending_change_file;
        {
            const FxInstance* f = prog_info_current_fx(id);
            open_wave_chooser(id, f ? f->wave : nullptr);
        }
        return;
    case 208:
        if (st.view != prog_view_fx) {
            // CAPTURE INPUT: the DMX input of the selected heads comes into the programmer.
            if (shift) request_input_capture();
            else {
                // Opened on its own request: it closes again when the command mode ends.
                command_state.record_options_on_request = 1;
                post_window_message(record_options_window, message_command, command_open, 0);
            }
            return;
        }
        if (shift) {
            // Merging needs at least one FX, but the marks are relinked either way.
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
        // The remove mode is switched on just for this call, so the selected cells are treated as
        // if REMOVE had been entered. Only that bit is cleared afterwards and the other command
        // modes stay as they were.
        command_mode |= mode_remove;
        apply_command_to_selection(id, 0x800000);
        command_mode &= uint16_t(~mode_remove);
        break;
    default:
        // Encoder presses arrive here with numbers 400 to 407. Their handler marks the window
        // itself, so the refresh below is not needed.
        if (b >= 400 && b < 408) prog_info_encoder_button(id, b);
        return;
    }
    refresh(id);
}

void prog_info_encoder_button(int id, int encoder) {
    if (!fx_count()) return;
    const bool shift = shift_held();
    // A typed value counts only in SET mode with text on the command line; text alone leaves the
    // press with its ordinary meaning.
    const bool typed = (command_mode & mode_set) && command_line_text[0];
    int v = 0;
    if (typed) std::sscanf(command_line_text, "%i", &v);
    // Encoder 406 reads a crossfade in per cent with decimals.
    float per_cent = 0;
    // The text is read a second time because the integer above loses the decimals: "12.5" gives 12
    // there and 12.5 here. Text that is not a number gives 0.
    if (encoder == 406 && typed && std::sscanf(command_line_text, "%f", &per_cent) != 1) per_cent = 0;
    // A tap is taken once per press, before the loop, so every target receives the same time and
    // one press is not counted once per FX.
    const uint32_t tapped = encoder == 406 && !typed ? tap_tempo(prog_info_state_of(id).tap) : 0;
    FxPress press;
    press.shift = shift;
    press.typed = typed;
    press.value = v;
    press.per_cent = per_cent;
    press.text = command_line_text;
    press.tapped_ms = tapped;
    for (FxInstance* f : target_fx(id)) press_fx_parameter(*f, encoder, press);
    mark_programmer_fx_changed(nullptr);
    mark_window_dirty(id);
    // Only a press that used the typed value ends the SET command; other presses leave the command
    // line alone.
    if (typed) {
        clear_command_mode(0);
        clear_message();
    }
    prog_info_encoder_legend(id, encoder);
}

// Reorders at once when heads are selected, and otherwise asks for one of the five orders. An
// answer to the dialog is handled by prog_info_reorder_choice.
void prog_info_reorder_fx(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    FxInstance* cursor = cursor_fx(id);
    if (!cursor && programmer_cue) cursor = programmer_cue->fx_list;
    // A pixel-map FX under the cursor stops this before the dialog can open.
    if (cursor && cursor->wave && (cursor->wave->flags2 & wave_pixel_map)) return;
    if (!selected_head_list.first) {
        open_select_dialog(id, "Reorder heads in FX", fx_reorder_names, 5, 0, nullptr, nullptr);
        st.pending = prog_pending_reorder;
        return;
    }
    FxInstance* first = programmer_cue ? programmer_cue->fx_list : nullptr;
    if (!first || !first->wave || (first->wave->flags2 & wave_pixel_map) || (first->layout_flags & fx_on_groups)) return;
    for (FxInstance* f : target_fx(id)) {
        // Mode 0 is tried on the present selection. If an FX refuses it, the loop stops there and
        // the operator is asked for an order instead.
        if (!reorder_fx_heads(f, 0)) {
            open_select_dialog(id, "Reorder heads in FX", fx_reorder_names, 5, 0, nullptr, nullptr);
            st.pending = prog_pending_reorder;
            break;
        }
        // The step sizes are worked out again after the heads have their new order, not before.
        compute_fx_step_sizes(f, 0xF008, 0);
    }
    mark_programmer_fx_changed(nullptr);
    request_programmer_update(0);
    prog_info_encoder_legend(id, 400);
    show_message("Reordered FX", false);
}

void prog_info_reorder_choice(int id) {
    ProgInfoState& st = prog_info_state_of(id);
    // The dialog is closed and the pending value cleared before anything is checked, so no return
    // below leaves a choice waiting.
    close_select_dialog();
    st.pending = prog_pending_none;
    // An empty command line means that no order was chosen, so the FX stay untouched.
    if (!command_line_text[0]) {
        post_command_line_message("Cancelled", false);
        return;
    }
    int mode = 0;
    std::sscanf(command_line_text, "%i", &mode);
    if (!fx_count()) return;
    for (FxInstance* f : target_fx(id)) {
        // The order of these calls matters: the FX's heads are selected, the selection is put in
        // order, the channel order is rebuilt from it, and only then are the heads reordered.
        select_fx_heads(f);
        // Normal is channel order; the others (Random included) reorder the FX's own order.
        if (mode > 0 && mode <= 4) set_selection_order(uint32_t(mode));
        else sort_selection_by_channel();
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
    // The steps are taken before any branch, so they are used up even when there is no FX to turn.
    const int32_t d = take_encoder_steps(encoder, param, id);
    ProgInfoState& st = prog_info_state_of(id);
    if (encoder == 404 || (encoder == 405 && st.view == prog_view_advanced_times)) {
        // Relative SET of the selected cells: the step is added to each cell's value.
        char text[24];
        // A turn of 3 gives "3" on encoder 404 and "3/0" on encoder 405, where the delay takes the
        // step and the fade changes by nothing.
        std::snprintf(text, sizeof text, encoder == 404 ? "%i" : "%i/0", int(d));
        set_command_line_text(text);
        // The flag covers just the loop below. Left on, it would make the next typed SET add to
        // the values instead of replacing them.
        st.relative = 1;
        // The chosen items one by one, each with its place in the run as the framework's
        // operations count it (FAN reads it).
        ConsoleWindow* w = console_window(id);
        uint32_t item = 0;
        for (uint32_t n = 0; w && window_item_range(id, &item, n); ++n) {
            w->op_row = uint16_t(n);
            prog_info_set_value(id, item);
        }
        // The place in the run is put back to 0 so that a later single SET does not start from the
        // last item's position.
        if (w) w->op_row = 0;
        st.relative = 0;
        if (encoder == 404) clear_message();
        mark_window_dirty(id);
        return;
    }
    // Encoder 404 has already been handled, so cells can be changed without any FX; the remaining
    // encoders have nothing to act on.
    if (!fx_count()) {
        mark_window_dirty(id);
        return;
    }
    const bool shift = shift_held();
    for (FxInstance* f : target_fx(id)) turn_fx_parameter(*f, encoder, d, shift, UINT32_MAX);
    mark_programmer_fx_changed(nullptr);
    mark_window_dirty(id);
}

// Returns 1 for every message, including those it ignores. Focus redraws the whole button set,
// since the buttons are shared between windows.
int prog_info_window_proc(int id, int message, uint16_t code, int parameter) {
    ProgInfoState& st = prog_info_state_of(id);
    if (message == message_focus) {
        prog_info_soft_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // Enter counts only with bit 0x800000 set: 0x80000D passes, but a plain 13 does not.
        if ((parameter & 0x800000) && (parameter & 0xffff) == enter_key) prog_info_enter(id, parameter);
        break;
    case command_soft_button: prog_info_button(id, parameter); break;
    case command_encoder: prog_info_encoder(id, parameter); break;
    case command_layout_value:
        // The parameter packs two values: the low byte is the view and bit 0x100 the ADV flag, so
        // 0x102 means view 2 with ADV on.
        st.adv = (parameter & 0x100) ? 1 : 0;
        prog_info_set_view(id, uint16_t(parameter & 0xff));
        refresh(id);
        break;
    case command_cursor_moved:
        // The legends and the REMOVE face describe the cell under the cursor, so they are renewed
        // when it moves.
        for (int e = 400; e < 408; ++e) prog_info_encoder_legend(id, e);
        prog_info_remove_legend(id, 211);
        break;
    case command_cancel:
        // Two pending states outlive a cancel, and with them the add flags: a loaded wave and a
        // part palette choice.
        if (st.pending != prog_pending_wave_loaded && st.pending != prog_pending_part_palette) {
            // A cancelled UPDATE choice writes nothing.
            if (st.pending == prog_pending_update_choice) abandon_update();
            st.pending = prog_pending_none;
            st.zero_size_add = st.groups_add = 0;
        }
        break;
    default: break;
    }
    return 1;
}
