// The PLAN view of the OUTPUTS window: one grid of the show laid out cell for cell, each cell in the
// output colour of the head placed there with its name, number or level; with grid editing on,
// heads are typed, moved, copied and removed cell by cell.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <vector>

#include "core/heads/gel_table.h"
#include "core/input/command_keys.h"
#include "core/input/setup_options.h"
#include "core/show/attribute_ranges.h"
#include "core/show/cue_table.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_colour.h"
#include "core/show/channel_slots.h"
#include "core/show/display_times.h"
#include "core/show/grid_store.h"
#include "core/show/engine_post_seam.h"
#include "core/show/groups.h"
#include "core/show/keypad_parse.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/subselection.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/setup/outputs_window.h"
#include "console/windows/item_operations.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/patch/cue_window.h"

namespace {

constexpr int group_window = 5;

constexpr int shown_by[4] = {1, 25, 33, 34};

// "Current cue": the levels come from the cue the CUE window shows (the one it is locked to for
// editing, else the selected playback's current cue) instead of the output.
const Cue* shown_cue = nullptr;

const Cue* current_cue() {
    const uint16_t n = cue_window_cue_number();
    return n ? cue_table[n] : nullptr;
}

uint8_t level_at(uint32_t ch) {
    if (!ch) return 0;
    if (shown_cue) {
        for (uint32_t i = 0; i < shown_cue->entry_count; ++i)
            if (shown_cue->entries[i].channel == ch) return shown_cue->entries[i].level;
        return 0;
    }
    return uint8_t((outputs_source_word(ch) >> 8) & 0xff);
}

// 0xRRGGBB of the gel table as a cell colour word (red in the low byte).
uint32_t gel_cell_colour(uint32_t ch) {
    const ChannelSlot* head = slot_of(head_base_channel(ch));
    if (!head || head->gel >= gel_count) return 0xffffff;
    const uint32_t c = gel_table[head->gel].colour;
    return ((c >> 16) & 0xff) | (c & 0xff00) | ((c & 0xff) << 16);
}

// A colour wheel shows the colour of the range its level is in: the range's built-in colour,
// else one named by the range's first two letters; white for a palette or an unknown colour.
uint32_t grid_wheel_colour(uint32_t ch) {
    constexpr uint32_t white = 0xffffff;
    if (!ch) return white;
    if (!shown_cue && (outputs_source_word(ch) & 0x80000000u)) return white;
    // The level shown (the cue's or the output's) as the value word the colour lookup reads.
    static std::vector<uint32_t> value_words;
    if (value_words.size() <= ch) value_words.resize(ch + 1);
    value_words[ch] = uint32_t(level_at(ch)) << 8;
    return channel_value_colour(value_words.data(), ch);
}

uint32_t cell_colour(const GridCell& c) {
    uint32_t rgb = 0;
    const bool has_colour = c.colour[0] || c.colour[1] || c.colour[2];
    if (c.flags & cell_wheel_colour) {
        rgb = grid_wheel_colour(c.colour[0]);
    } else {
        for (int i = 0; i < 3; ++i) rgb |= uint32_t(level_at(c.colour[i])) << (8 * i);
        if (has_colour && !(c.flags & cell_type_option)) rgb = ~rgb & 0xffffff;
    }
    if (c.intensity && !(c.flags & cell_base_intensity)) {
        if (!has_colour) rgb = gel_cell_colour(c.intensity);
        const uint32_t level = level_at(c.intensity);
        switch (setup_value(setup_option_id("Plan intensity type"))) {
        case 1:   // the colour dimmed by the intensity
            for (int i = 0; i < 3; ++i) {
                const uint32_t byte = (rgb >> (8 * i)) & 0xff;
                rgb = (rgb & ~(0xffu << (8 * i))) | ((byte * level / 255) << (8 * i));
            }
            break;
        case 2: break;   // the colour alone
        default:
            // The intensity drawn as a level bar over the colour.
            rgb |= 0x40000000u | ((level / 4) << 24);
            break;
        }
    }
    return rgb;
}

bool cell_height_small(int window) {
    const ConsoleWindow* w = console_window(window);
    return !w || w->row_height < 26;
}

uint32_t cell_channel(const GridCell& c) { return c.intensity ? c.intensity : c.colour[0]; }

bool channel_selected(uint32_t ch) {
    const ChannelSlot* s = ch ? slot_of(ch) : nullptr;
    return s && (s->selection_flags & SEL_SELECTED);
}

// A group cell lights while its group is selected, an element cell while its channel is selected
// and inside the element sub-selection, any other cell while its red (else intensity) channel is.
bool cell_highlighted(const GridCell& c, bool group_cell) {
    if (group_cell) return group_at(c.head) && group_is_selected(c.head);
    if (c.flags & cell_one_element) return channel_selected(cell_channel(c)) && channel_in_element_selection(cell_channel(c));
    return channel_selected(c.colour[0]) || channel_selected(c.intensity);
}

// An element cell works on its head and on the element sub-selection: a drag selects the head with
// its element; an added touch toggles the head for the first element and adds the others; a
// single touch leaves that element of that head alone selected.
void touch_element_cell(uint32_t ch, bool dragging, bool additive) {
    SelectionState& sel = selection_state;
    const uint32_t head = head_base_channel(ch);
    const uint32_t element = std::min<uint32_t>(slot_of(ch)->element, element_flag_count - 1);
    if (dragging) {
        select_head(head);
        sel.element_subselection[element] = 1;
    } else if (additive) {
        if (element < 2) {
            toggle_head_selection(head);
            sel.element_subselection[element] = channel_selected(head) ? 1 : 0;
        } else {
            select_head(head);
            sel.element_subselection[element] = 1;
        }
    } else {
        deselect_all_heads();
        std::fill(std::begin(sel.element_subselection), std::end(sel.element_subselection), 0u);
        select_head(head);
        sel.element_subselection[element] = 1;
    }
    subselect_elements(element_flag_count, sel.element_subselection);
}

// The touched head, when it is selected, on the status line with what the command line holds
// and the head's own intensity.
void show_selected_head(uint32_t ch, uint32_t intensity) {
    if (!channel_selected(head_base_channel(ch))) return;
    char text[200];
    std::snprintf(text, sizeof text, "Selected head %s (%i%%)", command_line_text,
                  int(dmx_percent_table[level_at(intensity)]));
    post_command_line_message(text, false);
}

// Cells change under the grid's write lock: the pixel-map feed reads them from its own thread.
void write_cell(Grid* g, uint32_t at, const GridCell& c) {
    const bool listed = g->number >= 1 && g->number <= max_grid_number && grid_table[g->number] == g;
    GridWriteLocker lock(listed ? &grid_locks[g->number] : nullptr);
    g->cells[at] = c;
}

void finish_change(Grid* g) {
    if (!g) return;
    refresh_grid(g);
    grid_changed(g->number);
}

// The first channel of the next selected head after ch (0: the first), skipping excluded heads
// and channels that do not start a head; 0 at the end.
uint32_t next_selected_head(uint32_t ch) {
    const ChannelSlot* s = selected_head_list.first;
    if (ch) {
        while (s && s->channel != ch) s = s->next_selected;
        if (s) s = s->next_selected;
    }
    for (; s; s = s->next_selected)
        if (s->head_offset == 0 && !(s->selection_flags & SEL_EXCLUDED)) return s->channel;
    return 0;
}

bool editable(int window, const Grid* g) {
    const OutputsWindowState& st = outputs_window_state(window);
    const ConsoleWindow* w = console_window(window);
    return g && w && st.view == outputs_view_plan && (st.view_flags & outputs_grid_editing) && w->item_count > 0;
}

}  // namespace

Grid* outputs_grid(const OutputsWindowState& st) {
    return st.grid_number >= 1 && st.grid_number <= max_grid_number ? grid_table[st.grid_number] : nullptr;
}

void outputs_plan_layout(int window) {
    ConsoleWindow* w = console_window(window);
    OutputsWindowState& st = outputs_window_state(window);
    if (!w) return;
    if (st.grid_number == 0) st.grid_number = 1;
    Grid* g = outputs_grid(st);
    const bool sized = g && g->width && g->height;
    const bool editing = st.view_flags & outputs_grid_editing;
    const int width = w->width > 0 ? w->width : 640, height = w->height > 0 ? w->height : 480;
    uint32_t column_width = 16, row_height = 16;
    if (st.view_flags & outputs_grid_editing) {
        uint32_t column_base = 22, row_base = 16;
        if (sized && g->width <= 20 && g->height <= 20) {
            column_base = std::min<uint32_t>(uint32_t(width) / g->width, 50);
            row_base = std::min<uint32_t>(uint32_t(height) / (g->height + 2u), 50);
        }
        // Head numbers of three or four digits need wider cells; the last such cell decides.
        if ((st.view_flags & outputs_label_numbers) && sized && g->cells)
            for (uint32_t i = 0; i < uint32_t(g->width) * g->height; ++i) {
                const GridCell& c = g->cells[i];
                const ChannelSlot* s = (c.flags & cell_used) && c.intensity ? slot_of(c.intensity) : nullptr;
                if (!s || !s->personality) continue;
                if (s->head_number >= 1000) column_base = 38;
                else if (s->head_number >= 100) column_base = 29;
            }
        if (st.view_flags & outputs_label_names) column_base = 50;
        column_width = std::max<uint32_t>(column_base * st.zoom / 100, 5);
        row_height = std::max<uint32_t>(row_base * st.zoom / 100, 12);
    } else if (sized) {
        // Off the main screen the grid fills the area its monitor gives the window, less the title.
        const bool external = w->state & window_off_main_screen;
        const int area_width = external ? int(w->frame_width) : width;
        const int area_height = external ? int(w->frame_height) - 22 : height - int(w->title_height);
        column_width = uint32_t(std::max(area_width, 0)) / g->width;
        row_height = std::max<uint32_t>(uint32_t(std::max(area_height, 0)) / g->height, 1);
    }
    if (!sized) {
        // The one cell that says there is no grid fills the window, so its words can be read.
        column_width = uint32_t(std::max(w->client_width > 0 ? w->client_width : width, 16));
        row_height = uint32_t(std::max(height - int(w->title_height) - 22, 16));
    }
    if (w->row_height != row_height || w->column_widths[0] != column_width) w->rebuilt_count = 0xffffffffu;
    for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = uint16_t(column_width);
    w->row_height = w->row_height_nominal = uint16_t(row_height);
    if (sized) {
        // While editing, the heads or groups not yet placed wait in spare rows below the grid.
        if (editing && (w->item_count == 0 || w->rebuilt_count == 0xffffffffu || (g->changed & 1))) {
            add_unplaced_to_grid(st.grid_number);
            g = outputs_grid(st);
            g->changed &= ~1;
        } else if (!editing && g->capacity_rows != g->height) {
            grow_grid_rows(st.grid_number, 0);
        }
        w->columns = g->width;
        w->rows = editing ? g->capacity_rows : g->height;
    } else {
        w->columns = w->rows = 1;
    }
    w->item_count = w->columns * w->rows;
}

void outputs_plan_cell_text(int window, uint32_t item, WindowCell* cell) {
    const OutputsWindowState& st = outputs_window_state(window);
    const Grid* g = outputs_grid(st);
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
    if (!g || !g->width || !g->height) {
        std::snprintf(cell->text2, sizeof cell->text2, "%s", "No grid size defined");
        return;
    }
    const bool editing = st.view_flags & outputs_grid_editing;
    const uint32_t shown_rows = editing ? g->capacity_rows : g->height;
    if (item >= uint32_t(g->width) * shown_rows || !g->cells) return;
    if (editing && g->capacity_rows != g->height) {
        // The unplaced heads wait in spare rows: a line marks where the grid proper ends.
        const uint32_t row = item / g->width, column = item % g->width;
        uint16_t lines = 0;
        if (row == g->height) lines |= 1;
        if (row + 1 == g->height) lines |= 2;
        if (row < g->height && column + 1 == g->width) lines |= 8;
        cell->paint_flags = uint16_t(cell->paint_flags | lines);
    }
    const GridCell& c = g->cells[item];
    if (!(c.flags & cell_used)) return;
    shown_cue = (st.view_flags & outputs_label_cue) ? current_cue() : nullptr;
    const uint32_t colour = cell_colour(c);
    shown_cue = nullptr;
    const uint16_t labels = st.view_flags & (outputs_label_names | outputs_label_numbers | outputs_label_numbers_int);
    if (editing && (labels & (outputs_label_names | outputs_label_numbers))) cell->colour = 2;
    else if (editing) cell->colour = int32_t(colour | 0x80000000u | 0x3f000000u);
    else cell->colour = int32_t(colour | 0x80000000u);
    if (c.flags & (cell_expanded | cell_one_element)) {
        // The parts or elements of one head are outlined together: a line wherever the
        // neighbour belongs to another head, or at the grid's edge.
        const uint32_t column = item % g->width, row = item / g->width;
        const uint32_t base = grid_cell_head_base(column, row, g);
        const auto other = [&](uint32_t k, uint32_t r) { return grid_cell_head_base(k, r, g) != base; };
        uint16_t lines = 0;
        if (column == 0 || other(column - 1, row)) lines |= 4;
        if (column + 1 >= g->width || other(column + 1, row)) lines |= 8;
        if (row == 0 || other(column, row - 1)) lines |= 1;
        if (row + 1 >= g->height || other(column, row + 1)) lines |= 2;
        // The seven-part layout leaves its parts 3-6 open towards the free cell they surround.
        const ChannelSlot* first = base ? slot_of(base) : nullptr;
        if (first && first->personality && first->personality->element_order == 0x8002 && c.head >= first->head_number) {
            static constexpr uint16_t open_side[7] = {0, 0, 0, 2, 4, 1, 8};
            const uint32_t part = c.head - first->head_number;
            if (part < 7) lines = uint16_t(lines & ~open_side[part]);
        }
        cell->paint_flags = uint16_t(cell->paint_flags | lines);
    }
    const uint32_t ch = cell_channel(c);
    const ChannelSlot* s = slot_of(ch);
    const bool group_cell = (g->flags & grid_of_groups) || (c.flags & cell_holds_group);
    if (cell_highlighted(c, group_cell)) cell->cell_flags = uint16_t(cell->cell_flags | 0x0200);
    // Names need an intensity channel; numbers stand under every placed head.
    if (!labels || ((labels & outputs_label_names) && !c.intensity)) return;
    char number[40] = {};
    if (group_cell) std::snprintf(number, sizeof number, "G%u", unsigned(c.head));
    else if (s && s->personality) format_head_number(ch, number, sizeof number, true);
    else std::snprintf(number, sizeof number, "%u", unsigned(c.head));
    if (labels & outputs_label_names) {
        const ChannelSlot* head = s ? slot_of(head_base_channel(ch)) : nullptr;
        const Group* group = group_cell ? group_at(c.head) : nullptr;
        const char* name = group_cell ? (group ? group->name : "") : head ? head->text : "";
        if (group_cell || cell_height_small(window)) {
            std::snprintf(cell->text2, sizeof cell->text2, "%.31s", name);
        } else {
            std::snprintf(cell->text3, sizeof cell->text3, "%.31s", name);
            std::snprintf(cell->text2, sizeof cell->text2, "%s", number);
        }
    } else {
        std::snprintf(cell->text2, sizeof cell->text2, "%s", number);
        if (labels & outputs_label_numbers_int) {
            const uint8_t v = level_at(c.intensity);
            if (v == 255) std::snprintf(cell->text3, sizeof cell->text3, "%s", "FL");
            else std::snprintf(cell->text3, sizeof cell->text3, "%d", dmx_percent_table[v]);
        }
    }
    if ((c.flags & cell_expanded) && !editing) cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
}

int outputs_plan_set_item(int window, uint32_t item) {
    OutputsWindowState& st = outputs_window_state(window);
    Grid* g = outputs_grid(st);
    if (!g || !g->cells || item >= uint32_t(g->width) * g->height) return 0;
    if ((st.view_flags & outputs_grid_editing) && command_line_text[0]) {
        char* end = nullptr;
        long head = std::strtol(command_line_text, &end, 10);
        long element = 0;
        if (end && *end == '.') element = std::strtol(end + 1, nullptr, 10);
        // A range insert takes the selected heads one after another; "u-c" names the head at a
        // DMX address.
        uint32_t taken = st.insert_next_channel;
        const size_t typed = std::strlen(command_line_text);
        const bool address = !(g->flags & grid_of_groups) &&
                             ((typed > 1 && command_line_text[1] == '-') || (typed > 2 && command_line_text[2] == '-'));
        if (address) {
            const uint32_t at = parse_dmx_address_text();
            const ChannelSlot* s = at ? slot_of(at) : nullptr;
            if (!s || !s->personality) return 0;
            taken = head_base_channel(at);
        }
        if (taken) head = long(channel_slot_table[taken].head_number), element = 0;
        if (head <= 0 || head > long(max_head_number) || element < 0) return 0;
        const uint32_t ch = (g->flags & grid_of_groups) ? 0 : taken ? taken : find_head_channel_by_number(uint32_t(head));
        if (!(g->flags & grid_of_groups) && !ch) return 0;
        if (!set_grid_cell(g, item, uint32_t(head), ch, uint32_t(element), 0, cell_used)) return 0;
        // The engine keeps its own copy of a group a grid cell names.
        if (g->flags & grid_of_groups) engine_post_group(uint32_t(head), 0);
        char next[24];
        if (address) {
            std::snprintf(next, sizeof next, "%ld", head + 1);
        } else if (element > 0 && !taken) {
            // Element by element through one head, then on to the first element of the next.
            if (uint32_t(element) < head_element_count(ch)) std::snprintf(next, sizeof next, "%ld.%ld", head, element + 1);
            else std::snprintf(next, sizeof next, "%ld.1", head + 1);
        } else if (taken) {
            st.insert_next_channel = next_selected_head(taken);
            std::snprintf(next, sizeof next, "%u",
                          st.insert_next_channel ? unsigned(channel_slot_table[st.insert_next_channel].head_number) : 0u);
        } else {
            std::snprintf(next, sizeof next, "%ld", head + 1);
        }
        set_command_line_text(next);
        finish_change(g);
        mark_window_dirty(window);
        return 1;
    }
    return outputs_plan_touch(window, item);
}

int outputs_plan_select_cell_head(int window, uint32_t item, int mode) {
    const OutputsWindowState& st = outputs_window_state(window);
    const Grid* g = outputs_grid(st);
    if (!g || !g->cells || item >= uint32_t(g->width) * g->height) return 0;
    const GridCell& c = g->cells[item];
    const uint32_t ch = (c.flags & cell_used) ? (c.intensity ? c.intensity : c.colour[0]) : 0;
    if (!ch || !slot_of(ch) || !slot_of(ch)->personality) return 0;
    const uint32_t head = head_base_channel(ch);
    const bool selected = channel_slot_table[head].selection_flags & SEL_SELECTED;
    if (mode == 1 || (mode == 0 && (st.head_select_from_drag || !selected))) select_head(head);
    else deselect_head(head);
    return 1;
}

int outputs_plan_touch(int window, uint32_t item) {
    const OutputsWindowState& st = outputs_window_state(window);
    // A command over several cells adds each cell's head or group to the others.
    const ConsoleWindow* w = console_window(window);
    const bool several = w && w->op_total > 1;
    const Grid* g = outputs_grid(st);
    if (!g || !g->cells || !g->width || item >= uint32_t(g->width) * g->height) return 0;
    const uint32_t width = g->width, height = g->height, row = item / width, column = item % width;
    auto used = [&](uint32_t i) { return (g->cells[i].flags & cell_used) != 0; };
    if (used(item) && ((g->flags & grid_of_groups) || (g->cells[item].flags & cell_holds_group))) {
        // A group cell adds or takes away its group, or selects it alone.
        const uint32_t group = g->cells[item].head;
        if (!group_at(group)) return 0;
        if (head_select_is_additive() || st.head_select_from_drag || several)
            add_group_to_selection(group, !group_is_selected(group), false);
        else select_group(group);
    } else if (used(item)) {
        const GridCell& c = g->cells[item];
        const uint32_t ch = cell_channel(c);
        if (!ch || !slot_of(ch) || !slot_of(ch)->personality) return 0;
        if (c.flags & cell_one_element) {
            touch_element_cell(ch, st.head_select_from_drag, head_select_is_additive() || several);
        } else {
            const bool additive = head_select_is_additive() || st.head_select_from_drag || several;
            if (!additive) deselect_all_heads();
            outputs_plan_select_cell_head(window, item, additive ? 0 : 1);
        }
        show_selected_head(ch, c.intensity);
    } else if (!(g->flags & grid_of_groups) && !several) {
        // An empty cell acts on the heads in a line beside it, as far as the first gap; within a
        // command over several cells it is just a gap.
        if (column == 0 || (column + 1 < width && used(item + 1))) {
            for (uint32_t k = column + 1; k < width; ++k) {
                if (!used(row * width + k)) {
                    if (column == 0) continue;
                    break;
                }
                outputs_plan_select_cell_head(window, row * width + k, 0);
            }
        } else if (column + 1 == width || used(item - 1)) {
            for (uint32_t k = column; k-- > 0 && used(row * width + k);) outputs_plan_select_cell_head(window, row * width + k, 2);
        } else if (row + 1 == height || (row > 0 && used(item - width))) {
            for (uint32_t r = row; r-- > 0 && used(r * width + column);) outputs_plan_select_cell_head(window, r * width + column, 1);
        } else {
            for (uint32_t r = row + 1; r < height && used(r * width + column); ++r)
                outputs_plan_select_cell_head(window, r * width + column, 0);
        }
    } else {
        return 0;
    }
    rebuild_channel_order(false);
    mark_data_windows_dirty();
    return 1;
}

int outputs_plan_move_cell(int window, uint32_t destination, uint32_t source) {
    Grid* g = outputs_grid(outputs_window_state(window));
    if (!editable(window, g)) return 0;
    const uint32_t cells = uint32_t(g->width) * g->capacity_rows;
    if (destination >= cells || source >= cells) return 0;
    if ((g->flags & grid_expands_elements) && (g->cells[source].flags & cell_expanded)) return 0;
    write_cell(g, destination, g->cells[source]);
    clear_grid_cell(g, source);
    g->changed |= 1;
    g->flags &= ~grid_generated;
    // An automatic multi-head grid spreads the head's elements again around where it went.
    if (g->flags & grid_expands_elements) refresh_grid(g);
    grid_changed(g->number);
    return 1;
}

// COPY from the GROUP window: every selected group in turn, as group cells from the destination.
static int copy_selected_groups(Grid* g, uint32_t destination) {
    const uint32_t cells = uint32_t(g->width) * g->height;
    const uint32_t count = std::min<uint32_t>(count_selected_groups(), max_groups);
    uint32_t placed = 0;
    for (uint32_t k = 0; k < count && destination + placed < cells; ++k) {
        const uint32_t group = nth_selected_group(k);
        if (!group_at(group)) continue;
        engine_post_group(group, 0);
        if (set_grid_cell(g, destination + placed, group, 0, 0, 0, cell_used | cell_holds_group)) ++placed;
    }
    if (placed) {
        g->changed |= 1;
        finish_change(g);
    }
    return placed ? 1 : 0;
}

int outputs_plan_copy_cell(int window, uint32_t destination, uint32_t source) {
    const OutputsWindowState& st = outputs_window_state(window);
    Grid* g = outputs_grid(st);
    if (!editable(window, g)) return 0;
    const int from_window = operation_source_window();
    if (from_window != 0 && from_window != window) {
        // Of other windows only the GROUP window gives cells.
        if (from_window != group_window || destination >= uint32_t(g->width) * g->height) return 0;
        return copy_selected_groups(g, destination);
    }
    const Grid* from = st.copy_source_grid && st.copy_source_grid <= max_grid_number ? grid_table[st.copy_source_grid] : g;
    if (!from || destination >= uint32_t(g->width) * g->height || source >= uint32_t(from->width) * from->capacity_rows)
        return 0;
    if ((from->flags & grid_expands_elements) && (from->cells[source].flags & cell_expanded)) return 0;
    write_cell(g, destination, from->cells[source]);
    g->changed |= 1;
    g->flags &= ~grid_generated;
    finish_change(g);
    return 1;
}

int outputs_plan_remove_cell(int window, uint32_t item) {
    Grid* g = outputs_grid(outputs_window_state(window));
    if (!editable(window, g) || item >= uint32_t(g->width) * g->height) return 0;
    if ((g->flags & grid_expands_elements) && (g->cells[item].flags & cell_expanded)) return 0;
    clear_grid_cell(g, item);
    finish_change(g);
    return 1;
}

void outputs_mark_shown_grids_changed() {
    for (int id : shown_by) {
        const OutputsWindowState& st = outputs_window_state(id);
        if (Grid* g = outputs_grid(st)) g->changed |= 1;
    }
}

void outputs_plan_head_test(int window) {
    const OutputsWindowState& st = outputs_window_state(window);
    Grid* g = outputs_grid(st);
    const ConsoleWindow* w = console_window(window);
    if (!g || !g->cells || !g->height || !w) return;
    // A group cell stands for every member of its group; a head cell for its head.
    const auto for_each_head = [g](const GridCell& c, auto&& f) {
        if (!(c.flags & cell_used)) return;
        if ((g->flags & grid_of_groups) || (c.flags & cell_holds_group)) {
            if (const Group* group = group_at(c.head))
                for (uint32_t k = 0; k < group->member_count; ++k) f(group->members[k]);
        } else if (const uint32_t ch = cell_channel(c)) {
            f(ch);
        }
    };
    // The grid's heads leave the programmer first, so only the tested ones stay up. While heads are
    // added to a selection (or a drag or a command over several cells runs) and none is selected
    // yet, the tested heads stay up, so that moving the cursor gathers them.
    const bool adding = head_select_is_additive() || st.head_select_from_drag || w->op_total > 1;
    const bool keep_tested = adding && st.head_test && !selected_head_list.first;
    for (uint32_t i = 0; !keep_tested && i < uint32_t(g->width) * g->height; ++i)
        for_each_head(g->cells[i], [](uint32_t ch) {
            const ChannelSlot* s = slot_of(ch);
            if (s && (s->selection_flags & SEL_IN_PROGRAMMER)) remove_head_elements_from_programmer(head_base_channel(ch));
        });
    if (st.head_test) {
        bool any = false;
        for (const ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (s->head_offset == 0 && !(s->selection_flags & SEL_EXCLUDED)) any = test_head(s->channel) || any;
        if (!any && w->cursor < uint32_t(g->width) * g->height)
            for_each_head(g->cells[w->cursor], [](uint32_t ch) {
                if (slot_of(ch)) test_head(head_base_channel(ch));
            });
    }
    programmer_update_pending = true;
    mark_data_windows_dirty();
}

void outputs_stop_head_tests() {
    for (int id : shown_by) {
        OutputsWindowState& st = outputs_window_state(id);
        if (!st.head_test) continue;
        st.head_test = 0;
        outputs_plan_head_test(id);
    }
}

// A part cell of an automatic multi head stands for its head: the cursor goes to the cell the head
// was placed in, which rotation and shifting act on.
void outputs_plan_cursor_to_main_cell(int window) {
    const OutputsWindowState& st = outputs_window_state(window);
    const Grid* g = outputs_grid(st);
    ConsoleWindow* w = console_window(window);
    if (!g || !g->cells || !w || !g->width) return;
    const uint32_t cells = uint32_t(g->width) * g->height;
    if (w->cursor >= cells || !(g->cells[w->cursor].flags & cell_expanded)) return;
    const uint32_t base = grid_cell_head_base(w->cursor % g->width, w->cursor / g->width, g);
    if (!base) return;
    for (uint32_t i = 0; i < cells; ++i) {
        const GridCell& c = g->cells[i];
        if (!(c.flags & cell_used) || (c.flags & cell_expanded)) continue;
        if (grid_cell_head_base(i % g->width, i / g->width, g) != base) continue;
        w->cursor = i;
        mark_window_dirty(window);
        return;
    }
}

void outputs_plan_rotate(int window, int steps, bool by_button) {
    const OutputsWindowState& st = outputs_window_state(window);
    Grid* g = outputs_grid(st);
    const ConsoleWindow* w = console_window(window);
    if (!g || !g->cells || !w || !(st.view_flags & outputs_grid_editing)) return;
    outputs_plan_cursor_to_main_cell(window);
    const uint32_t cells = uint32_t(g->width) * g->height;
    uint32_t first = w->cursor, last = w->cursor;
    if (w->state & window_selection) {
        first = std::min(w->range_anchor, w->range_end);
        last = std::max(w->range_anchor, w->range_end);
    }
    for (uint32_t i = first; i <= last && i < cells; ++i) {
        GridCell c = g->cells[i];
        if (!(c.flags & cell_used)) continue;
        int r = c.rotation;
        if (by_button) {
            const int g45 = r / 45 * 45;
            if (steps > 0) r = g45 <= 270 ? g45 + 45 : 0;
            else r = g45 > 360 ? 0 : g45 >= 45 ? g45 - 45 : 315;
        } else {
            r += steps;
            if (r >= 360) r -= 360;
            else if (r < 0) r += 360;
            if (r < 0 || r >= 360) r = 0;
        }
        c.rotation = uint16_t(r);
        write_cell(g, i, c);
    }
    refresh_grid(g);
    mark_window_dirty(window);
}

namespace {
// The cursor's cell, or the marked range, moved rows down or columns right (negative: up, left).
void shift_plan_cells(int window, int rows, int columns) {
    const OutputsWindowState& st = outputs_window_state(window);
    Grid* g = outputs_grid(st);
    ConsoleWindow* w = console_window(window);
    if (!g || !g->cells || !w || !(st.view_flags & outputs_grid_editing) || !g->width) return;
    if (command_mode & mode_active_mask) return;
    const int width = g->width, height = g->height;
    if (w->state & window_selection) {
        // A marked range moves as a whole through the framework's MOVE and stays marked.
        const int lo = int(std::min(w->range_anchor, w->range_end)), hi = int(std::max(w->range_anchor, w->range_end));
        const int lo_column = lo % width, hi_column = hi % width;
        if (lo / width + rows < 0 || hi / width + rows >= height || std::min(lo_column, hi_column) + columns < 0 ||
            std::max(lo_column, hi_column) + columns >= width)
            return;
        const int step = rows * width + columns;
        w->cursor = uint32_t(lo);
        command_mode = mode_move;
        apply_command_to_selection(window, uint32_t(window_key_press | 13));
        w->cursor = uint32_t(lo + step);
        apply_command_to_selection(window, uint32_t(window_key_press | 13));
        command_mode = 0;
        w->state |= window_selection;
        w->range_anchor = uint32_t(int(w->range_anchor) + step);
        w->range_end = uint32_t(int(w->range_end) + step);
        mark_window_dirty(window);
        return;
    }
    outputs_plan_cursor_to_main_cell(window);
    // A cell moves within the editor's rows, the spare rows of unplaced heads included, so that an
    // unplaced head can be shifted up into the grid.
    const int shown_rows = int(g->capacity_rows);
    const int row = int(w->cursor) / width, column = int(w->cursor) % width;
    if (row >= shown_rows || !(g->cells[w->cursor].flags & cell_used)) return;
    // The first free cell in the direction, within the editor's rows (or the row's ends).
    for (int r = row + rows, k = column + columns; r >= 0 && r < shown_rows && k >= 0 && k < width; r += rows, k += columns) {
        const uint32_t to = uint32_t(r * width + k);
        const GridCell& there = g->cells[to];
        if ((there.flags & cell_used) && !(there.flags & cell_expanded)) continue;
        write_cell(g, to, g->cells[w->cursor]);
        write_cell(g, w->cursor, GridCell{});
        g->changed |= 1;
        refresh_grid(g);
        w->cursor = to;
        mark_window_dirty(window);
        return;
    }
}
}  // namespace

void outputs_plan_shift_vertical(int window, int direction) { shift_plan_cells(window, direction, 0); }

void outputs_plan_shift_horizontal(int window, int direction) { shift_plan_cells(window, 0, direction); }
