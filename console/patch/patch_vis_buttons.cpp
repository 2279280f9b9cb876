/*
 * Turns presses and encoder steps of the Vis view into changes of layout items, and keeps the
 * button faces and legends in step with them. A press either acts at once, or stores a pending
 * code and opens a select dialog whose answer comes back to answer_patch_vis_pending. The items to
 * act on come from patch_vis_selection, read afresh for each action, so no item pointer is held
 * between a press and its answer. The filter, the attached switch and the scroll-to id live in
 * patch_state, shared with the code that draws the cells.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console/patch/patch_commands.h"
#include "console/patch/patch_fields.h"
#include "console/patch/patch_state.h"
#include "console/patch/patch_vis.h"
#include "console/patch/patch_rows.h"
#include "core/net/item_sync.h"
#include "core/engine/engine_builders.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "core/show/programmer_seam.h"
#include "core/show/show_link_seam.h"
#include "core/show/users.h"
#include "core/show/vis_settings_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/select_dialog.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr int plot_window_id = 38;
// The models a new truss or pipe starts with. The same codes stand for Straight Truss and Basic
// Pipe in the model tables of the cells' code, so change them together.
constexpr uint32_t straight_truss = 0x10002, basic_pipe = 0x20001;

const SelectChoice arrange_types[3] = {{0, "By Head No"}, {1, "By DMX"}, {2, "By Head Type"}};
const SelectChoice vis_sources[5] = {{0, "Output"}, {1, "Blind Prog"}, {2, "Playback"}, {3, "Next GO"}, {4, "Prog Only"}};
// The values are stored as the new object's kind and must stay equal to those of object_types in
// the cells' code.
const SelectChoice object_kinds[8] = {{0, "None"}, {1, "Truss"},     {2, "Pipe"},   {3, "Wall"},
                                      {4, "Form"}, {5, "Furniture"}, {6, "People"}, {7, "Room"}};
const char* const camera_names[5] = {"Per", "Top", "Front", "Side", "Free"};

bool changes_refused() { return !not_following_master() || !recording_allowed(); }

// Stores the pending code before the dialog opens, because the answer is matched by that code
// alone. The result is 1 so that a button case can return the call directly.
int choose(uint32_t pending, const char* prompt, const SelectChoice* table, int n, int current) {
    patch_state.pending = pending;
    open_select_dialog(patch_window_id, prompt, table, n, current, nullptr, nullptr);
    return 1;
}

// The share of one step that item i of n takes with the programmer's fan on: from the first
// item (end), from the middle both ways (symmetric), or across the middle (asymmetric).
float fan_factor(uint32_t i, uint32_t n) {
    // Without fan mode each item takes the whole step.
    if (!programmer_fan.fan_mode_on || n == 0) return 1;
    const float fi = float(i), fn = float(n);
    switch (programmer_fan.fan_centre_mode) {
    case 2: return fi;
    // Symmetric: five items take 2, 1, 0, 1, 2 steps. An even count has no middle item, so the two
    // inner ones stay still: four items take 1, 0, 0, 1.
    case 1:
        if (n % 2) return std::fabs(fi - (fn - 1) / 2);
        return i < n / 2 ? float(n / 2 - 1 - i) : float(i - n / 2);
    // Asymmetric: five items take -2, -1, 0, 1, 2 steps. An even count is doubled to stay in whole
    // steps, so four items take -3, -1, 1, 3.
    default: return n % 2 ? fi - (fn - 1) / 2 : 2 * fi - fn + 1;
    }
}

// Encoder 401-403 turn about z, y, x; 405-407 move along z, y, x.
void step_items(int encoder, float step, bool fanned) {
    // The order of the selection is the order of the fan: an item's place in this list is the i
    // given to fan_factor.
    const std::vector<LayoutItem*> items = patch_vis_selection();
    const uint32_t n = uint32_t(items.size());
    for (uint32_t k = 0; k < n; ++k) {
        const float d = step * (fanned ? fan_factor(k, n) : 1);
        // Both encoder groups run z, y, x, while the step array runs x, y, z. So 406 gives (406 -
        // 1) % 4 = 1 and fills v[1], y; 401 gives 0 and fills v[2], z.
        const int axis = (encoder - 1) % 4;   // 0 z, 1 y, 2 x
        float v[3] = {0, 0, 0};
        v[2 - axis] = d;
        if (encoder <= 403) rotate_layout_item(items[k], v[0], v[1], v[2], patch_state.move_attached);
        else move_layout_item(items[k], v[0], v[1], v[2], patch_state.move_attached);
    }
    // Set once after the loop, when the whole group has moved. The legends follow because they
    // show the first item's new values.
    vis_update_flags |= layout_positions_changed;
    update_patch_vis_legends();
    mark_window_dirty(patch_window_id);
}

void step_camera_view(bool back) {
    // Adding 4 modulo 5 is one step back without going below zero: view 0 goes to 4, and view 3 to
    // 2.
    vis_settings.camera_view = uint16_t((vis_settings.camera_view + (back ? 4 : 1)) % 5);
    send_sync_status_to_links();
    update_patch_vis_legends();
}

// Clears the pending code and the typed text, so a finished choice can't be answered a second
// time.
void end_choice() {
    patch_state.pending = pending_none;
    close_select_dialog();
    set_command_line_text("");
}

// Takes the text only when the whole of it is a number: "12" gives 12, while "12a" and an empty
// text give -1, which the caller treats as no choice.
long chosen(const char* answer) {
    char* end = nullptr;
    const long n = std::strtol(answer ? answer : "", &end, 10);
    return end && end != answer && *end == 0 ? n : -1;
}

void fit_to_object(uint32_t object) {
    const std::vector<LayoutItem*> items = patch_vis_selection();
    const uint32_t n = uint32_t(items.size());
    for (uint32_t k = 0; k < n; ++k) {
        // The head's own mount is set before its item is placed. An item without a patched head
        // skips this step and is still placed on the object.
        if (const ChannelSlot* s = layout_item_head_slot(items[k])) set_head_mount(s->channel, patch_state.hang_type);
        mount_head_at_slot(items[k], object, k, n, patch_state.hang_type);
    }
    post_command_line_message("Fitted fixtures to object", false);
}

// Kinds other than truss and pipe start with model 0. When no object could be created the id is 0,
// and neither the message nor the scroll request is made. The next redraw of the Vis view uses
// scroll_to_item to bring the new row into sight.
void insert_object(uint16_t kind) {
    const uint32_t model = kind == kind_truss ? straight_truss : kind == kind_pipe ? basic_pipe : 0;
    if (const uint32_t id = create_layout_object(kind, model, nullptr)) {
        patch_state.scroll_to_item = id;
        post_command_line_message("Inserted object", false);
    }
}

}  // namespace

namespace {
// Simple console mode's Heads view, whose encoders 404-407 work on the head items.
bool simple_heads_view() {
    // The low byte of the view word holds the view's number, so the other bits are masked off
    // before the comparison.
    const ConsoleWindow* w = console_window(patch_window_id);
    return patch_simple_mode() && w && (w->view & 0xff) != patch_view_vis;
}
}  // namespace

std::vector<LayoutItem*> patch_vis_selection() {
    std::vector<LayoutItem*> out;
    const bool simple = simple_heads_view();
    // Simple mode's Heads view has no Vis filter, so its selected-only switch decides there
    // instead.
    if (simple ? patch_state.selected_only : patch_state.vis_filter == vis_selected_heads) {
        LayoutItem* item = nullptr;
        // The walk ends when the call returns false. A null item on the way is a selected head
        // without a layout item and is passed over.
        for (uint32_t n = 0; selected_head_layout_item(n, &item); ++n)
            if (item) out.push_back(item);
        return out;
    }
    const ConsoleWindow* w = console_window(patch_window_id);
    if (!w || w->columns == 0) return out;
    // Several chosen cells of one row must give its item once, or a step would be applied to it
    // twice. With 19 columns, cells 20 and 25 are both row 1, and the second is dropped. The start
    // value is a row no cell can have.
    uint32_t cell = 0, last_row = UINT32_MAX;
    for (uint32_t n = 0; window_item_range(patch_window_id, &cell, n); ++n) {
        const uint32_t row = cell / w->columns;
        if (row == last_row) continue;
        last_row = row;
        // In Simple console mode the rows are the Heads view's: each head's item.
        LayoutItem* item = simple ? find_head_layout_item(patch_row_head(patch_view_heads, row)) : patch_vis_row_item(row);
        if (item) out.push_back(item);
    }
    return out;
}

void update_patch_vis_buttons() {
    const uint16_t filter = patch_state.vis_filter;
    set_soft_button(200, "VIEW", "HEADS", "", patch_window_id, 200, 2);
    set_soft_button(201, "VIEW", "CHANS", "", patch_window_id, 201, 2);
    set_soft_button(202, "VIEW", "DMX", "", patch_window_id, 202, 2);
    set_soft_button(203, "VIEW", "VIS", "", patch_window_id, 203, 259);
    set_soft_button(204, "VIEW", "PLOT", "", patch_window_id, 204, 514);
    set_soft_button(205, "VIEW", "3D VIS", "", patch_window_id, 205, 258);
    // INSERT has a face just in the two filters where patch_vis_command acts on button 206.
    if (filter == vis_head_items || filter == vis_objects) set_soft_button(206, "INSERT", "", "", patch_window_id, 206, 514);
    else set_soft_button(206, "", "", "", patch_window_id, 206, 0);
    set_soft_button(207, "HANG", "TYPE", "", patch_window_id, 207, 2);
    set_soft_button_shifted(207, "SWAP", "Y/Z", "", patch_window_id, 207, 2);
    set_soft_button(208, "FIT TO", "OBJECT", "", patch_window_id, 208, 2);
    set_soft_button(209, "AUTO", "ARRANGE", "", patch_window_id, 209, 2);
    set_soft_button(210, "INSERT", selected_head_list.first ? "SELECTED" : "PATCHED", "", patch_window_id, 210, 2);
    if (filter == vis_objects)
        set_soft_button(211, "MOVE", "ATTACHED", "", patch_window_id, 211, patch_state.move_attached ? 3 : 2);
    else
        set_soft_button(211, "VIS", "SOURCE", "", patch_window_id, 211, 2);
    // Must come after the faces above, since it blanks the ones that change the layout or open
    // other views. The view buttons 200-203 and button 211 keep theirs.
    if (changes_refused())
        for (int id = 204; id <= 210; ++id) set_soft_button(id, "", "", "", patch_window_id, id, 0);
    for (int id = 212; id < 220; ++id) set_soft_button(id, "", "", "", patch_window_id, id, 0);
    for (int id = 400; id < 408; ++id) {
        const bool turns = id == 401 || id == 402 || id == 403, moves = id >= 405;
        set_soft_button(id, turns ? "+/-90" : moves ? "+/-1" : "", "", "", patch_window_id, id, turns || moves ? 2 : 0);
    }
    for (int id = 400; id < 420; ++id) attach_encoder(id, patch_window_id, id);
    update_patch_vis_legends();
    // Claims the soft buttons for this window; choose_patch_vis_filter rebuilds the faces only
    // while this holds.
    soft_button_owner_window = patch_window_id;
}

void update_patch_vis_legends() {
    const std::vector<LayoutItem*> items = patch_vis_selection();
    const LayoutItem* first = items.empty() ? nullptr : items.front();
    const bool simple = simple_heads_view();
    // Uses the same test as patch_vis_selection, so the legend names the source the items really
    // come from.
    const char* who = (simple ? !patch_state.selected_only : patch_state.vis_filter != vis_selected_heads) ? "Cur Heads"
                                                                                                         : "Sel Heads";
    struct Legend {
        int id;
        const char* name;
        // A pointer to member lets one table pick the value of each encoder from the first item.
        float LayoutItem::*field;
    };
    static const Legend legends[6] = {{401, "Rot Z", &LayoutItem::rz}, {402, "Rot Y", &LayoutItem::ry},
                                      {403, "Rot X", &LayoutItem::rx}, {405, "Pos Z", &LayoutItem::z},
                                      {406, "Pos Y", &LayoutItem::y},  {407, "Pos X", &LayoutItem::x}};
    if (!simple) set_encoder_legend(400, "", "", "", patch_window_id, 400, 0, 0);
    for (const Legend& l : legends) {
        // In simple mode's Heads view the legends of 400-403 are left as they are, because just
        // 404-407 work on the items there.
        if (simple && l.id < 404) continue;
        char value[24] = "";
        if (first) std::snprintf(value, sizeof value, "%2.2f", double(first->*l.field));
        set_encoder_legend(l.id, who, l.name, value, patch_window_id, l.id, first ? 2 : 0, 0);
    }
    set_encoder_legend(404, who, "View", camera_names[vis_settings.camera_view % 5], patch_window_id, 404, 2, 0);
}

int patch_vis_command(int button, bool shift) {
    const uint16_t filter = patch_state.vis_filter;
    switch (button) {
    case 204: post_window_message(plot_window_id, message_command, command_open, 0); return 1;
    case 205:
        if (auto open = window_hooks().open_visualiser) open();
        return 1;
    case 206:
        if (filter == vis_head_items) return patch_choose_head_type_for_item();
        if (filter == vis_objects) return choose(pending_insert_object, "Select object type", object_kinds, 8, 0);
        post_command_line_message("Can't insert in this tab", true);
        return 0;
    case 207:
        if (!shift)
            return choose(pending_hang_type, "Select hang type", patch_hang_types, patch_hang_type_count,
                          find_value_table_index(patch_hang_types, patch_hang_type_count, int32_t(patch_state.hang_type)));
        // With shift the swap is done at once, without a dialog.
        for (LayoutItem* item : patch_vis_selection()) swap_layout_item_axes(item);
        post_command_line_message("Swapped Y/Z for Vis heads", false);
        mark_window_dirty(patch_window_id);
        return 1;
    case 208: {
        const std::vector<LayoutItem*> items = patch_vis_selection();
        // Without an item there is nothing to attach, and no parent to mark in the list.
        if (items.empty()) return 0;
        // Fills the shared choice list, which must happen before the dialog is opened on it. The
        // first item's present parent is marked.
        list_layout_group_items(items.front()->parent_id);
        patch_state.pending = pending_fit_object;
        open_select_dialog_current(patch_window_id, "Choose object to attach to", nullptr);
        return 1;
    }
    case 209: return choose(pending_arrange, "Select arrange type", arrange_types, 3, 0);
    case 210:
        // The same test as for the face of button 210: with a selection, items are added for those
        // heads; without one, the head items are rebuilt from the patch.
        if (selected_head_list.first) {
            add_selected_head_layout_items();
            post_command_line_message("Created items for selected fixtures", false);
        } else {
            rebuild_head_layout_items();
            post_command_line_message("Recreated items for patched fixtures", false);
        }
        mark_window_dirty(patch_window_id);
        return 1;
    case 211:
        if (filter == vis_objects) {
            patch_state.move_attached = !patch_state.move_attached;
            update_patch_vis_buttons();
            return 1;
        }
        return choose(pending_vis_source, "Select Vis source", vis_sources, 5, vis_settings.source_state % 5);
    case 401:
    case 402:
    // The buttons turn by a quarter and move by one unit without the fan, so each item takes the
    // same step.
    case 403: step_items(button, shift ? -90.0f : 90.0f, false); return 1;
    case 404: step_camera_view(shift); return 1;
    case 405:
    case 406:
    case 407: step_items(button, shift ? -1.0f : 1.0f, false); return 1;
    default: return 0;
    }
}

int patch_vis_encoder_turned(int encoder, int32_t steps, bool shift) {
    if (encoder < 401 || encoder > 407 || encoder == 404) return 0;
    // Ten encoder steps make one unit, or a tenth of that with shift: 5 steps give 0.5, or 0.05.
    // The fan then scales this for each item.
    step_items(encoder, float(steps) / (shift ? 100.0f : 10.0f), true);
    return 1;
}

int answer_patch_vis_pending(uint32_t pending, const char* answer) {
    switch (pending) {
    case pending_arrange:
    case pending_fit_object:
    case pending_vis_source:
    case pending_insert_object:
    case pending_hang_type: break;
    // Another view's pending code is given back before anything is closed, so its dialog stays
    // open for its own handler.
    default: return 0;
    }
    // The number is read before end_choice empties the command line. An unusable answer still
    // closes the dialog and counts as taken.
    const long n = chosen(answer);
    end_choice();
    if (n < 0) return 1;
    switch (pending) {
    case pending_arrange: arrange_head_layout_items(int(n)); break;
    case pending_fit_object: fit_to_object(uint32_t(n)); break;
    case pending_vis_source:
        if (n > 4) return 1;
        vis_settings.source_state = uint16_t(n);
        engine::engine_post_vis_source(vis_settings.source_state, vis_settings.source_flags);
        send_sync_status_to_links();
        clear_command_line_message();
        break;
    case pending_insert_object:
        if (n > kind_room) return 1;
        insert_object(uint16_t(n));
        break;
    case pending_hang_type:
        patch_state.hang_type = uint32_t(n);
        post_command_line_message("Set hang type", false);
        break;
    default: break;
    }
    mark_window_dirty(patch_window_id);
    return 1;
}

// Makes a head item for channel 0, so it has no head and its type is found through head_type_id.
// The type is set before layout_item_changed reports the item, so that the report covers it.
void insert_vis_item_of_chosen_type() {
    if (!current_personality) return;
    LayoutItem* item = find_layout_item(create_head_layout_item(0));
    if (!item) return;
    item->head_type_id = current_personality->id;
    patch_state.scroll_to_item = item->id;
    layout_item_changed(item);
}
