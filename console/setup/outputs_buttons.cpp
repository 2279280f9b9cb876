// The OUTPUTS window's soft buttons 200-211 and encoders 400-407: legends by view, presses and
// turns. The buttons switch views and modes and start the PLAN view's grid operations; the
// encoders page universes, select the grid, zoom and change the selected heads' intensity.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/key_codes.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/attribute_values.h"
#include "core/show/channel_slots.h"
#include "core/show/display_times.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/pixmap_options.h"
#include "console/setup/outputs_window.h"
#include "console/setup/setup_views.h"
#include "console/setup/setup_window.h"
#include "console/windows/encoder_order.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// The parked variants count as the same view here, so they share legends and button actions with
// the plain ones. Callers treat whatever is neither PLAN, heads nor chans as one of the DMX
// family.
bool heads_view(uint16_t v) { return v == outputs_view_heads || v == outputs_view_heads_parked; }
bool chans_view(uint16_t v) { return v == outputs_view_chans || v == outputs_view_chans_parked; }

// The id is passed twice: as the face to draw and as the code its press carries back to the
// window. State 0 with empty texts is how this file blanks a button.
void button(int window, int id, const char* line1, const char* line2, int state) {
    set_soft_button(id, line1, line2, "", window, id, state);
}

void legend(int window, int id, const char* line1, const char* line2, const char* line3, int state) {
    set_encoder_texts(id, line1, line2, line3, state, 0, window);
}

bool may_record() {
    return call_hook(SubsystemHook::recording_allowed) != 0 && !start_flags.playback_start_mode;
}

// The result is or-ed into a state as its lowest bit, which marks the choice in force: 0x202
// becomes 0x203 when lit.
int lit(bool on) { return on ? 1 : 0; }

// Faces depend on edit mode, on whether recording is allowed and on whether the grid is a user
// grid. Numbers above max_user_grids are group grids, numbered from max_user_grids + 1 for group
// 1.
void plan_buttons(int window, const OutputsWindowState& st) {
    const bool editing = st.view_flags & outputs_grid_editing;
    const bool record = may_record();
    button(window, 200, "VIEW", "HEADS", 0x002);
    button(window, 201, "VIEW", "CHANS", 0x002);
    button(window, 202, "VIEW", "PLAN", 0x103);
    if (record) button(window, 203, "VIEW", "GRID", 0x202 | lit(editing));
    else button(window, 203, "", "", 0);
    button(window, 204, "VIEW", "TYPE", 0x302);
    if (editing) button(window, 205, "DRAG", "MOVE", 0x302 | lit(outputs_drag_mode()));
    else button(window, 205, "", "", 0);
    // A group grid gets no group-making button, even when recording is allowed.
    if (record && st.grid_number <= max_user_grids) {
        button(window, 207, "AUTO", "GROUP", 0x202);
        set_soft_button_shifted(207, "MAKE", "GROUP", "", window, 207, 0x202);
    } else {
        button(window, 207, "", "", 0);
    }
    button(window, 208, "DESELECT", "ALL", 0x002);
    if (record) {
        button(window, 209, "SET GRID", "SIZE", 0x202);
        set_soft_button_shifted(209, "SET GRID", "DEPTH", "", window, 209, 0x202);
        button(window, 210, "INSERT", "HEADS", 0x102);
        if (st.grid_number > max_user_grids) button(window, 211, "RECREATE", "GRID", 0x102);
        else button(window, 211, "PATCH", "PIXMAP", 0x102);
        set_soft_button_shifted(211, "ARRANGE", "VIS", "", window, 211, 0x102);
    } else {
        button(window, 209, "", "", 0);
        button(window, 210, "", "", 0);
        button(window, 211, "", "", 0);
    }
}

void heads_buttons(int window, const OutputsWindowState& st) {
    // PLAYBACK and CUE IDS share one value mode and differ only in origin_mode, so both tests are
    // needed to light just one of them.
    const bool origin = st.heads_value_mode == outputs_origin;
    button(window, 200, "VIEW", "HEADS", 0x003);
    button(window, 201, "VIEW", "CHANS", 0x002);
    button(window, 202, "VIEW", "PLAN", 0x102);
    button(window, 203, "VIEW", "VALS", 0x202 | lit(st.heads_value_mode == outputs_values));
    button(window, 204, "VIEW", "RAW", 0x002 | lit(st.heads_value_mode == outputs_raw));
    button(window, 205, "VIEW", "PLAYBACK", 0x002 | lit(origin && st.origin_mode == 0));
    button(window, 206, "VIEW", "CUE IDS", 0x102 | lit(origin && st.origin_mode == 1));
}

void chans_buttons(int window, const OutputsWindowState& st) {
    button(window, 200, "VIEW", "HEADS", 0x002);
    button(window, 201, "VIEW", "CHANS", 0x003);
    button(window, 202, "VIEW", "PLAN", 0x102);
    button(window, 203, "VIEW", "INT", 0x203);
    button(window, 204, "VIEW", "DMX", 0x102);
    button(window, 205, "VIEW", "NAMES", 0x202 | lit(st.view_flags & outputs_names));
    button(window, 206, "VIEW", "HORIZ", 0x002 | lit(st.view_flags & outputs_horizontal));
    button(window, 207, "VIEW", "COLOURS", 0x102 | lit(st.view_flags & outputs_colours));
}

// Serves every view that is not PLAN, heads or chans: values, movement, chart and scope. In simple
// mode it stops after the five view buttons, matching the ids outputs_button_action accepts there.
void dmx_buttons(int window, const OutputsWindowState& st) {
    button(window, 200, "VIEW", "HEADS", 0x002);
    button(window, 201, "VIEW", "CHANS", 0x003);
    button(window, 202, "VIEW", "PLAN", 0x102);
    button(window, 203, "VIEW", "INT", 0x202);
    button(window, 204, "VIEW", "DMX", 0x103);
    if (setup_simple_mode()) return;
    // Scope is a flag on the chart view, not a view of its own, so CHART is lit only with the flag
    // clear and SCOPE only with it set.
    const bool scope = st.view_flags & outputs_scope;
    button(window, 205, "VIEW", "VALS", 0x202 | lit(st.view == outputs_view_dmx));
    button(window, 206, "VIEW", "MOVE", 0x002 | lit(st.view == outputs_view_movement));
    button(window, 207, "VIEW", "CHART", 0x002 | lit(st.view == outputs_view_chart && !scope));
    button(window, 208, "VIEW", "SCOPE", 0x102 | lit(st.view == outputs_view_chart && scope));
    static const char* const statistic_names[6] = {"MIN MAX", "", "MAX", "MIN", "NM DATA", "NM COUNT"};
    const uint16_t f = st.input_filter;
    // Filters 2 to 5 show their own name, lit: filter 4 gives "NM DATA" with 0x203. Other values
    // fall back to an unlit "MIN MAX", so the empty name at index 1 is never read.
    button(window, 209, "VIEW", f >= 2 && f <= 5 ? statistic_names[f] : statistic_names[0], f >= 2 && f <= 5 ? 0x203 : 0x202);
    // network_view 0 shows ARTNET unlit, 1 shows ARTNET lit and 2 shows SACN lit.
    button(window, 210, "VIEW", st.network_view == 2 ? "SACN" : "ARTNET", 0x002 | lit(st.network_view != 0));
    set_soft_button_shifted(210, "VIEW", "SACN", "", window, 210, 0x002 | lit(st.network_view == 2));
}

// Counts whole universes only, so 1300 channels make 2. With fewer than 512 channels it still
// answers 1, which keeps universe index 0 valid.
uint32_t universe_total() {
    const uint32_t n = patch_channel_count() / 512;
    return n ? n : 1;
}

// st.universe counts from 0. Paging stops at both ends instead of wrapping: with 4 universes,
// index 3 stays at 3 when paged forward.
void page_universe(int window, OutputsWindowState& st, int direction) {
    if (direction < 0 && st.universe > 0) --st.universe;
    else if (direction > 0 && st.universe + 1u < universe_total()) ++st.universe;
    st.repaint = 1;
    mark_window_dirty(window);
}

// Takes a typed universe only when SET is active and the line has text; otherwise it pages by one,
// backwards with SHIFT.
void universe_button(int window, OutputsWindowState& st) {
    if ((command_mode & mode_set) && command_line_text[0]) {
        const long n = std::strtol(command_line_text, nullptr, 10);
        // The operator counts from 1 and the state from 0, so "3" stores 2. Text that is no number
        // reads as 0 and, like a number out of range, leaves the universe alone, yet the line and
        // SET are still used up.
        if (n >= 1 && uint32_t(n) <= universe_total()) st.universe = uint16_t(n - 1);
        set_command_line_text("");
        command_mode = uint16_t(command_mode & ~mode_set);
    } else {
        page_universe(window, st, shift_held() ? -1 : 1);
    }
    st.repaint = 1;
    mark_window_dirty(window);
}

// The scope's channel: typed, or the first channel of the next universe (SHIFT: of this one, or
// of the one before when it already is a first channel).
void scope_button(int window, OutputsWindowState& st) {
    const int32_t channels = int32_t(patch_channel_count());
    if (command_line_text[0] || (command_mode & mode_set)) {
        const long n = std::strtol(command_line_text, nullptr, 10);
        if (n >= 1) st.scope_channel = int32_t(n > channels ? channels - 511 : n);   // too far: the last universe
        set_command_line_text("");
        command_mode = uint16_t(command_mode & ~mode_set);
    } else if (shift_held()) {
        // Subtracting 2 rather than 1 makes a first channel fall into the universe before: 1025
        // goes to 513, while 1030 goes to 1025. Channels up to 512 stay where they are.
        if (st.scope_channel > 512) st.scope_channel = (st.scope_channel - 2) / 512 * 512 + 1;
    } else {
        // The first channel of the following universe: both 1 and 512 give 513, and 513 gives
        // 1025. Past the end it settles on the last 512 channels: with 1024 channels, 600 would
        // give 1025 and becomes 513.
        const int32_t next = (st.scope_channel - 1) / 512 * 512 + 513;
        st.scope_channel = next > channels ? channels - 511 : next;
    }
    // With fewer than 512 channels, channels - 511 is zero or negative, so the result is lifted to
    // the first channel.
    if (st.scope_channel < 1) st.scope_channel = 1;
    st.repaint = 1;
    outputs_set_encoder_legend(window, 400);
    mark_window_dirty(window);
}

// 401 cycles the filter: All, programmer, selected, selected playback, active, parked, All.
void next_filter(int window, const OutputsWindowState& st) {
    // Each branch picks the view number of the filter that follows the one in force, with one
    // number for heads and one for channels. On heads the steps are 6, 7, 8, 12, 14 and then 3,
    // which is All again.
    const bool heads = heads_view(st.view);
    const uint16_t f = st.view_flags;
    uint16_t next;
    if (f & outputs_parked_only) next = heads ? 3 : 5;
    else if (f & outputs_active_only) next = heads ? 14 : 15;
    else if (f & outputs_playback_only) next = heads ? 12 : 13;
    else if (f & outputs_selected_only) next = heads ? 8 : 11;
    else if (f & outputs_prog_only) next = heads ? 7 : 10;
    else next = heads ? 6 : 9;
    outputs_set_view(window, next, 0);
}

// Steps the intensity, attribute 0, down through full, half and zero, as the encoder face
// "100-50-0%" says: 255 goes to 127, 127 to 0 and 0 to 255. Values in between join the cycle, so
// 200 goes to 127 and 50 to 255.
void intensity_button() {
    const uint8_t v = uint8_t(get_selected_attribute_value(0));
    set_selected_heads_attribute(0, v < 127 ? 255 : v == 127 ? 0 : 127, nullptr, 0);
    mark_all_windows_dirty();
}

// The inputs mode is read and set without a window number, unlike the flags in st. The soft
// buttons are rebuilt so that INPUTS lights or goes dark with it.
void toggle_inputs(int window, OutputsWindowState& st) {
    st.repaint = 1;
    set_outputs_inputs_mode(!outputs_inputs_mode());
    mark_window_dirty(window);
    outputs_set_soft_buttons(window);
}

// Handles both the soft buttons and the encoder presses of the PLAN view; 200 to 202 have been
// dealt with by outputs_button_action before this is called. The grid pointer may be null, so
// cases that read or write the grid test it first.
void plan_action(int window, OutputsWindowState& st, int id) {
    Grid* g = outputs_grid(st);
    switch (id) {
    case 203:
        // Edit mode also changes what encoders 404 to 407 do and whether button 205 has a face, so
        // the view is set again after the flag flips.
        st.view_flags ^= outputs_grid_editing;
        outputs_set_view(window, outputs_view_plan, 0);
        break;
    case 204: outputs_view_type_prompt(window); break;
    case 205:
        set_outputs_drag_mode(!outputs_drag_mode());
        outputs_set_soft_buttons(window);
        break;
    case 207:
        if (shift_held()) outputs_record_group(window);
        else outputs_generate_groups_prompt(window);
        break;
    case 208:
        // The selection is not this window's own, so every window is marked for redrawing, not
        // just this one.
        deselect_all_heads();
        rebuild_channel_order(false);
        mark_all_windows_dirty();
        break;
    case 209:
        if (shift_held()) outputs_grid_depth_prompt(window);
        else outputs_grid_size(window);
        break;
    case 210: outputs_insert_heads_prompt(window); break;
    case 206:
        // XY data: SHIFT spreads the cell positions over the grid's rectangle, else the cells are
        // put in the order of their positions within it.
        if (!g || st.grid_number > max_user_grids) break;
        if (shift_held()) {
            // When the operation reports false, nothing is announced and the grid is not marked as
            // changed.
            if (!spread_grid_cell_positions(st.grid_number)) break;
            show_message("Generated XY pos data for Grid", false);
        } else {
            if (!sort_grid_cells_by_position(st.grid_number, true)) break;
            show_message("Reordered grid using XY data", false);
        }
        grid_changed(st.grid_number);
        mark_window_dirty(window);
        break;
    case 400:
        // A press of encoder 400 has three uses, tried in this order: SET stores a name, typed
        // text picks a grid by number, and an empty line steps to the next grid, or with SHIFT to
        // the one before.
        if (command_mode & mode_set) {
            // SET names the grid with the typed text.
            char typed[sizeof g->name];
            // The text is taken before the command line is cleared. The buffer has the size of the
            // grid's name field, and sizeof does not evaluate g, so a null grid does no harm until
            // the test below.
            set_typed_name(typed, sizeof typed, command_line_text);
            set_command_line_text("");
            if (!g) {
                show_message("No grid", true);
            } else {
                {
                    // The inner block ends the write lock as soon as the name is copied, so the
                    // lock is not held while the change is announced and the message shown.
                    GridWriteLocker lock(&grid_locks[st.grid_number]);
                    std::memcpy(g->name, typed, sizeof typed);
                }
                grid_changed(st.grid_number);
                show_message("Stored text", false);
            }
            command_mode = uint16_t(command_mode & ~mode_set);
            // Rebuilding the buttons also rewrites the legend of encoder 400, which shows the
            // grid's name, unless a palette window is keeping the encoders.
            outputs_set_soft_buttons(window);
            break;
        }
        if (command_line_text[0]) {
            const long n = std::strtol(command_line_text, nullptr, 10);
            // A number outside 1 to 5099 keeps the current grid, but the typed text is used up all
            // the same.
            if (n >= 1 && n <= 5099) st.grid_number = uint16_t(n);
            set_command_line_text("");
            command_mode = uint16_t(command_mode & ~mode_set);
        } else if (shift_held()) {
            st.grid_number = uint16_t(std::max(1, st.grid_number - 1));
        } else {
            st.grid_number = uint16_t(std::min<int>(int(max_grid_number), st.grid_number + 1));
        }
        outputs_set_view(window, outputs_view_plan, 0);
        break;
    case 401:
        // Only user grids can switch between heads and groups; the legend of this encoder is blank
        // for group grids.
        if (g && st.grid_number <= max_user_grids) g->flags ^= grid_of_groups;
        mark_window_dirty(window);
        break;
    case 403:
        if (!g) break;
        g->flags ^= grid_expands_elements;
        show_message((g->flags & grid_expands_elements) ? "Grid set to auto multi head" : "Grid set to manual multi head",
                     false);
        // The element cells are stripped whether the flag has just gone on or off, and before the
        // refresh, so the refresh starts from the grid without them.
        strip_grid_element_cells(g);
        refresh_grid(g);
        outputs_set_encoder_legend(window, 403);
        mark_window_dirty(window);
        break;
    case 402:
        // The flag flips before both calls, so the legend shows the new state.
        st.head_test = !st.head_test;
        outputs_plan_head_test(window);
        outputs_set_encoder_legend(window, 402);
        break;
    case 404: outputs_stelmar_prompt(window); break;
    // The last argument tells a press from a turn: a press passes a direction of 1 or -1 with
    // true, while outputs_encoder_turned passes the step count with false.
    case 405: outputs_plan_rotate(window, shift_held() ? -1 : 1, true); break;
    case 406: outputs_plan_shift_vertical(window, shift_held() ? -1 : 1); break;
    case 407:
        // While editing, this encoder moves the item sideways; otherwise its press cycles the
        // intensity of the selected heads.
        if (st.view_flags & outputs_grid_editing) outputs_plan_shift_horizontal(window, shift_held() ? -1 : 1);
        else intensity_button();
        break;
    case 211:
        if (shift_held()) outputs_arrange_vis_prompt(window);
        else outputs_recreate_group_grid(window);
        break;
    default: break;
    }
}

}  // namespace

// Rebuilds all faces and legends for the current view, buttons first and then encoders. Returns 0
// when a palette window keeps the encoders and 1 when this window took them.
int outputs_set_soft_buttons(int window) {
    const OutputsWindowState& st = outputs_window_state(window);
    // Blanking all 20 first lets the functions for each view set only the buttons they use; the
    // channel view, for example, leaves 208 to 210 empty.
    for (int id = 200; id < 220; ++id) button(window, id, "", "", 0);
    const bool simple = setup_simple_mode();
    if (st.view == outputs_view_plan) plan_buttons(window, st);
    else if (heads_view(st.view)) heads_buttons(window, st);
    else if (chans_view(st.view)) chans_buttons(window, st);
    else dmx_buttons(window, st);
    // INPUTS sits on 211 in every view but PLAN, which needs that button itself. Simple mode hides
    // it.
    if (st.view != outputs_view_plan && !simple) button(window, 211, "VIEW", "INPUTS", 0x102 | lit(outputs_inputs_mode()));
    set_soft_button_target(200, window, 200);
    // Leaving here keeps the new button faces but touches neither the encoders nor the button
    // owner.
    if (palette_window_keeps_encoders()) return 0;
    soft_button_owner_window = window;
    reset_encoder_order();
    for (int id = encoder_first_id; id < encoder_first_id + 20; ++id) {
        bool attached = false;
        // PLAN always uses 400 to 404 and 407, and takes 405 and 406 only while editing. The heads
        // and channel views use the odd ones from 401 to 407, and the DMX family just 400.
        if (st.view == outputs_view_plan)
            attached = id <= 402 || id == 403 || id == 404 || id == 407 ||
                       ((st.view_flags & outputs_grid_editing) && (id == 405 || id == 406));
        else if (heads_view(st.view) || chans_view(st.view)) attached = id == 401 || id == 403 || id == 405 || id == 407;
        else attached = id == 400;
        // An encoder without a use in this view has its legend cleared and is not attached.
        if (!attached) {
            set_encoder_legend(id, "", "", "", window, id, 0, 0);
            continue;
        }
        // The encoder's button face carries its presses to this window; the legend its turns.
        const bool editing = st.view_flags & outputs_grid_editing;
        const char* face = "";
        if (st.view == outputs_view_plan) face = id == 407 && !editing ? "100-50-0%" : "";
        else if (heads_view(st.view) || chans_view(st.view)) face = id == 401 ? "All/Sel" : "";
        else face = "Next Uni";
        set_soft_button(id, face, "", "", window, id, 2);
        // In the DMX family a shifted press pages backwards, so it gets its own face.
        if (!heads_view(st.view) && !chans_view(st.view) && st.view != outputs_view_plan)
            set_soft_button_shifted(id, "Prev Uni", "", "", window, id, 2);
        // Attaching has to come before the legend, because outputs_set_encoder_legend returns at
        // once for an encoder this window does not own.
        attach_encoder(id, window, id);
        outputs_set_encoder_legend(window, id);
    }
    return 1;
}

void outputs_set_encoder_legend(int window, int encoder) {
    // A legend update from this window must not overwrite an encoder that now belongs to another
    // one.
    if (encoder_owner(encoder, window) != window) return;
    const OutputsWindowState& st = outputs_window_state(window);
    char line1[40] = {}, line2[40] = {};
    if (heads_view(st.view) || chans_view(st.view)) {
        const uint16_t f = st.view_flags;
        switch (encoder) {
        case 401: {
            const char* filter = (f & outputs_parked_only) ? "Parked" : (f & outputs_prog_only) ? "Prog"
                               : (f & outputs_selected_only) ? "Selected" : (f & outputs_playback_only) ? "Sel Pb"
                               : (f & outputs_active_only) ? "Active" : "All";
            legend(window, encoder, "View", filter, "", 2);
            return;
        }
        case 403: legend(window, encoder, "View", "All", "", 2); return;
        case 405: legend(window, encoder, "Scroll", "Window", "", 2); return;
        case 407:
            // With no head selected there is no intensity to show, so the legend says so with
            // state 0.
            if (!selected_head_list.first) {
                legend(window, encoder, "No selected", "Heads", "", 0);
                return;
            }
            // The cast to eight bits keeps the table index within 0 to 255.
            std::snprintf(line1, sizeof line1, "%d%%", dmx_percent_table[uint8_t(get_selected_attribute_value(0))]);
            legend(window, encoder, "Selected", "Heads", line1, 2);
            return;
        default: break;
        }
    } else if (st.view == outputs_view_plan) {
        const Grid* g = outputs_grid(st);
        switch (encoder) {
        case 400:
            // The first matching form wins: a group grid by its group number, a deep grid with its
            // depth, a layer of a deep grid, then the plain number. Grid 12 with layer 2 reads
            // "Grid 10-3": its base grid is 10 and layers are shown from 1. Requiring the layer to
            // be below the grid number keeps that base at 1 or more.
            if (st.grid_number > max_user_grids) std::snprintf(line1, sizeof line1, "Group %i", st.grid_number - int(max_user_grids));
            else if (g && g->depth > 1) std::snprintf(line1, sizeof line1, "Grid %i (%i)", st.grid_number, g->depth);
            else if (g && (g->flags & grid_depth_layer) && g->layer && g->layer < st.grid_number)
                std::snprintf(line1, sizeof line1, "Grid %i-%i", st.grid_number - g->layer, g->layer + 1);
            else std::snprintf(line1, sizeof line1, "Grid %i", st.grid_number);
            // Gives the size, such as "24x16", with "(auto)" added for a generated grid.
            if (g) std::snprintf(line2, sizeof line2, "%ix%i%s", g->width, g->height, (g->flags & grid_generated) ? "(auto)" : "");
            {
                // The grid's own text, else a group grid's group name.
                const Group* group = st.grid_number > max_user_grids ? group_at(st.grid_number - max_user_grids) : nullptr;
                const char* line3 = g && g->name[0] ? g->name : group ? group->name : "";
                legend(window, encoder, line1, line2, line3, 2);
            }
            return;
        case 401:
            if (st.grid_number <= max_user_grids)
                legend(window, encoder, "Grid Type", g && (g->flags & grid_of_groups) ? "Groups" : "Heads", "", 2);
            else legend(window, encoder, "", "", "", 0);
            return;
        case 402: legend(window, encoder, "Head Test", st.head_test ? "On" : "Off", "", 2); return;
        case 403:
            if (g) legend(window, encoder, "Multi Head", (g->flags & grid_expands_elements) ? "On" : "Off", "", 2);
            else legend(window, encoder, "", "", "", 0);
            return;
        case 405:
            if (st.view_flags & outputs_grid_editing) {
                const ConsoleWindow* w = console_window(window);
                // The cell count bounds the cursor below. Without a window, a grid, cells or a
                // cursor inside the grid, the rotation shown is 0.
                const uint32_t cells = g ? uint32_t(g->width) * g->height : 0;
                std::snprintf(line1, sizeof line1, "%i\xc2\xba", w && g && g->cells && w->cursor < cells ? g->cells[w->cursor].rotation : 0);
                legend(window, encoder, "Move Item", "Rotate", line1, 2);
            } else {
                legend(window, encoder, "", "", "", 0);
            }
            return;
        case 406:
            if (st.view_flags & outputs_grid_editing) legend(window, encoder, "Move Item", "Up/Dn", "", 2);
            else legend(window, encoder, "", "", "", 0);
            return;
        case 404:
            // Zoom takes this encoder while editing. Otherwise it shows the media feed, and only
            // for grids numbered up to pixmap_feed_grids.
            if (st.view_flags & outputs_grid_editing) {
                std::snprintf(line2, sizeof line2, "%i%%", st.zoom);
                legend(window, encoder, "Zoom", line2, "", 2);
            } else if (g && st.grid_number <= pixmap_feed_grids) {
                // Grids the media feed can drive: whether it does (the button asks to change it).
                const bool on = g->flags & grid_media_feed;
                legend(window, encoder, "Stelmar", "Pixmap", on ? "On" : "Off", on ? 3 : 2);
            } else {
                legend(window, encoder, "", "", "", 0);
            }
            return;
        case 407:
            if (st.view_flags & outputs_grid_editing) {
                legend(window, encoder, "Move Item", "Left/Right", "", 2);
            } else if (!selected_head_list.first) {
                legend(window, encoder, "No selected", "Heads", "", 0);
            } else {
                std::snprintf(line1, sizeof line1, "%d%%", dmx_percent_table[uint8_t(get_selected_attribute_value(0))]);
                legend(window, encoder, "Sel Heads", "Intensity", line1, 2);
            }
            return;
        default: break;
        }
    } else if (encoder == 400 && st.view == outputs_view_chart && (st.view_flags & outputs_scope)) {
        // Shows universe and channel, both from 1: channel 1030 gives 1029 / 512 + 1 = 3 and 1029
        // % 512 + 1 = 6, so "3-6".
        std::snprintf(line2, sizeof line2, "%i-%i", (st.scope_channel - 1) / 512 + 1, (st.scope_channel - 1) % 512 + 1);
        legend(window, encoder, "Chan", line2, "", 2);
        return;
    } else if (encoder == 400) {
        std::snprintf(line2, sizeof line2, "%i", st.universe + 1);
        legend(window, encoder, "Universe", line2, "", 2);
        return;
    }
    // Reached when the encoder has no text in this view, so that an older legend does not remain.
    legend(window, encoder, "", "", "", 0);
}

// The order of the tests matters. Simple mode can refuse a button before anything acts on it, and
// PLAN comes before the general meanings of 211 and 407 because it gives both its own. What is
// left at the end belongs to the DMX family.
void outputs_button_action(int window, int id) {
    OutputsWindowState& st = outputs_window_state(window);
    if (setup_simple_mode()) {
        if (st.view == outputs_view_dmx) {
            // View numbers for buttons 200 to 204. As in full mode, 201 and 203 both lead to the
            // channel view.
            static const uint16_t views[5] = {3, 5, 4, 5, 0};
            if (id >= 200 && id <= 204) {
                outputs_set_view(window, views[id - 200], 0);
            } else if (id >= 205 && id <= 211) {
                show_message("Button disabled.  Check Setup, View Settings, Advanced Settings", true);
            } else if (id == 400) {
                universe_button(window, st);
            }
            // In the simple DMX view no other id has an effect, so nothing falls through to the
            // handling below.
            return;
        }
        if ((heads_view(st.view) || chans_view(st.view)) && id == 211) {
            show_message("Button Diasbled.  Check Setup, View Settings, Advanced Settings", true);
            return;
        }
    }
    // The cast to void drops the result, so the call and the return fit in one statement.
    if (id == 200) return void(outputs_set_view(window, outputs_view_heads, 0));
    if (id == 201) return void(outputs_set_view(window, outputs_view_chans, 0));
    if (id == 202) return void(outputs_set_view(window, outputs_view_plan, 0));
    if (st.view == outputs_view_plan) return plan_action(window, st, id);
    if (id == 211) return toggle_inputs(window, st);
    if (id == 407) return intensity_button();
    if (heads_view(st.view) || chans_view(st.view)) {
        const bool heads = heads_view(st.view);
        switch (id) {
        case 203:
            if (heads) st.heads_value_mode = outputs_values;
            // VALS and RAW go to the plain heads view even from the parked one, whereas PLAYBACK
            // and CUE IDS set the current view again.
            outputs_set_view(window, heads ? outputs_view_heads : outputs_view_chans, 0);
            break;
        case 204:
            if (heads) {
                st.heads_value_mode = outputs_raw;
                outputs_set_view(window, outputs_view_heads, 0);
            } else {
                outputs_set_view(window, outputs_view_dmx, 0);
            }
            break;
        case 205:
        case 206:
            if (heads) {
                st.heads_value_mode = outputs_origin;
                st.origin_mode = id == 205 ? 0 : 1;
                outputs_set_view(window, st.view, 0);
            } else {
                // For channels these two buttons are independent switches, so NAMES and HORIZ can
                // both be on.
                st.view_flags ^= id == 205 ? outputs_names : outputs_horizontal;
                outputs_set_view(window, st.view, 0);
            }
            break;
        case 207:
            if (!heads) {
                st.view_flags ^= outputs_colours;
                outputs_set_soft_buttons(window);
            }
            break;
        case 401: next_filter(window, st); break;
        case 405: window_move_rows(window, 0); break;   // a page, back with SHIFT
        case 403: outputs_set_view(window, heads ? outputs_view_heads : outputs_view_chans, 0); break;
        default: break;
        }
        mark_window_dirty(window);
        return;
    }
    switch (id) {
    case 203: outputs_set_view(window, outputs_view_chans, 0); break;
    case 204:
    case 205: outputs_set_view(window, outputs_view_dmx, 0); break;
    case 206:
    case 207:
        // CHART and SCOPE share one view, so the scope flag has to be cleared before the chart is
        // shown; otherwise the scope would stay.
        st.view_flags = uint16_t(st.view_flags & ~outputs_scope);
        outputs_set_view(window, id == 206 ? outputs_view_movement : outputs_view_chart, 0);
        break;
    case 210:
        // Pressing the protocol already shown returns to 0, and the other one is reached directly:
        // from ARTNET, SHIFT goes from 1 to 2, and from SACN a plain press goes from 2 to 1.
        if (shift_held()) st.network_view = st.network_view == 2 ? 0 : 2;
        else st.network_view = st.network_view == 1 ? 0 : 1;
        outputs_set_view(window, outputs_view_dmx, 0);
        break;
    case 208:
        st.view_flags |= outputs_scope;
        outputs_set_view(window, outputs_view_chart, 0);
        break;
    case 209: outputs_input_filter_button(window); break;
    case 400:
        if (st.view == outputs_view_chart && (st.view_flags & outputs_scope)) scope_button(window, st);
        else universe_button(window, st);
        break;
    default: break;
    }
}

void outputs_encoder_turned(int window, int encoder) {
    OutputsWindowState& st = outputs_window_state(window);
    uint32_t param = 0;
    const int32_t n = take_encoder_steps(encoder, param, window);
    // With no steps to apply, the state is left alone and nothing is redrawn.
    if (!n) return;
    if (st.view == outputs_view_plan) {
        if (encoder == 400) {
            // The step count may exceed one, so the result is held within the grid numbers: grid 3
            // turned by -5 gives 1.
            st.grid_number = uint16_t(std::clamp<int>(st.grid_number + n, 1, int(max_grid_number)));
            st.repaint = 1;
            outputs_set_view(window, outputs_view_plan, 0);
        } else if (encoder == 404 && (st.view_flags & outputs_grid_editing)) {
            // Zoom has a floor of 4 percent, which also keeps a large backward turn from going
            // negative before the cast to unsigned.
            st.zoom = uint16_t(std::max(4, int(st.zoom) + n));
            st.repaint = 1;
            outputs_set_view(window, outputs_view_plan, 1);
        } else if (encoder == 405) {
            outputs_plan_rotate(window, n, false);
        } else if ((encoder == 406 || encoder == 407) && (st.view_flags & outputs_grid_editing)) {
            // Only the sign of the turn counts here, so a fast turn still passes a single step,
            // unlike the rotation above, which gets all steps.
            const int direction = n > 0 ? 1 : -1;
            if (encoder == 406) outputs_plan_shift_vertical(window, direction);
            else outputs_plan_shift_horizontal(window, direction);
        } else if (encoder == 407) {
            // A turn changes the intensity by the steps taken, while a press of the same encoder
            // sets fixed levels through intensity_button.
            adjust_selected_heads_attribute(0, n, nullptr, false);
            mark_all_windows_dirty();
        }
        return;
    }
    if (heads_view(st.view) || chans_view(st.view)) {
        // A turn passes its step count; the press of this encoder passes 0 to the same function to
        // move by a page.
        if (encoder == 405) window_move_rows(window, n);
        if (encoder == 407) {
            adjust_selected_heads_attribute(0, n, nullptr, false);
            mark_all_windows_dirty();
        }
        return;
    }
    if (encoder == 400 && st.view == outputs_view_chart && (st.view_flags & outputs_scope)) {
        // A step that would leave the channels is ignored.
        const int32_t to = st.scope_channel + n;
        if (to >= 1 && to <= int32_t(patch_channel_count())) st.scope_channel = to;
        st.repaint = 1;
        outputs_set_encoder_legend(window, 400);
        mark_window_dirty(window);
    } else if (encoder == 400) {
        // One universe per call, however many steps were taken, so a quick spin does not skip
        // universes within one update.
        page_universe(window, st, n > 0 ? 1 : -1);
        outputs_set_encoder_legend(window, 400);
    }
}
