/*
 * Fills the boxes and title of the INTENSITY window and answers select and include presses on
 * them. intensity_draw_title runs first: it counts the rows under the current filters and clears
 * the remembered row, and intensity_item_text then relies on both when it asks intensity_seek_row
 * for the head behind a box. The shared view value decides every path: the palettes view hands its
 * boxes to the palette window code, the head types view shows type boxes, and the other two show
 * heads with their levels.
 */
#include <cstdio>

#include "core/heads/gel_table.h"
#include "core/programmer/head_tag_colour.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_keys.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/key_state.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/input/status_line.h"
#include "core/programmer/palette_tools.h"
#include "core/programmer/palettes.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/intensity_window.h"
#include "console/patch/palette_view.h"
#include "console/patch/palette_window.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_messages.h"
#include "console/windows/boxs.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr uint16_t generic_dimmer_id = 1;
constexpr int group_window = 5;
constexpr uint16_t flag_level_box = 0x10, flag_head_number = 0x100, flag_selected = 0x200;

// Takes the first head in selection order that is patched and not excluded, and keeps its base
// channel. The field is cleared first, so it stays 0 when no selected head qualifies.
void refresh_first_selected(IntensityWindowState& st) {
    st.first_selected = 0;
    for (const ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (!(s->selection_flags & SEL_EXCLUDED) && s->personality) {
            st.first_selected = head_base_channel(s->channel);
            return;
        }
}

const char* view_title(uint16_t view) {
    switch (view) {
    case intensity_view_presets: return "INTENSITY (Presets)";
    case intensity_view_head_types: return "INTENSITY (Head types)";
    case intensity_view_palettes: return "INTENSITY (Palettes)";
    default: return "INTENSITY (Programmer)";
    }
}

uint32_t loaded_personalities() {
    uint32_t n = 0;
    for (const Personality* p = personality_list; p; p = p->next) ++n;
    return n;
}

// Needs a patched head, because h.personality is read without a test; intensity_seek_row returns
// no other kind. The head's first channel supplies name, gel and selection, while the channel that
// carries its intensity supplies the level and the head number.
void head_box(const IntensityWindowState& st, uint32_t head, WindowCell* cell) {
    const ChannelSlot& h = channel_slot_table[head];
    const uint32_t ch = head_intensity_channel(head);
    // A head without an intensity channel still gets a number, read from its own first channel
    // instead.
    const uint32_t number_of = ch ? ch : head;
    std::snprintf(cell->text3, sizeof cell->text3, "H%u", unsigned(channel_slot_table[number_of].head_number));
    if (ch) cell->cell_flags = uint16_t(cell->cell_flags | flag_head_number);
    // A generic dimmer is told apart by its gel, so its box shows the gel's name and colour; other
    // types show their short name on white. A gel number at or past gel_count is not looked up and
    // leaves the name empty and the colour 0.
    if (h.personality->id == generic_dimmer_id && ch) {
        const GelEntry* g = h.gel < gel_count ? &gel_table[h.gel] : nullptr;
        std::snprintf(cell->text1, sizeof cell->text1, "%.15s", g ? g->name : "");
        cell->media = g ? g->colour : 0;
    } else {
        cell->media = 0xffffff;
        std::snprintf(cell->text1, sizeof cell->text1, "%.15s", h.personality->short_name);
    }
    // Without an intensity channel the box ends here, with no head name, level, selection mark or
    // tag colour.
    if (!ch) return;
    std::snprintf(cell->text2, sizeof cell->text2, "%.15s", h.text);
    // When the user may not control the channel, value and colour keep the zeros that
    // intensity_item_text wrote.
    if (current_user_may_control_channel(ch)) {
        const ChannelSlot& s = channel_slot_table[ch];
        const bool presets = st.view == intensity_view_presets;
        cell->colour = 2;
        cell->value = presets ? s.park_level : s.value;
        // Colour 1 marks a level that is in force, 2 one that is not. In the Presets view a park
        // level of 128 gives 1 and a level of 0 gives 2; in the Programmer view the flag decides,
        // so a programmed value of 0 still gives 1.
        if (presets ? s.park_level != 0 : (s.selection_flags & SEL_IN_PROGRAMMER) != 0) cell->colour = 1;
    }
    if (h.selection_flags & SEL_SELECTED) cell->cell_flags = uint16_t(cell->cell_flags | flag_selected);
    // Comes last because a tag colour replaces the gel colour or white already put in media.
    if (uint32_t tag = 0; get_head_display_colour(head, &tag)) {
        cell->media = tag;
        cell->paint_flags = uint16_t(cell->paint_flags | cell_corner_colour);
    }
}

}  // namespace

void intensity_draw_title(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    IntensityWindowState& st = intensity_window_state();
    // With row_channel at 0 the next intensity_seek_row starts again from the first head, so a row
    // remembered under older filters is not reused.
    st.row_channel = st.row_index = st.row_order_pos = 0;
    w->row_height_nominal = 39;
    const uint32_t standard = panel_metrics.default_columns;
    w->nominal_columns = uint16_t(standard);
    if (st.view == intensity_view_head_types) {
        const uint32_t n = loaded_personalities();
        // With no types loaded the count is 0 rather than 1, so the view is then empty.
        st.row_count = n ? n + 1 : 0;
        w->item_count = st.row_count;
    } else if (st.view == intensity_view_palettes) {
        w->item_count = palette_window_items;
        refresh_first_selected(st);
        // The palette boxes light and show their icons for this head, as in the other palette windows.
        palette_window_state(window).current_head = st.first_selected;
    } else {
        // Windows lower than 240 are split into three rows and taller ones into four: 180 gives
        // 60, 400 gives 100. A height of 0 keeps 39.
        w->row_height_nominal = uint16_t(w->height > 0 && w->height < 240 ? w->height / 3 : (w->height > 0 ? w->height / 4 : 39));
        w->nominal_columns = uint16_t(standard + 2);
        // Uses the same filter values as intensity_seek_row, so rows 0 to row_count - 1 are the
        // ones it can find.
        st.row_count = count_filtered_heads(st.gel_filter, st.type_filter, st.name_filter_on, st.name_filter);
        w->item_count = st.row_count;
        refresh_first_selected(st);
    }
    for (int e = 0; e < encoder_count && e < 20; ++e) intensity_encoder_legend(window, encoder_first_id + e);
    char selection[201] = {};
    format_selection_title(selection, sizeof selection);
    char title[260];
    std::snprintf(title, sizeof title, "%s %s", view_title(st.view), selection);
    // The window record's copy is cut to its own field, while set_window_title gets the full text.
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(window, title);
}

// Clears the cell before any view fills it, so text, colours and marks from an earlier view or
// head cannot remain. cell_drawn is set again only when there is something to show.
void intensity_item_text(int window, uint32_t item, WindowCell* cell) {
    IntensityWindowState& st = intensity_window_state();
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->value = 0;
    cell->colour = 0;
    cell->media = 0;
    cell->paint_flags = uint16_t(cell->paint_flags & ~cell_corner_colour);
    // A head box's marks go with the box: the palettes and head-type views have none.
    cell->cell_flags = uint16_t(cell->cell_flags & ~(cell_drawn | flag_level_box | flag_head_number | flag_selected));
    // Must come before the range check: row_count is not kept up in the palettes view, where
    // intensity_set_view left it at 0.
    if (st.view == intensity_view_palettes) {
        palette_cell_text(window, item, cell);
        return;
    }
    if (item >= st.row_count) return;
    if (st.view == intensity_view_head_types) {
        std::snprintf(cell->text1, sizeof cell->text1, "%s", "All heads");
        cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
        return;
    }
    // Set before the head is looked up, so a row in range whose head is not found keeps this flag
    // but not cell_drawn.
    cell->cell_flags = uint16_t(cell->cell_flags | flag_level_box);
    const uint32_t head = intensity_seek_row(item);
    if (!head) return;
    head_box(st, head, cell);
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
}

namespace {

constexpr int included_lamp = 60;
constexpr uint32_t select_heads_on_include_option = 28;
// Half an engine second (33.333 ticks a second): a second press on the same box within it.
constexpr uint32_t double_press_ticks = 16;

// The format must hold exactly one int conversion. Items count from 0 and the message from 1, so
// item 0 reads "Set INT 1".
void leave_palette_message(const char* format, uint32_t item) {
    char text[64];
    std::snprintf(text, sizeof text, format, int(item + 1));
    set_palette_operation_message(text);
}

// Select on a palette box: ALL held selects the heads using it, a quick second press with nothing
// selected the heads in the cursor's palette; otherwise the palette goes onto the selected heads.
int select_intensity_palette(int window, uint32_t item) {
    const PaletteKind* kind = palette_kind_of_window(window);
    ConsoleWindow* w = console_window(window);
    if (!kind || !w || item >= palette_window_items) return 0;
    PaletteWindowState& ps = palette_window_state(window);
    const uint16_t id = palette_item_id(*kind, item);
    if (key_held(key_all)) {
        select_heads_using_palette(int16_t(palette_reference(id)));
        skip_next_all_release();
    } else {
        const uint32_t now = current_engine_tick();
        // The first press with nothing selected takes the apply branch below and leaves its item
        // and tick behind, which is what the second press is matched against. The unsigned
        // difference stays small even if the tick counter wraps between the two.
        const bool again = !selected_head_list.first && item == ps.last_select_item &&
                           now - ps.last_select_tick <= double_press_ticks;
        if (again && w->cursor < palette_window_items) {
            select_heads_in_palette(palette_reference(palette_item_id(*kind, w->cursor)));
        } else {
            apply_palette_to_selected_heads(palette_reference(id), all_attributes, false, nullptr);
            show_palette_in_view(id);
        }
    }
    ps.last_select_item = item;
    // The tick is read again after the work, so time spent applying or selecting does not use up
    // the double press interval.
    ps.last_select_tick = current_engine_tick();
    mark_windows_for_change(intensity_window_id);
    intensity_soft_buttons(window);
    leave_palette_message("Set INT %i", item);
    return 1;
}

// Include of the cursor's palette: its values (under the attribute filter when it is on) onto the
// selected heads, and UPDATE then records into it.
int include_intensity_palette(int window) {
    const PaletteKind* kind = palette_kind_of_window(window);
    const ConsoleWindow* w = console_window(window);
    if (!kind || !w || w->cursor >= palette_window_items) return 0;
    const uint16_t id = palette_item_id(*kind, w->cursor);
    update_pending.palette = id;
    // Selecting has to come before applying, since the values go onto whatever heads are selected
    // at that moment.
    if (setup_value(select_heads_on_include_option)) select_heads_in_palette(palette_reference(id));
    // An item with no palette applies no values, but the pending id, the message and the lamp are
    // still set.
    if (const Palette* p = palette_of_item(*kind, w->cursor))
        apply_palette_to_selected_heads(palette_reference(id), programmer_filter_mask(), false, p);
    show_palette_in_view(id);
    intensity_soft_buttons(window);
    mark_data_windows_dirty();
    leave_palette_message("Included INT %i", w->cursor);
    set_key_lamp(included_lamp, 1);
    return 1;
}

}  // namespace

int intensity_select_item(int window, uint32_t item) {
    IntensityWindowState& st = intensity_window_state();
    if (st.view == intensity_view_palettes) return select_intensity_palette(window, item);
    if (st.view == intensity_view_head_types) {
        // -1 lets heads of every type pass, whichever box was pressed.
        st.type_filter = -1;
        if (ConsoleWindow* w = console_window(window)) w->repaint_all = 3;
        mark_window_dirty(intensity_window_id);
        return 1;
    }
    const uint32_t head = intensity_seek_row(item);
    if (!head) return 0;
    toggle_head_selection(head);
    mark_window_dirty(intensity_window_id);
    mark_window_dirty(group_window);
    return 1;
}

// The capture test comes before the view test, because plain Include works in the palettes view
// alone. A capture press returns 1 even when the window has no palette kind and nothing is
// grabbed.
int intensity_include_item(int window, uint32_t) {
    // Capturing input takes the intensities of the output into the programmer in every view.
    if (command_state.include_capture) {
        if (const PaletteKind* kind = palette_kind_of_window(window)) grab_output_into_programmer(kind->mask, 0);
        return 1;
    }
    if (intensity_window_state().view != intensity_view_palettes) return 0;
    return include_intensity_palette(window);
}
