// The PLAN view's grid operations: size and depth, the label mode, inserting heads, the groups of
// a grid, and the input statistic of the DMX views. Each asks in a dialog and finishes when the
// answer arrives as typed text with Enter; pending_prompt says which answer is awaited.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_fill.h"
#include "core/show/grid_store.h"
#include "core/programmer/free_numbers.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"
#include "core/show/selection.h"
#include "core/show/subselection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/patch_state.h"
#include "console/setup/outputs_window.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/item_operations.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// The value sits in the window's pending_prompt until an answer arrives. Numbering starts at 1
// because outputs_prompt_answer reads 0 as "nothing is being asked".
enum Prompt : uint16_t {
    prompt_confirm_size = 1, prompt_groups = 2, prompt_pixel_map = 3, prompt_pixel_map_layers = 4, prompt_vis_plane = 5,
    prompt_vis_spacing = 6, prompt_depth = 7, prompt_insert_direction = 8,
    prompt_orientation = 9, prompt_input_filter = 10, prompt_size = 11, prompt_view_type = 12, prompt_recreate = 13, prompt_stelmar = 14,
};

// The grid record keeps its height in 16 bits: a taller grid would be made with the height cut.
constexpr uint32_t max_grid_width = 1024, max_grid_height = 0xffff;
constexpr uint32_t element_grid_options = 0x10700;   // head type options of a type with an element grid   // the Stelmar pixel-map feed drives the grid

// answer() tests for 1 and 2 by number and sends everything else, 0 included, to the grid based
// groups.
const SelectChoice group_choices[3] = {{0, "Grid based"}, {1, "Selected heads"}, {2, "Multi part heads"}};
// Every value is stored as the window's insert_direction, but 0x200 never gets as far as inserting
// heads: answer() hands it to fill_grid_tile_pattern.
const SelectChoice direction_choices[6] = {{0, "Horiz"}, {1, "Vert"}, {4, "Dup ele (Horiz)"},
                                           {5, "Dup ele (Vert)"}, {0x100, "3D"}, {0x200, "Col Web"}};
// The values are label bits of view_flags, already in place, so answer() only has to mask them in.
// Colours is the state with no label bit set.
const SelectChoice view_type_choices[5] = {{0x80, "Head names"}, {0x100, "Head nos"}, {0x200, "Head nos + Int"},
                                           {0, "Colours"}, {0x2000, "Current cue"}};
// The planes of the 3D layout a grid's heads can be laid out on, as place_heads_from_grid numbers them.
const SelectChoice vis_plane_choices[5] = {{0, "Top"}, {1, "Back"}, {2, "Left"}, {3, "Right"}, {4, "Floor"}};
// The values have to stay within 2 to 5, the range set_input_filter accepts; it turns any other
// number into 0.
const SelectChoice input_filter_choices[4] = {{2, "Max"}, {3, "Min"}, {4, "Non mid data"}, {5, "Non mid count"}};

// A chosen statistic starts afresh in the engine; anything else stops it.
void set_input_filter(int window, OutputsWindowState& st, long value) {
    // 0 means no statistic. An empty or non-numeric answer also arrives here as 0, so it switches
    // the statistic off.
    st.input_filter = value >= 2 && value <= 5 ? uint16_t(value) : 0;
    outputs_post_input_statistic(st.input_filter);
    st.repaint = 1;
    outputs_set_soft_buttons(window);
    mark_window_dirty(window);
}

// The size, depth and insert commands check this before they ask, and return without a message
// when it is refused.
bool recording_allowed() { return call_hook(SubsystemHook::recording_allowed) != 0; }

// "%i/%i/%i": width, height and an optional depth; false when the text is not of that form.
bool parse_size(const char* text, long* width, long* height, long* depth) {
    // strtol leaves end at the first character it did not read, so end still at the start means
    // there were no digits. A sign is accepted: "-4/8" parses, and apply_size is what refuses it
    // by range.
    char* end = nullptr;
    *width = std::strtol(text, &end, 10);
    if (end == text || *end != '/') return false;
    const char* h = end + 1;
    *height = std::strtol(h, &end, 10);
    if (end == h) return false;
    *depth = 0;
    // With "16/8" end is already at the terminator and depth stays 0. With "16/8/3" the third
    // number is read, and "16/8/" fails because no digits follow the second slash.
    if (*end == '/') {
        const char* d = end + 1;
        *depth = std::strtol(d, &end, 10);
        if (end == d) return false;
    }
    // Anything left over after the last number, as in "16/8x", makes the whole text invalid.
    return *end == 0;
}

// Would the new size cut off a cell that holds a head or group?
bool size_loses_cells(const Grid* g, long width, long height) {
    // A grid that keeps or grows both sides cannot lose a cell, so the scan is skipped.
    if (!g || !g->cells || (width >= g->width && height >= g->height)) return false;
    // Cells are stored row by row. Going from 10/5 to 8/5, only columns 8 and 9 of each row are
    // outside the new size, and one used cell among them is enough.
    for (uint32_t r = 0; r < g->height; ++r)
        for (uint32_t c = 0; c < g->width; ++c)
            if ((long(c) >= width || long(r) >= height) && (g->cells[r * g->width + c].flags & cell_used)) return true;
    return false;
}

// Layers of a deep grid are grids of their own under the numbers that follow the base grid: depth
// 3 on grid 10 uses 11 and 12 as layers 1 and 2. A depth below 1, which includes text that is no
// number, does nothing.
void set_depth(OutputsWindowState& st, long n) {
    Grid* g = outputs_grid(st);
    if (n < 1 || !g) return;
    const uint32_t first = st.grid_number;
    if (n >= 2) {
        // first + n - 1 is the number of the last layer, and it has to stay below max_grid_number.
        if (first + uint32_t(n) - 1 >= max_grid_number) {
            show_message("Not enough grids for required depth", true);
            return;
        }
        // All the numbers are checked before any is resized, so a refusal leaves every grid as it
        // was. A number that is empty or already flagged as a depth layer may be taken.
        for (uint32_t j = 1; j < uint32_t(n); ++j) {
            const Grid* layer = grid_table[first + j];
            if (layer && !(layer->flags & grid_depth_layer)) {
                show_message("Grid allready allocated", true);
                return;
            }
        }
        for (uint32_t j = 1; j < uint32_t(n); ++j) {
            if (!resize_grid(first + j, g->width, g->height)) continue;
            // The record is looked up after resize_grid, since the number may have been empty
            // until then.
            Grid* layer = grid_table[first + j];
            layer->flags |= grid_depth_layer;
            // Layers count from 1 because the base grid is layer 0. Only the base carries the
            // depth; its layers hold 0 there.
            layer->layer = uint16_t(j);
            layer->depth = 0;
        }
    }
    g->depth = uint16_t(n);
    g->layer = 0;
    show_message("Created grid depth", false);
}

// Takes the typed text rather than numbers, so that a size held back for confirmation can be
// applied later by the same path.
void apply_size(int window, OutputsWindowState& st, const char* text) {
    long width = 0, height = 0, depth = 0;
    if (!parse_size(text, &width, &height, &depth)) {
        show_message("Invalid size", true);
        return;
    }
    // "0/0" removes the grid. This has to come before the range check, which would refuse it;
    // where there is no grid, it does fall through to that refusal.
    if (width == 0 && height == 0 && outputs_grid(st)) {
        delete_grid(st.grid_number);
        st.repaint = 1;
        outputs_set_soft_buttons(window);
        show_message("Removed grid", false);
        return;
    }
    const uint32_t channels = patch_channel_count();
    // The product is formed only once both sides are known to be positive and within their limits,
    // so the casts cannot turn a negative number into a huge one. The grid may have no more cells
    // than patch_channel_count returns.
    if (width < 1 || width > long(max_grid_width) || height < 1 || height > long(max_grid_height) ||
        uint64_t(width) * uint64_t(height) > channels) {
        show_message("Invalid size", true);
        return;
    }
    // Both limits fit in 16 bits, so the casts keep the checked values.
    if (!resize_grid(st.grid_number, uint16_t(width), uint16_t(height))) {
        show_message("Invalid size", true);
        return;
    }
    // Numbers above max_user_grids belong to groups: the group number is the grid number less
    // max_user_grids. A generated grid is filled again from its group after the resize.
    if (st.grid_number > max_user_grids && grid_table[st.grid_number] && (grid_table[st.grid_number]->flags & grid_generated))
        build_group_grid(st.grid_number - max_user_grids, true);
    // A new size leads straight into editing, with head numbers as labels in place of names.
    st.view_flags = uint16_t((st.view_flags & ~outputs_label_names) | outputs_grid_editing | outputs_label_numbers);
    outputs_set_view(window, outputs_view_plan, 0);
    mark_window_dirty(window);
    // Depth comes last because set_depth gives the layers the base grid's width and height, which
    // must be the new ones. A depth that was left out is 0 and leaves the present depth alone.
    if (depth) set_depth(st, depth);
}

// Inserts from the window's cursor cell in the direction stored earlier. The rotation is 0 or,
// after the orientation question, one of 90, 180 and 270 degrees.
void insert_heads(int window, OutputsWindowState& st, uint16_t rotation) {
    Grid* g = outputs_grid(st);
    const ConsoleWindow* w = console_window(window);
    if (!g || !w) {
        show_message("No grid", true);
        return;
    }
    GridInsertRequest request{g, w->cursor, st.insert_direction, rotation};
    insert_heads_into_grid(&request);
    if (selection_state.stepping_active) select_previous_head();
    show_message("Inserted heads", false);
    mark_window_dirty(window);
}

// A marked range takes the selected heads (or, without a selection, the patched heads from the
// first) cell by cell in the order the range was marked.
void range_insert(int window, OutputsWindowState& st) {
    uint32_t first = 0;
    // Looks for the first selected entry that is a head's own base (offset 0) and not excluded.
    // Channel 0 stands for "none found", which keeps the loop going.
    for (const ChannelSlot* s = selected_head_list.first; s && !first; s = s->next_selected)
        if (s->head_offset == 0 && !(s->selection_flags & SEL_EXCLUDED)) first = s->channel;
    // When the selection holds only head parts or excluded heads, the base channel of its first
    // entry is used instead.
    if (!first && selected_head_list.first) first = head_base_channel(selected_head_list.first->channel);
    const bool selection = first != 0;
    // Set only for the length of the call below and put back to 0 afterwards. It is 0 during the
    // call when nothing is selected.
    st.insert_next_channel = first;
    const uint32_t head_channel = first ? first : (patched_head_list ? patched_head_list->channel : 0);
    char text[24];
    // The starting head's number goes on the command line as if it had been typed; it is 0 when
    // nothing is selected or patched.
    std::snprintf(text, sizeof text, "%u", head_channel ? unsigned(channel_slot_table[head_channel].head_number) : 0u);
    set_command_line_text(text);
    command_mode |= mode_set;
    // 13 is Enter. SET mode is switched on around the key so the number is applied to the marked
    // cells as a typed SET would be.
    apply_command_to_selection(window, uint32_t(13) | uint32_t(window_key_press));
    command_mode = uint16_t(command_mode & ~mode_set);
    st.insert_next_channel = 0;
    show_message(selection ? "Inserted selected heads using cursor select direction"
                           : "Inserted patched heads using cursor select direction",
                 false);
}

// Carries out one answer. The caller has already cleared pending_prompt, so a case that needs
// another question stores the next prompt before opening its dialog. Empty or non-numeric text
// gives a value of 0.
void answer(int window, OutputsWindowState& st, uint16_t prompt, const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    switch (prompt) {
    case prompt_size: {
        long width = 0, height = 0, depth = 0;
        // Text that is no size asks nothing: it is refused as it is applied.
        // A generated group grid is made again from its group: cutting it loses nothing to ask about.
        const Grid* g = outputs_grid(st);
        const bool ask = g && (st.grid_number <= max_user_grids || !(g->flags & grid_generated));
        // "0/0" parses too and puts every cell outside the new size, so removing a grid that still
        // holds heads is confirmed first, while an empty one goes at once.
        if (parse_size(text, &width, &height, &depth) && ask && size_loses_cells(g, width, height)) {
            // The next answer will be "Y" and replaces this text, so the size is kept in the
            // window state until then.
            std::snprintf(st.saved_answer, sizeof st.saved_answer, "%s", text);
            st.pending_prompt = prompt_confirm_size;
            open_confirm_dialog(window, "Some heads will be removed from Grid.  Are you sure?");
            return;
        }
        apply_size(window, st, text);
        break;
    }
    case prompt_confirm_size:
        if (std::strcmp(text, "Y") != 0) {
            show_message("Cancelled", true);
            break;
        }
        apply_size(window, st, st.saved_answer);
        break;
    case prompt_depth: set_depth(st, value); break;
    case prompt_input_filter: set_input_filter(window, st, value); break;
    case prompt_view_type:
        // Only the label bits are exchanged; other view flags, such as grid editing, stay as they
        // are.
        st.view_flags = uint16_t((st.view_flags & ~outputs_label_bits) | (uint16_t(value) & outputs_label_bits));
        outputs_set_view(window, outputs_view_plan, 0);
        break;
    case prompt_groups: {
        const Grid* g = outputs_grid(st);
        if (value == 1) outputs_record_group(window);
        else if (value == 2) create_multi_head_groups(g);
        else if (g) create_grid_groups(g);
        mark_all_windows_dirty();
        break;
    }
    case prompt_insert_direction: {
        Grid* g = outputs_grid(st);
        if (!g) {
            show_message("No grid", true);
            break;
        }
        st.insert_direction = uint16_t(value);
        set_command_line_text("");
        if (value == 0x200) {
            fill_grid_tile_pattern(g);
            break;
        }
        // A marked range takes priority over the cursor and skips the orientation question.
        if (const ConsoleWindow* w = console_window(window); w && (w->state & window_selection)) {
            range_insert(window, st);
            break;
        }
        // Heads whose type has an element grid choose their orientation first.
        const ChannelSlot* first = selected_head_list.first ? selected_head_list.first : patched_head_list;
        // The first head alone decides whether to ask, though the chosen rotation is then passed
        // with the whole insert.
        const Personality* type = first ? first->personality : nullptr;
        if (type && (type->options & element_grid_options) && element_layout_of(type).count > 1) {
            const ElementLayout l = element_layout_of(type);
            const bool tall = l.height > l.width;
            static SelectChoice orientations[4];
            const char* names[4] = {"Horiz,L2R", "Vert,T2B", "Horiz,R2L", "Vert,B2T"};
            for (int i = 0; i < 4; ++i) {
                // The value is the rotation in degrees. For a wide or square layout the four names
                // mean 0, 90, 180 and 270. A tall one is already upright, so they shift by a
                // quarter turn to 90, 180, 270 and 0, and "Vert,B2T" is the unrotated case. The
                // array is static, so its entries outlast this call while the dialog is open.
                orientations[i].value = tall ? (i + 1) % 4 * 90 : i * 90;
                std::snprintf(orientations[i].text, sizeof orientations[i].text, "%s", names[i]);
            }
            st.pending_prompt = prompt_orientation;
            open_select_dialog(window, "Select head orientation", orientations, 4, 0, nullptr, nullptr);
            break;
        }
        insert_heads(window, st, 0);
        break;
    }
    case prompt_orientation: insert_heads(window, st, uint16_t(value)); break;
    case prompt_recreate:
        if (std::strcmp(text, "Y") != 0) {
            show_message("Cancelled", false);
            break;
        }
        build_group_grid(st.grid_number - max_user_grids, true);
        show_message("Recreated Grid from Group", false);
        outputs_set_view(window, outputs_view_plan, 0);
        break;
    case prompt_pixel_map:
        // The first of two questions: "Y" leads on to the number of layers, and anything else ends
        // without a message.
        if (std::strcmp(text, "Y") != 0) break;
        st.pending_prompt = prompt_pixel_map_layers;
        open_keyboard_dialog(window, "Enter number of layers", "");
        break;
    case prompt_pixel_map_layers: {
        if (!text[0]) break;
        // The engine runs at most 20 pixel-map layers in all.
        constexpr long most_layers = 20;
        // Heads already flagged count towards the limit: with 18 present, 2 more are accepted and
        // 3 are refused.
        if (long(count_flagged_heads()) + value > most_layers) {
            show_message("Too many pixelmap layers patched", true);
            break;
        }
        current_pixmap_grid = st.grid_number;
        patch_pixel_map_heads(uint32_t(value), st.grid_number, -1);
        outputs_set_soft_buttons(window);
        mark_all_windows_dirty();
        break;
    }
    case prompt_vis_plane:
        if (!text[0]) break;
        // The plane is kept in the window state because the spacing arrives as a separate answer.
        st.positioning = uint32_t(value);
        st.pending_prompt = prompt_vis_spacing;
        open_keyboard_dialog(window, "Enter spacing horiz/vert, ENTER for default", "");
        break;
    case prompt_vis_spacing: {
        // Nothing typed, or a part left out, is 0: the spacing that spreads the grid over the plane.
        float horizontal = 0, vertical = 0;
        // "2.5/3" fills both values and "2.5" only the horizontal one. "/3" fails at the first
        // number, so both stay 0.
        if (std::sscanf(text, "%f/%f", &horizontal, &vertical) < 1) horizontal = vertical = 0;
        if (!place_heads_from_grid(st.grid_number, int(st.positioning), horizontal, vertical)) {
            show_message("No grid", true);
            break;
        }
        show_message("Created Vis positions using grid", false);
        mark_window_dirty(patch_window_id);
        break;
    }
    case prompt_stelmar: {
        if (std::strcmp(text, "Y") != 0) {
            show_message("Cancelled", false);
            break;
        }
        // The view or the editing may have changed while the question was open.
        Grid* g = outputs_grid(st);
        if (st.view != outputs_view_plan || (st.view_flags & outputs_grid_editing) || !g) break;
        // The new state is the opposite of the flag as it is now, not as it was when the question
        // was opened.
        const bool on = !(g->flags & grid_media_feed);
        {
            // The feed reads the flag on the engine thread.
            GridWriteLocker lock(&grid_locks[st.grid_number]);
            g->flags = on ? g->flags | grid_media_feed : g->flags & ~grid_media_feed;
        }
        show_message(on ? "Stelmar on" : "Stelmar off", false);
        outputs_set_encoder_legend(window, 404);
        break;
    }
    default: break;
    }
}

}  // namespace

// Takes the Enter for this window. With a question open, the command line is its answer; otherwise
// the key goes to the selection, as SET if no command mode is active.
void outputs_prompt_answer(int window, int key) {
    OutputsWindowState& st = outputs_window_state(window);
    const uint16_t prompt = st.pending_prompt;
    if (!prompt) {
        // The SET bit is removed again only if it was added here, so a mode the user had already
        // chosen survives.
        const bool set_by_us = !command_mode_active();
        if (set_by_us) command_mode |= mode_set;
        apply_command_to_selection(window, uint32_t(key));
        if (set_by_us) command_mode = uint16_t(command_mode & ~mode_set);
        return;
    }
    // The prompt is cleared and the dialogs closed before answer() runs, because answer() may
    // store a new prompt and open the next dialog. Doing it afterwards would wipe out that
    // follow-up.
    st.pending_prompt = 0;
    close_select_dialog();
    close_confirm_dialog();
    close_keyboard_dialog();
    char text[200];
    // The text is copied before the command line is emptied, so follow-up questions start with a
    // blank line.
    std::snprintf(text, sizeof text, "%s", command_line_text);
    set_command_line_text("");
    answer(window, st, prompt, text);
}

void outputs_grid_size(int window) {
    if (!recording_allowed()) return;
    OutputsWindowState& st = outputs_window_state(window);
    st.pending_prompt = prompt_size;
    // A size already typed on the command line is used at once, without a dialog; only an empty
    // line opens one.
    if (!command_line_text[0]) {
        open_keyboard_dialog(window, "Enter grid size width/height", "");
        return;
    }
    outputs_prompt_answer(window, 13);
}

void outputs_grid_depth_prompt(int window) {
    if (!recording_allowed()) return;
    outputs_window_state(window).pending_prompt = prompt_depth;
    open_keyboard_dialog(window, "Enter grid depth", "");
}

void outputs_generate_groups_prompt(int window) {
    OutputsWindowState& st = outputs_window_state(window);
    const ConsoleWindow* w = console_window(window);
    // Offered for user grids only, and only while the window has items.
    if (st.grid_number > max_user_grids || !w || !w->item_count) return;
    st.pending_prompt = prompt_groups;
    open_select_dialog(window, "Generate groups?", group_choices, 3, 0, nullptr, nullptr);
}

void outputs_insert_heads_prompt(int window) {
    if (!recording_allowed() || !patched_head_count) return;
    outputs_window_state(window).pending_prompt = prompt_insert_direction;
    open_select_dialog(window, "Insert heads in which direction?", direction_choices, 6, 0, nullptr, nullptr);
}

void outputs_view_type_prompt(int window) {
    OutputsWindowState& st = outputs_window_state(window);
    st.pending_prompt = prompt_view_type;
    const uint16_t current = uint16_t(st.view_flags & outputs_label_bits);
    // The list opens on the view type in use, or on the first row if the label bits match none of
    // the choices.
    int cursor = 0;
    for (int i = 0; i < 5; ++i)
        if (uint16_t(view_type_choices[i].value) == current) cursor = i;
    open_select_dialog(window, "Select View Type", view_type_choices, 5, cursor, nullptr, nullptr);
}

void outputs_input_filter_button(int window) {
    OutputsWindowState& st = outputs_window_state(window);
    // The button is a toggle: a running statistic is stopped without asking, and only starting one
    // opens the list.
    if (st.input_filter) {
        set_input_filter(window, st, 0);
        return;
    }
    st.pending_prompt = prompt_input_filter;
    open_select_dialog(window, "Select input data filter?", input_filter_choices, 4, 0, nullptr, nullptr);
    st.repaint = 1;
    outputs_set_soft_buttons(window);
}

// One button, two jobs by grid number: a user grid is offered a pixel-map engine, while a group's
// grid is built again from its group.
void outputs_recreate_group_grid(int window) {
    OutputsWindowState& st = outputs_window_state(window);
    if (st.grid_number <= max_user_grids) {
        st.pending_prompt = prompt_pixel_map;
        open_confirm_dialog(window, "Patch a Pixelmap Engine to use on this grid?");
        return;
    }
    const Grid* g = outputs_grid(st);
    // A missing or still generated grid is rebuilt at once. One without the generated flag is
    // replaced only after a "Y".
    if (!g || (g->flags & grid_generated)) {
        build_group_grid(st.grid_number - max_user_grids, true);
        show_message("Recreated Grid from Group", false);
        outputs_set_view(window, outputs_view_plan, 0);
        return;
    }
    st.pending_prompt = prompt_recreate;
    open_confirm_dialog(window, "Recreate grid - are you sure?");
}

void outputs_arrange_vis_prompt(int window) {
    OutputsWindowState& st = outputs_window_state(window);
    const Grid* g = outputs_grid(st);
    if (!g || !g->width) {
        show_message("No grid", true);
        return;
    }
    st.pending_prompt = prompt_vis_plane;
    open_select_dialog(window, "Choose positioning", vis_plane_choices, 5, 0, nullptr, nullptr);
}

void outputs_stelmar_prompt(int window) {
    OutputsWindowState& st = outputs_window_state(window);
    const Grid* g = outputs_grid(st);
    // Refused while the grid is being edited. answer() tests this again when the reply comes.
    if (!g || (st.view_flags & outputs_grid_editing)) return;
    st.pending_prompt = prompt_stelmar;
    open_confirm_dialog(window, (g->flags & grid_media_feed) ? "Stop Stelmar controlling grid - are you sure?"
                                                                  : "Set Stelmar to control grid - are you sure?");
}

// Records the selection as a group under the first free number, with the command line text as its
// name or, if that is empty, one made from the head numbers.
void outputs_record_group(int window) {
    const ConsoleWindow* w = console_window(window);
    if (!selected_head_list.first && w && (w->state & window_selection)) {
        // Nothing selected: the marked cells' heads make the group, selected as a touch on each
        // selects them (an empty SET would ask for a value instead).
        char saved[sizeof command_line_text];
        std::snprintf(saved, sizeof saved, "%s", command_line_text);
        set_command_line_text("");
        // The command mode and the typed text are both set aside for the Enter key and put back
        // afterwards, so a name typed beforehand still reaches the recording.
        const uint16_t mode = command_mode;
        command_mode = mode_select;
        apply_command_to_selection(window, uint32_t(13) | uint32_t(window_key_press));
        command_mode = mode;
        set_command_line_text(saved);
    }
    if (!command_line_text[0] && selected_head_list.first) {
        const ChannelSlot* first = selected_head_list.first;
        // First and last follow the order of the selection list, not the head numbers: a list from
        // head 12 to head 3 is named "H12>3", and a single head 5 is "H5".
        const ChannelSlot* last = selected_head_list.last ? selected_head_list.last : first;
        char name[40];
        if (last == first) std::snprintf(name, sizeof name, "H%u", unsigned(first->head_number));
        else std::snprintf(name, sizeof name, "H%u>%u", unsigned(first->head_number), unsigned(last->head_number));
        set_command_line_text(name);
    }
    const uint32_t n = find_free_group_number(0);
    // The checks run from left to right, so recording is tried only with heads selected and a free
    // number found; 0 means there is none.
    if (!selected_head_list.first || n == 0 || !record_group_from_selection(n)) {
        show_message("Make group failed", true);
        return;
    }
    char text[40];
    std::snprintf(text, sizeof text, "Recorded Group %u", unsigned(n));
    show_message(text, false);
    mark_all_windows_dirty();
}
