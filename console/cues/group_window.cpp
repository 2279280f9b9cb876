/*
 * Runs a list window with two views, one of 5000 group items and one of patched or selected heads,
 * and turns its keys, soft buttons and encoders into selection, intensity, locate, park and group
 * edits. group_window_init hooks the callbacks up; after that group_window_proc takes the
 * messages, while the title draw refreshes the item count that the cell text and cursor depend on.
 * Both views share the window's cursor, so handlers test the view before they read an item as a
 * group or a head. Item n is group n + 1. The park question, the heads mode and the random order
 * mark live in one file-level state that spans several messages.
 */
#include "console/cues/group_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/cues/store_window.h"
#include "core/heads/attributes.h"
#include "core/heads/gel_table.h"
#include "core/heads/personality.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/active_values.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/level_format.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/head_tag_colour.h"
#include "core/programmer/palette_tools.h"
#include "core/programmer/park.h"
#include "core/programmer/undo.h"
#include "core/show/channel_slots.h"
#include "core/show/group_seam.h"
#include "core/show/groups.h"
#include "core/show/head_icons.h"
#include "core/show/keypad_parse.h"
#include "core/programmer/level_commands.h"
#include "core/show/selection.h"
#include "core/show/selection_order.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/prog_info.h"
#include "console/setup/outputs_window.h"
#include "console/windows/boxs.h"
#include "console/windows/encoder_order.h"
#include "console/windows/item_operations.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_prompts.h"
#include "console/windows/window_records.h"

namespace {

// Items run from 0 to 4999 and stand for groups 1 to 5000, so callbacks test the item against this
// before adding 1.
constexpr uint32_t group_items = 5000;
// These values are the low byte of the window's view, the index into view_names and the offset of
// buttons 200 and 201, so all three must change together.
constexpr uint16_t view_groups = 0, view_heads = 1;
constexpr int heads_all = 0, heads_selected = 1;
constexpr int32_t state_excluded = 7;
constexpr uint32_t intensity = 0;
constexpr uint32_t option_confirmation_requests = 45, never_confirm = 1;
constexpr uint32_t automatic_grid_base = 101;   // group g's own grid is 100 + g

const char view_names[2][16] = {"GROUPS", "HEADS"};

// One copy serves the window whatever id is passed in, and group_window_init puts it back to these
// defaults.
struct GroupWindowState {
    int heads_mode = heads_all;
    // Set when the park question is asked; the next Enter clears it whatever the answer, so a
    // stale question cannot swallow a later Enter.
    bool park_pending = false;
    bool random_order = false;   // RANDOM SELECT shuffled the selection since the last order step
};

// Indexed by selection_order_state modulo 4, so the order of the names must follow the order of
// the states.
const char* const order_names[4] = {"Normal", "Reversed", "Into centre", "Centre out"};
GroupWindowState state;

// The high byte of the view word is masked off, and a window that does not exist reads as the
// GROUPS view.
uint16_t view_of(int id) {
    const ConsoleWindow* w = console_window(id);
    return w ? uint16_t(w->view & 0xff) : view_groups;
}

// Walks the whole list on each call; the title draw uses the count as the number of items in the
// All mode.
uint32_t patched_heads() {
    uint32_t n = 0;
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) ++n;
    return n;
}

// The head of item n in the HEADS view.
ChannelSlot* head_of_item(uint32_t n) {
    // The count is tested before the lookup, so an item left over from a longer selection gives
    // null instead of an out of range index.
    if (state.heads_mode == heads_selected) return n < count_selected_heads() ? nth_selected_head(n) : nullptr;
    // The walk stops at the end of the list, so an item past the last patched head gives null, and
    // callers must test for it. The cost grows with the item number.
    ChannelSlot* s = patched_head_list;
    for (uint32_t k = 0; s && k < n; ++k) s = s->next_patched;
    return s;
}

bool excluded(const ChannelSlot& s) { return (s.selection_flags & SEL_EXCLUDED) != 0; }

constexpr uint16_t generic_dimmer_id = 1;
constexpr uint32_t head_icon_kind = 0x21;        // top byte of the built-in head icons

// Gel 0 counts as no gel, and the upper bound keeps the number a valid index into gel_table.
bool dimmer_with_gel(const ChannelSlot* h) {
    return h && h->personality && h->personality->id == generic_dimmer_id && h->gel != 0 && h->gel < gel_count;
}

void put_gel_colour(WindowCell* cell, const ChannelSlot& h) {
    // A gel number outside the table falls back to white.
    cell->media = h.gel < gel_count ? gel_table[h.gel].colour : 0xffffff;
    // media holds either a colour or an icon, so the picture flag must go when the dot flag comes,
    // or the colour would be taken for an icon number.
    cell->cell_flags = uint16_t((cell->cell_flags | cell_colour_dot) & ~cell_picture);
    cell->paint_flags &= uint16_t(~cell_corner_colour);
}

// A cell's picture: the head's display colour when it has one, else the icon.
void put_head_picture(WindowCell* cell, uint32_t head, uint32_t icon) {
    // Both colour marks are cleared first, so that an icon stored in media below is not also
    // flagged as a colour.
    cell->cell_flags &= uint16_t(~cell_colour_dot);
    cell->paint_flags &= uint16_t(~cell_corner_colour);
    uint32_t colour = 0;
    if (head && get_head_display_colour(head, &colour)) {
        cell->media = colour;
        cell->cell_flags &= uint16_t(~cell_picture);
        cell->paint_flags |= cell_corner_colour;
    } else if (icon) {
        cell->media = icon;
        cell->cell_flags |= cell_picture;
    }
}

// The element choice a group keeps: ".all" when it holds every element after the first.
const char* subselection_suffix(const Group& g) {
    // No stored choice gives no suffix. Element 0 is left out of the test, and at least three
    // entries are needed for ".all": entries 0, 5, 6 give ".all", while 0, 5, 0 give ".".
    if (!g.subselection || g.subselection_count == 0) return "";
    bool all = g.subselection_count >= 3;
    for (uint32_t k = 1; all && k < g.subselection_count; ++k) all = g.subselection[k] != 0;
    return all ? ".all" : ".";
}

void all_dirty() { mark_all_windows_dirty(); }

// Takes a level from 0 to 255, not a percentage, and marks all windows because other windows may
// show the level too.
void set_intensity(uint32_t value) {
    set_selected_heads_attribute(intensity, value, nullptr, 0);
    all_dirty();
}

void group_encoder_legends(int id);

// Soft buttons and the encoders the window uses.
void group_window_soft_buttons(int id) {
    const bool heads = view_of(id) == view_heads;
    // The second pair of texts names what the button does with SHIFT held, matching the shift
    // branches in group_window_button. The lowest bit of the third value is set on the button of
    // the view now shown.
    const StoreButton buttons[] = {
        {200, "VIEW", "GROUPS", heads ? 0x002 : 0x003},
        {201, "VIEW", "HEADS", heads ? 0x103 : 0x102},
        {202, "VIEW", "PLOT", 0x302},
        {203, "LTP", "LOCATE", 0x002, "ACTIVE", ""},
        {204, "INT", "@ FULL", 0x002, "INT", "@ ZERO"},
        {205, "LOCATE", "", 0x102, "LAMP", "ON"},
        {206, "ADD", "FX", 0x002, "RELOAD", "FX"},
        {207, "ADD", "GROUP FX", 0x102, "ADD", "FX 0 SIZE"},
        {208, heads ? "" : "VIEW", heads ? "" : "GRID", heads ? 0 : 0x302},
        {209, "DESELECT", "ALL", 0x202, "RANDOM", "SELECT"},
        {210, "CLEAR", "ALL", 0x102, "CLEAR", "SELECTED"},
        {211, "PARK", "", 0x202, "UNPARK", ""},
    };
    // In the encoder modes that keep position, colour and beam on the encoders, those windows keep
    // them unless SHIFT or GROUP is held.
    const bool keep = palette_window_keeps_encoders() && !key_held(key_group);
    store_label_buttons(id, buttons, int(sizeof buttons / sizeof buttons[0]), true, !keep);
    // The labels are stored by now, but with the encoders kept elsewhere none may be attached
    // here.
    if (keep) return;
    reset_encoder_order();
    set_soft_button(407, "100-50-0%", "", "", id, 407, 0);
    attach_encoder(407, id, 407);
    set_soft_button(404, "norm/rev", "", "", id, 404, 2);
    attach_encoder(404, id, 404);
    if (heads) {
        set_soft_button(400, "All/Sel", "", "", id, 400, 2);
        attach_encoder(400, id, 400);
    }
    // Must follow the attach calls, because legends are written just for encoders this window
    // owns.
    group_encoder_legends(id);
}

// The legends of the encoders attached to the window; every title draw refreshes them, so that
// the intensity follows selections and levels made elsewhere.
void group_encoder_legends(int id) {
    // A title draw can come while another window holds an encoder; the ownership test keeps this
    // window from writing over that legend.
    auto attached = [id](int e) { return encoder_owner(e, id) == id; };
    if (attached(404))
        set_encoder_legend(404, "Selection",
                           state.random_order ? "Random" : order_names[selection_state.selection_order_state % 4], "",
                           id, 404, 2, 0);
    if (attached(400) && view_of(id) == view_heads)
        set_encoder_legend(400, state.heads_mode == heads_selected ? "Selected" : "All", "Heads", "", id, 400, 2, 0);
    if (!attached(407)) return;
    if (!count_selected_heads()) {
        set_encoder_legend(407, "No selected", "Heads", "", id, 407, 0, 0);
    } else {
        // SHIFT shows a 16-bit intensity's coarse and fine bytes.
        char level[format_text_capacity] = "";
        uint32_t value = 0;
        int bytes = 0;
        if (get_selected_attribute_value16(intensity, &value, &bytes) && bytes > 0) {
            // The coarse part is the top byte of the value. With two bytes and a value of 33023,
            // coarse is 33023 >> 8 = 128 and the fine byte is 255, so SHIFT shows "128-255".
            const uint32_t coarse = bytes >= 2 ? (value >> ((bytes - 1) * 8)) & 0xff : value;
            if (shift_held() && bytes == 2) std::snprintf(level, sizeof level, "%03u-%03u", coarse, value & 0xff);
            else format_level_percent(level, uint16_t(coarse));
        } else {
            format_level_percent(level, get_selected_attribute_value(intensity));
        }
        set_encoder_legend(407, "Sel Heads", "Intensity", level, id, 407, 2, 0);
    }
}

// Button 407: intensity full, half or zero by where the first selected head stands; REMOVE or SET
// held takes the intensity out of the programmer or makes it active instead.
void step_intensity(int id) {
    // REMOVE is tested before SET, so it wins when both keys are held.
    if (key_held(key_remove)) {
        remove_attribute_from_programmer(intensity);
        return;
    }
    if (key_held(key_set)) {
        activate_attribute(intensity);
        return;
    }
    // In SET mode a typed number is a percentage for the intensity, and it takes the place of the
    // stepping below.
    if ((command_mode & mode_set) && command_line_text[0]) {
        const long p = std::strtol(command_line_text, nullptr, 10);
        // Above 100 nothing is stored, and the typed text and the SET mode stay as they are.
        if (p > 100) return;
        // Negative input becomes 0. Whole number division turns 50 into 12750 / 100 = 127, which
        // is the exact half level the stepping below tests for.
        set_intensity(uint32_t(p < 0 ? 0 : p) * 255 / 100);
        post_command_line_message("Stored value to attribute", false);
        group_window_soft_buttons(id);
        clear_command_mode(1);
        return;
    }
    // The level 127 is the middle stop. Without SHIFT the steps run 255, 127, 0 and back to 255;
    // with SHIFT they run 0, 127, 255 and back to 0. A level between stops joins the cycle: 200
    // goes to 127, or to 0 with SHIFT.
    const uint8_t i = get_selected_attribute_value(intensity);
    if (shift_held()) set_intensity(i < 127 ? 127 : i == 127 ? 255 : 0);
    else set_intensity(i < 127 ? 255 : i == 127 ? 0 : 127);
}

// Reached from both soft button presses and released held buttons. SHIFT is read once at the
// start, so one press keeps one meaning throughout.
void group_window_button(int id, int b) {
    const bool shift = shift_held();
    switch (b) {
    case 200:
    // Button 200 gives view 0 and button 201 gives view 1. The view change redraws the buttons
    // itself, hence the direct return.
    case 201: group_window_set_view(id, uint16_t(b - 200), 0); return;
    case 202: post_window_message(38, message_command, command_open, 0); return;
    case 203:
        if (shift) make_selected_heads_active(~uint64_t(0));
        else locate_selected_heads(false);
        all_dirty();
        break;
    case 204: set_intensity(shift ? 0 : 255); break;
    case 205:
        // SHIFT runs the lamp on macro, SHIFT with CTRL lamp off, and CTRL alone the reset macro;
        // with neither key the heads are located.
        if (shift) call_hook_text(SubsystemHook::run_key_macro, ctrl_held() ? "Lamp off" : "Lamp On");
        else if (ctrl_held()) call_hook_text(SubsystemHook::run_key_macro, "Reset");
        else locate_selected_heads(true);
        all_dirty();
        break;
    case 206: add_fx_in_prog_info(false); break;
    case 207: add_fx_in_prog_info(true); break;
    case 208: {
        // The cursor group's automatic grid, in the OUTPUTS window.
        if (view_of(id) != view_groups) break;
        const ConsoleWindow* w = console_window(id);
        // The cursor counts from 0, so cursor 4 is group 5 and opens grid 101 + 4 = 105.
        open_outputs_grid_view(uint16_t(automatic_grid_base + (w ? w->cursor : 0)));
        post_window_message(outputs_window_id, message_command, command_open, 0);
        return;
    }
    case 209:
        if (shift) set_selection_order(order_random);
        else deselect_all_heads();
        // SHIFT marks the order as random and a deselect clears the mark. It must be set before
        // the buttons are redrawn, since the encoder legend reads it.
        state.random_order = shift;
        rebuild_channel_order(false);
        group_window_soft_buttons(id);
        all_dirty();
        break;
    case 210:
        // Mode 2 goes with the CLEAR SELECTED label and mode 0 with CLEAR ALL.
        clear_programmer(shift ? 2 : 0, false);
        all_dirty();
        break;
    case 211:
        // Unparking asks nothing; parking asks first unless the setup option turns confirmations
        // off.
        if (shift) {
            park_selected_heads(false);
            all_dirty();
        } else if (setup_value(option_confirmation_requests) == never_confirm) {
            park_selected_heads(true);
            all_dirty();
        } else {
            // The parking itself is done in enter, when the answer to this question comes in.
            state.park_pending = true;
            store_ask(id, "Park selected heads?");
        }
        break;
    case 400:
        if (view_of(id) != view_heads) break;
        // Changes which heads the items stand for; the title draw that follows recounts them and
        // brings the cursor back into range.
        state.heads_mode = state.heads_mode == heads_all ? heads_selected : heads_all;
        group_window_soft_buttons(id);
        mark_window_dirty(group_window_id);
        break;
    case 403:
        if (view_of(id) != view_groups) break;
        for (uint32_t g = 1; g < group_items; ++g)
            if (Group* group = group_at(g)) group->icon = group_icon_id(g);
        mark_window_dirty(group_window_id);
        post_command_line_message("Recreated group icons", false);
        break;
    case 404:
        step_selection_order();
        // A step leaves the shuffled order, so the legend must return to the named order before it
        // is redrawn.
        state.random_order = false;
        rebuild_channel_order(false);
        group_window_soft_buttons(id);
        all_dirty();
        break;
    case 405: store_scroll_pressed(id); break;
    case 407:
        step_intensity(id);
        all_dirty();
        break;
    default: break;
    }
}

// Encoder 405 scrolls and 407 changes the intensity; turns of the others do nothing, as those act
// on their button press.
void encoder(int id, int e) {
    if (e == 405) return store_scroll_turned(id);
    if (e != 407) return;
    uint32_t param = 0;
    const int32_t steps = take_encoder_steps(407, param, id);
    if (!steps) return;
    // With REMOVE held a turn in either direction takes the intensity out of the programmer,
    // whatever the number of steps.
    if (key_held(key_remove)) remove_attribute_from_programmer(intensity);
    else adjust_selected_heads_attribute(intensity, steps, nullptr, false);
    group_window_soft_buttons(id);
    all_dirty();
}

// A held key's repeats carry this bit in the key word.
constexpr int key_repeat_bit = 0x400000;

// The order of the cases matters: a waiting park question comes first, then a typed selection
// outside any command mode, then a head copy, and last the general command on the chosen items.
void enter(int id, int parameter) {
    // This Enter belongs to the question. An answer other than yes cancels the parking, and either
    // way nothing below runs.
    if (state.park_pending) {
        state.park_pending = false;
        if (store_take_yes_answer()) {
            park_selected_heads(true);
            all_dirty();
            clear_command_line_message();
        }
        return;
    }
    const char* typed = command_line_text;
    // With a command mode active the typed text is that command's argument, so it must not be read
    // as a selection. "*" and "-" also go on to the item path, where group_window_select takes "-"
    // as deselect.
    if (!command_mode_active() && typed[0] && std::strcmp(typed, "*") != 0 && std::strcmp(typed, "-") != 0) {
        // Typed numbers are heads in the HEADS view, unless the GROUP key came first.
        select_typed_heads_or_groups(view_of(id) == view_heads && !is_key_pending(key_group));
        mark_windows_for_change(group_window_id);
        return;
    }
    const ConsoleWindow* w = console_window(id);
    // In a head copy the cursor group is the destination when heads are selected; with none
    // selected, it supplies the source heads instead.
    if ((command_mode & mode_copy) && copying_heads() && w) {
        if (count_selected_heads()) {
            // The selected heads go into the cursor group's heads, in the item chosen next.
            std::snprintf(command_state.copy_destination_text, sizeof command_state.copy_destination_text, "%u",
                          w->cursor + 1);
            // Marks the number written above as a group, cursor + 1, rather than a head.
            command_state.copy_destination_groups = true;
            command_state.copy_destination_entered = 1;
            post_command_line_message("Select item to copy heads in", false);
        } else {
            group_window_select(id, w->cursor);
            post_command_line_message("Select destination heads", false);
        }
        return;
    }
    // GROUP followed by a number inside a command mode moves to that group's item first. Key
    // repeats are left out, so holding Enter does not do it again.
    if (w && command_mode_active() && !(parameter & key_repeat_bit) && command_line_is_numeric() &&
        is_key_pending(key_group)) {
        const long n = std::strtol(command_line_text, nullptr, 10);
        // The typed number counts from 1 and items from 0, so 12 shows item 11; a number outside
        // the list moves nothing.
        if (n >= 1 && uint32_t(n) <= w->item_count) window_item_visible(id, uint32_t(n - 1));
        strip_to_after_slash(command_line_text);
    }
    apply_command_to_selection(id, uint32_t(parameter));
}

}  // namespace

// Returns 0 with a message when there is nothing to add the FX to, else 1. With a true argument
// SHIFT chooses the zero size add, and without SHIFT the selected groups are used; both run before
// the programmer window is opened.
int add_fx_in_prog_info(bool group_or_zero_size) {
    if (!count_selected_heads()) {
        post_command_line_message("No heads selected", true);
        return 0;
    }
    // SHIFT is tested first, so the zero size add needs selected heads but no selected group.
    if (group_or_zero_size && shift_held()) {
        prog_hook_zero_size_add();
    } else if (group_or_zero_size) {
        if (!selection_state.group_selection_active || !count_selected_groups()) {
            post_command_line_message("No group selected", true);
            return 0;
        }
        prog_hook_groups_add();
    }
    // The open command is posted ahead of the button press, so that the window is asked to open
    // before it is asked to act.
    post_window_message(prog_window_id, message_command, command_open, 0);
    post_window_message(prog_window_id, message_command, command_soft_button, 206);
    return 1;
}

// Gives 1 when the window exists, is shown and stands in the GROUPS view, else 0.
int group_window_shows_groups() {
    const ConsoleWindow* w = console_window(group_window_id);
    return w && (w->state & window_shown) && view_of(group_window_id) == view_groups ? 1 : 0;
}

// The flag is turned round on the way: this function takes true for heads, while the selection
// function takes true for groups.
int select_typed_heads_or_groups(int heads) { return select_from_command_line(heads == 0); }

// The common store setup runs first, then the callbacks that differ here are put in place.
void group_window_init(int id) {
    store_window_init(id, {"GROUP", 80, 0, {"ID", "Name", "Num of chans"}});
    state = GroupWindowState{};
    ConsoleWindow* w = console_window(id);
    // Must match the number of rows in view_names.
    w->view_count = 2;
    w->view_names = view_names;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &group_window_draw_title;
    c.itemText = &group_window_item_text;
    c.windowProc = &group_window_proc;
    c.recordItem = &group_window_record;
    c.setItem = &group_window_set;
    c.moveItem = &group_window_move;
    c.copyItem = &group_window_copy;
    c.removeItem = &group_window_remove;
    c.selectItem = &group_window_select;
    c.includeItem = &group_window_include;
    c.setView = &group_window_set_view;
    // The last argument keeps the soft buttons and encoders untouched, since setting up the window
    // does not give it the focus.
    group_window_set_view(id, view_groups, 1);
}

// An unknown view is ignored. With keep_labels set, the view changes without redrawing buttons or
// marking the window.
void group_window_set_view(int id, uint16_t view, int keep_labels) {
    ConsoleWindow* w = console_window(id);
    if (!w || view > view_heads) return;
    // Needs both the old and the new view, so it must run before the view word is overwritten.
    if ((w->view & 0xff) != view) switch_window_view(id, w->view & 0xff, view);
    // Just the low byte is replaced: 0x0301 set to view 0 becomes 0x0300.
    w->view = uint16_t((w->view & 0xff00) | view);
    w->frozen_columns = 1;
    if (!keep_labels) {
        group_window_soft_buttons(id);
        mark_window_dirty(group_window_id);
    }
}

void group_window_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    // Counted afresh on each draw, because patching and selecting elsewhere change the number of
    // heads.
    w->item_count = view_of(id) == view_groups ? group_items
                    : state.heads_mode == heads_selected ? count_selected_heads()
                                                          : patched_heads();
    // A list that shrank would leave the cursor or the first row past its end, so both go back to
    // the top together.
    if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    group_encoder_legends(id);
    char selection[200];
    format_selection_title(selection, sizeof selection);
    char title[220];
    std::snprintf(title, sizeof title, "GROUP (%s)", selection);
    set_window_title(id, title);   // repainted when the selection changed
}

// Fills one row. A head row shows its type and text, its output address and its state; a group row
// shows its name, its member count and a picture taken from its first head or its own icon.
void group_window_item_text(int id, uint32_t item, WindowCell* cell) {
    char label[16], summary[32] = "";
    if (view_of(id) == view_heads) {
        const ChannelSlot* h = head_of_item(item);
        if (!h) return store_cell_empty(cell);
        std::snprintf(label, sizeof label, "H%u", h->head_number);
        char name[40];
        const char* type = h->personality ? h->personality->short_name : "";
        // The type goes in front of the text unless it says nothing new: type "Spot" with text
        // "Front" gives "Spot Front", while a Dimmer or a text equal to its type stands alone.
        if (type[0] && std::strncmp(h->text, type, 15) != 0 && std::strcmp(type, "Dimmer") != 0)
            std::snprintf(name, sizeof name, "%.15s %.15s", type, h->text);
        else
            std::snprintf(name, sizeof name, "%.15s", h->text[0] ? h->text : type);
        if (h->patch_flags & patch_no_output) {
            // A replaceable head has no address of its own until a patch report places it.
            const bool virtual_channels = h->personality && (h->personality->options & person_virtual_channels);
            std::snprintf(summary, sizeof summary, "%s", virtual_channels ? "V" : "U");
        } else if (h->channel) {
            const char* part = !(h->patch_flags & patch_multipart) ? "" : (h->patch_flags & patch_main_part) ? "M" : "E";
            // Channels count from 1 in blocks of 512, hence the 1 taken off and added back:
            // channel 512 shows as 1-512 and channel 513 as 2-001.
            std::snprintf(summary, sizeof summary, "%u-%03u%s", (h->channel - 1) / 512 + 1, (h->channel - 1) % 512 + 1,
                          part);
        }
        int32_t s = store_state_recorded;
        // In the All mode the excluded state is tested first, so a head that is both selected and
        // excluded shows as excluded.
        if (state.heads_mode == heads_all) s = excluded(*h) ? state_excluded : (h->selection_flags & SEL_SELECTED) ? store_state_active : s;
        else if (!excluded(*h)) s = state_excluded;
        store_cell(cell, label, "", summary, s, 0);
        std::snprintf(cell->text2, sizeof cell->text2, "%s", name);
        if (dimmer_with_gel(h)) put_gel_colour(cell, *h);
        else put_head_picture(cell, h->channel, head_icon_id(h->channel));
        return;
    }
    if (item >= group_items) return store_cell_empty(cell);
    const uint32_t g = item + 1;
    std::snprintf(label, sizeof label, "G%u", g);
    const Group* group = group_at(g);
    if (!group) return store_cell(cell, label, "", "", store_state_unused, 0);
    // A negative count is taken as 0 before the cast, which would otherwise make it a huge
    // unsigned number.
    const uint32_t vdims = group->vdim_entry_count > 0 ? uint32_t(group->vdim_entry_count) : 0u;
    // These entries are part of member_count but are not shown as members: 12 with 4 of them shows
    // 8. The comparison keeps the unsigned subtraction from wrapping.
    const uint32_t members = group->member_count >= vdims ? group->member_count - vdims : 0;
    std::snprintf(summary, sizeof summary, "%u%s", members, subselection_suffix(*group));
    // Later tests override earlier ones: selected beats recorded, and a group the current user may
    // not use shows as unused even when it is selected.
    int32_t s = members ? store_state_recorded : store_state_unused;
    if (group_is_selected(g)) s = store_state_active;
    if (!current_user_may_use_group(g)) s = store_state_unused;
    store_cell(cell, label, group->name[0] ? group->name : "---", summary, s, 0);
    const uint32_t first = group->member_count && group->members ? group->members[0] : 0;
    put_head_picture(cell, first, group->icon);
    // A gelled dimmer shows its gel instead of no picture or a head icon.
    const ChannelSlot* head = first ? slot_of(first) : nullptr;
    // The top byte of media tells the icon kind. An icon of another kind, or a head's display
    // colour, is kept and hides the gel.
    const bool shows_icon = (cell->cell_flags & cell_picture) && (cell->media >> 24) == head_icon_kind;
    const bool no_picture = !(cell->cell_flags & cell_picture) && !(cell->paint_flags & cell_corner_colour);
    if (dimmer_with_gel(head) && (shows_icon || no_picture)) put_gel_colour(cell, *head);
}

// Works in the GROUPS view alone, since a head item has nothing to record into.
int group_window_record(int id, uint32_t item) {
    if (view_of(id) != view_groups || item >= group_items) return item_op_failed;
    const uint32_t g = item + 1;
    // The question comes up just for record mode 0 onto a recorded group; other modes and empty
    // groups go straight on.
    if (group_at(g) && record_options.record_mode == 0) {
        const int answer = confirm_window_action(id, "Replace existing group(s).  Are you sure?");
        // Anything but a confirmed answer goes back to the caller unchanged, and nothing has been
        // recorded at that point.
        if (answer != item_op_done) return answer;
    }
    const int done = record_group_from_selection(g);
    mark_window_dirty(group_window_id);
    return done ? item_op_done : item_op_failed;
}

// Names a head or a group from the command line, or gives the group a typed icon. An unrecorded
// group is left alone but still reports done.
int group_window_set(int id, uint32_t item) {
    if (view_of(id) == view_heads) {
        ChannelSlot* h = head_of_item(item);
        if (!h) return item_op_failed;
        // Each channel of the head has its own slot with its own text, so the name goes into all
        // of them, cut to 15 characters.
        const uint32_t base = h->channel, count = head_channel_count(base);
        for (uint32_t k = 0; k < count; ++k)
            if (ChannelSlot* s = slot_of(base + k)) std::snprintf(s->text, sizeof s->text, "%.15s", command_line_text);
        mark_window_dirty(group_window_id);
        return item_op_done;
    }
    Group* group = item < group_items ? group_at(item + 1) : nullptr;
    if (group) {
        if (store_setting_icon()) {
            group->icon = store_typed_icon();
            group_changed(item + 1);
            vis_update_group(item + 1);
            return item_op_done;
        }
        store_take_typed_name(group->name);
        // Both notices follow the edit, so that whoever reads the group in response finds the new
        // name.
        group_changed(item + 1);
        vis_update_group(item + 1);
    }
    mark_window_dirty(group_window_id);
    return item_op_done;
}

// Here and in the copy below the callback takes destination first, but the group functions take
// source first.
int group_window_move(int id, uint32_t destination, uint32_t source) {
    if (view_of(id) != view_groups || destination >= group_items || source >= group_items) return item_op_failed;
    const int moved = move_group(source + 1, destination + 1);
    mark_window_dirty(group_window_id);
    return moved ? item_op_done : item_op_failed;
}

// Copies a group to an empty place, or head programming when both groups are recorded; the second
// case leaves the membership of the destination as it was.
int group_window_copy(int id, uint32_t destination, uint32_t source) {
    if (view_of(id) != view_groups || destination >= group_items || source >= group_items) return item_op_failed;
    if (group_at(source + 1) && group_at(destination + 1)) {
        // Onto a recorded group the heads stay: the selected heads' programming goes onto its
        // members, from the source group's heads when none are selected.
        if (!count_selected_heads()) select_group(source + 1);
        if (copy_selected_heads_to_group(destination + 1)) set_window_operation_message("Copied head data between groups");
        mark_data_windows_dirty();
        return item_op_done;
    }
    const int copied = copy_group(source + 1, destination + 1);
    mark_window_dirty(group_window_id);
    return copied ? item_op_done : item_op_failed;
}

// An unrecorded group brings no question, so removing a range with gaps asks about recorded groups
// alone.
int group_window_remove(int id, uint32_t item) {
    if (view_of(id) != view_groups || item >= group_items) return item_op_failed;
    const uint32_t g = item + 1;
    if (group_at(g)) {
        const int answer = confirm_window_action(id, "Remove group(s).  Are you sure?");
        if (answer != item_op_done) return answer;
        // Sent while the group still exists, before the local delete.
        send_remove_group(g);
    }
    delete_group(g);
    mark_window_dirty(group_window_id);
    return item_op_done;
}

// In the Selected mode a touch switches the head's excluded mark and keeps it in the list; in the
// All mode it changes the selection itself.
int group_window_select(int id, uint32_t item) {
    if (view_of(id) == view_heads) {
        ChannelSlot* h = head_of_item(item);
        if (!h) return item_op_failed;
        if (state.heads_mode == heads_selected) {
            // Takes the position in the selection, not a channel, which matches how head_of_item
            // finds the head in this mode.
            toggle_selected_head_excluded(item);
        } else if (head_select_is_additive()) {
            toggle_head_selection(h->channel);
        } else {
            // Without additive selection the touched head replaces the whole selection, so the old
            // one must be cleared first.
            deselect_all_heads();
            select_head(h->channel);
        }
    } else {
        if (item >= group_items) return item_op_failed;
        const uint32_t g = item + 1;
        const ConsoleWindow* w = console_window(id);
        if (strcasecmp(command_line_text, "-") == 0) {
            clear_command_line_message();
            // A typed "-" takes the group out of the selection; on an unrecorded group it does
            // nothing.
            if (group_at(g)) add_group_to_selection(g, false, false);
        } else if (!head_select_is_additive()) {
            // Several chosen groups: the first replaces the selection, the others join it.
            const bool later = w && window_has_selection(id) && item != std::min(w->range_anchor, w->range_end);
            // For a range over items 4 to 7, item 4 replaces the selection and 5 to 7 join it,
            // whichever end was touched first. This relies on the lowest item being handled first,
            // as its select_group would drop groups added before it.
            if (later) add_group_to_selection(g, true, false);
            else select_group(g);
        } else if (group_at(g)) {
            add_group_to_selection(g, !group_is_selected(g), false);
        }
    }
    // "Multiple in one go" keeps adding until the selection is programmed.
    selection_state.selection_programmed = 0;
    // The selection has changed on each path that gets here, so the order is rebuilt before the
    // windows are told.
    rebuild_channel_order(false);
    mark_windows_for_change(group_window_id);
    return item_op_done;
}

// The item is ignored: the mask has all bits set and the call does not depend on the touched
// group.
int group_window_include(int id, uint32_t) {
    if (view_of(id) != view_groups) return item_op_failed;
    grab_output_into_programmer(~uint64_t(0), 0);
    return item_op_done;
}

int group_window_proc(int id, int message, uint16_t code, int parameter) {
    if (message == message_focus) {
        group_window_soft_buttons(id);
        // Taken on focus, so the undo history has a state from before the edits made in this
        // window.
        push_undo_state();
        return 1;
    }
    if (message != message_command) return 1;
    switch (code) {
    case command_key:
        // The low 16 bits hold the key, 13 being Enter; the press bit must be set, so releasing
        // the key does not run the command again.
        if ((parameter & window_key_press) && (parameter & 0xffff) == 13) enter(id, parameter);
        break;
    case command_encoder: encoder(id, parameter); break;
    // The low byte of the stored layout value is the view number; values above the HEADS view are
    // dropped by the setter.
    case command_layout_value: group_window_set_view(id, uint16_t(parameter & 0xff), 0); break;
    case command_soft_button:
    case command_held_released: group_window_button(id, parameter); break;
    default: break;
    }
    return 1;
}
