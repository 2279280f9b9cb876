/*
 * Lays a palette out as a table and edits it cell by cell. palette_view_draw_title has to run
 * first: it looks the palette up and sets the row and column counts in the shared state, by which
 * the other functions split an item number into row and column. palette_view_seek_row turns the
 * row into a head by walking the head order, and attribute_cell turns the column into a channel
 * and its palette entry. Drawing, legend, setting and removing build on these two. The row
 * iterator has to be restarted when the palette's heads change.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/show/attribute_ranges.h"
#include "core/heads/attributes.h"
#include "core/heads/gel_table.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_columns.h"
#include "core/programmer/head_tag_colour.h"
#include "core/input/formatting_settings.h"
#include "core/programmer/level_format.h"
#include "core/show/cue_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/typed_attribute_entry.h"
#include "core/show/channel_slots.h"
#include "core/show/programmer_seam.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/palette_view.h"
#include "console/windows/boxs.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

// The one instance behind palette_view_state(). Its palette pointer is a cached one, renewed by
// resolve_palette at a title redraw; setting and removing look the slot up afresh.
PaletteViewState state;

constexpr uint16_t generic_dimmer_id = 1;
constexpr uint16_t flag_colour_dot = 0x100, dim_flag = 0x20, paint_head_colour = 0x8000;
constexpr uint16_t head_column_widths[palette_view_head_columns] = {80, 80, 40};
// Indexed by palette type, 1 to 4; the question mark stands for an invalid type.
const char type_letters[5] = {'?', 'I', 'P', 'C', 'B'};

// head is the first channel and the head's other channels follow it directly, so one entry
// anywhere in that stretch is enough.
bool head_has_entry(const Palette& p, uint32_t head) {
    const uint32_t n = head_channel_count(head);
    for (uint32_t i = 0; i < n; ++i)
        if (find_palette_entry(&p, head + i)) return true;
    return false;
}

// The head order the rows follow: the sorted heads with "Auto row ordering", else the channel
// order (selected heads first), one entry per channel.
bool auto_row_ordering() { return setup_value(opt_auto_row_ordering) != 0; }
// Has to choose between the lists by the same test as channel_at, or the bound checked there would
// belong to the other list.
uint32_t order_length() { return auto_row_ordering() ? patched_head_count : patched_channel_count; }
uint32_t channel_at(uint32_t pos) {
    const uint32_t* list = auto_row_ordering() ? head_start_order : channel_order_list;
    return list && pos < order_length() ? list[pos] : 0;
}

// A row_index of -1 means before the first row; step_row then begins at place 0 of the order.
void restart_rows() {
    state.row_head = 0;
    state.row_index = -1;
    state.row_order_pos = 0;
}

// The next head after the iterator with an entry in the palette; false at the end.
bool step_row() {
    // In head order one entry on any channel gives the head a row. In channel order the listed
    // channel itself needs an entry, and more channels of the current head are passed over. Take
    // entries on channels 10 and 12 of head 10 and on 21 of head 20: channel 10 gives row 0, 12 is
    // skipped and 21 gives row 1.
    if (!state.palette) return false;
    const bool heads = auto_row_ordering();
    for (uint32_t pos = state.row_index < 0 ? 0 : state.row_order_pos + 1; pos < order_length(); ++pos) {
        const uint32_t ch = channel_at(pos);
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) continue;
        const uint32_t h = head_base_channel(ch);
        if (state.row_index >= 0 && h == state.row_head) continue;
        if (heads ? !head_has_entry(*state.palette, h) : !find_palette_entry(state.palette, ch)) continue;
        state.row_head = h;
        state.row_order_pos = pos;
        ++state.row_index;
        return true;
    }
    return false;
}

// The type is checked before the slot is looked up, so an id with an invalid type ends as no
// palette.
void resolve_palette() {
    Palette** slot = palette_type_valid(palette_type_of(state.palette_id)) ? palette_slot(state.palette_id) : nullptr;
    state.palette = slot ? *slot : nullptr;
}

// The attribute channel and its entry for a cell of an attribute column.
struct AttributeCell {
    // entry is set only together with channel, and fine_entry only together with fine, so a tested
    // entry vouches for its channel. A null entry means that the head lacks the attribute or that
    // the palette has no value for it.
    uint32_t attribute = 0;
    const ChannelSlot* channel = nullptr;
    const PaletteEntry* entry = nullptr;
    const ChannelSlot* fine = nullptr;
    const PaletteEntry* fine_entry = nullptr;
};

// column must be at least palette_view_head_columns, since the unsigned subtraction would wrap.
// The lookups take the column by pointer and may change it, which is why attribute is read after
// the call and the fine lookup starts from its own copy.
AttributeCell attribute_cell(uint32_t head, uint32_t column) {
    AttributeCell c;
    const ChannelSlot* h = slot_of(head);
    uint32_t col = column - palette_view_head_columns;
    c.channel = find_attribute_channel(h, &col);
    c.attribute = col;
    if (c.channel && state.palette) c.entry = find_palette_entry(state.palette, c.channel->channel);
    uint32_t fcol = column - palette_view_head_columns;
    c.fine = find_attribute_fine_channel(h, &fcol);
    if (c.fine && state.palette) c.fine_entry = find_palette_entry(state.palette, c.fine->channel);
    return c;
}

// Counts cue entries that refer to this palette on the channel. Cue numbers run from 1 to
// max_cue_number inclusive, with null for a gap. The whole table is searched for each filled cell
// of the USED view, so the cost grows with the show.
uint32_t cue_use_count(uint32_t channel) {
    uint32_t n = 0;
    for (int q = 1; q <= int(max_cue_number); ++q) {
        const Cue* c = cue_table[q];
        if (!c) continue;
        for (uint32_t i = 0; i < c->entry_count; ++i)
            if (c->entries[i].channel == channel && c->entries[i].reference == palette_reference(state.palette_id)) ++n;
    }
    return n;
}

}  // namespace

PaletteViewState& palette_view_state() { return state; }

// Drops bit 15 and keeps type and number: 0xB005 becomes 0x3005, number 5 of type 3. The palette
// itself is looked up at the next title redraw.
void show_palette_in_view(uint16_t id) {
    state.palette_id = uint16_t(id & 0x7fff);
    mark_window_dirty(palette_view_window_id);
}

// The current row is answered at once and the one after it by searching on; any other row starts
// again from the top. Rows 0, 1 and 2 in turn thus take a single pass over the order, while going
// from 5 back to 2 walks three rows anew. Past the last row the iterator is reset and the result
// is 0.
uint32_t palette_view_seek_row(uint32_t n) {
    if (!state.palette) return 0;
    if (state.row_index >= 0 && uint32_t(state.row_index) == n && state.row_head) return state.row_head;
    if (state.row_index < 0 || uint32_t(state.row_index) + 1 != n) restart_rows();
    while (state.row_index < int32_t(n))
        if (!step_row()) {
            restart_rows();
            return 0;
        }
    return state.row_head;
}

void palette_view_set_view(int window, uint16_t view) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    // Takes the old view as well as the new one, so state.view must not change before this call.
    switch_window_view(window, state.view, view);
    state.view = view;
    w->frozen_columns = palette_view_head_columns;
    w->flags |= window_flag_column_headings | window_flag_hide_empty_columns | window_flag_size_to_text;
    w->row_height_nominal = w->row_height = 18;
    for (uint32_t k = 0; k < uint32_t(window_max_columns); ++k)
        w->column_widths[k] = w->column_min_widths[k] = k < palette_view_head_columns ? head_column_widths[k] : 50;
    w->columns = palette_view_columns;
    // There are no rows until palette_view_draw_title has counted them; it also widens the column
    // count for multi-element heads.
    w->rows = 0;
    w->repaint_all = 3;
}

namespace {

// REC, MOVE and COPY have no meaning on a palette's values.
int palette_view_refuse_item(int, uint32_t) { return 0; }
// The type of the callback it is assigned to picks this overload or the one above.
int palette_view_refuse_item(int, uint32_t, uint32_t) { return 0; }

// The head columns take a head's value as a number, the attribute columns any value text.
int palette_view_edit_prompt(int id, int* kind, char* prompt, const SelectChoice**, int*, int*, int*, char*) {
    const ConsoleWindow* v = console_window(id);
    // A column count of 0 would make the remainder below a division by zero.
    if (!v || !v->columns) return 0;
    *kind = v->cursor % v->columns < palette_view_head_columns ? 4 : 1;
    std::snprintf(prompt, 200, "%s", "Enter value");
    return 1;
}

}  // namespace

void palette_view_window_init(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "PALETTE VIEW");
    w->kind = 1;
    w->cursor = 0;
    w->title_height = 20;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &palette_view_draw_title;
    c.itemText = &palette_view_item_text;
    c.windowProc = &palette_view_window_proc;
    c.recordItem = &palette_view_refuse_item;
    c.moveItem = &palette_view_refuse_item;
    c.copyItem = &palette_view_refuse_item;
    c.setItem = &palette_view_set_item;
    c.removeItem = &palette_view_remove_item;
    c.editPrompt = &palette_view_edit_prompt;
    // The palette another window pointed the view at before it was built stays shown.
    const uint16_t shown = state.palette_id;
    // Also puts capture_state back to idle and empties the iterator, the load options and the
    // import path.
    state = PaletteViewState{};
    state.palette_id = shown;
    palette_view_set_view(window, palette_view_values);
}

void palette_view_draw_title(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    // The iterator's place belongs to the palette as it was at the last redraw, so it is dropped
    // along with the old pointer.
    restart_rows();
    resolve_palette();
    uint32_t rows = 0, elements = 0;
    if (state.palette) {
        // A row is counted whenever the head changes from one entry to the next, which relies on a
        // head's entries standing side by side. Channels without a head give 0 and leave last_head
        // alone, so they do not split a head into two rows.
        uint32_t last_head = 0;
        for (uint32_t i = 0; i < state.palette->entry_count; ++i) {
            const uint32_t h = head_base_channel(state.palette->entries[i].channel);
            if (h && h != last_head) {
                ++rows;
                const ChannelSlot* head = slot_of(h);
                if (head && personality_is_multi_element(head->personality))
                    elements = std::max(elements, count_head_element_columns(head));
            }
            if (h) last_head = h;
        }
    }
    state.row_count = rows;
    // The widest head decides for the whole table: 2 heads with at most 8 element columns give 67
    // + 8 = 75 columns and 150 items. The count is at least 67, so dividing by it is possible at
    // any time.
    state.columns = palette_view_columns + elements;
    w->columns = state.columns;
    w->rows = rows;
    w->item_count = rows * state.columns;
    // The table may have shrunk since the last redraw. This has to come before the legend, which
    // reads the cell under the cursor.
    if (w->first_item >= w->item_count) w->first_item = 0;
    if (w->cursor >= w->item_count) w->cursor = 0;
    palette_view_encoder_legend(window);
    if (current_window_id() == window) palette_view_soft_buttons(window);
    // At least one row also means at least one entry, which the use of entries[0] below depends
    // on.
    if (rows) {
        std::snprintf(w->column_titles[0], 40, "%s", "Head name");
        std::snprintf(w->column_titles[1], 40, "%s", "Head type");
        std::snprintf(w->column_titles[2], 40, "%s", "Hd no");
        for (uint32_t c = palette_view_head_columns; c < palette_view_columns && c < uint32_t(window_titled_columns); ++c)
            std::snprintf(w->column_titles[c], 40, "%.15s", attribute_long_name(map_attribute_column(c - 3)));
        // The element columns are named by the palette's first head.
        const ChannelSlot* first = slot_of(head_base_channel(state.palette->entries[0].channel));
        for (uint32_t c = palette_view_columns; c < state.columns && c < uint32_t(window_titled_columns); ++c)
            if (!first || !format_attribute_short_name(w->column_titles[c], 40, first, c - 3)) w->column_titles[c][0] = 0;
        w->flags = uint16_t(w->flags & ~window_flag_message_band);
        w->message[0] = 0;
    } else {
        w->flags |= window_flag_message_band;
        std::snprintf(w->message, sizeof w->message, "%s", "Palette is empty.");
    }
    const int type = palette_type_of(state.palette_id);
    const int number = state.palette_id & 0xfff;
    char title[200];
    if (!palette_type_valid(type)) {
        std::snprintf(title, sizeof title, "%s", "PALETTE VIEW");
    } else if (state.palette) {
        // The tracker bits hold the number less one. Id 0x3005 with the name Red on tracker 3
        // gives "PALETTE VIEW (C5 Red TRACKER 3)".
        char tracker[24] = "";
        if (state.palette->flags & 0x2)
            std::snprintf(tracker, sizeof tracker, " TRACKER %i", int((state.palette->flags >> 12) & 0xf) + 1);
        std::snprintf(title, sizeof title, "PALETTE VIEW (%c%i %s%s)", type_letters[type], number, state.palette->name,
                      tracker);
    } else {
        std::snprintf(title, sizeof title, "PALETTE VIEW (%c%i)", type_letters[type], number);
    }
    if (state.capture_state == capture_auto)
        std::snprintf(title + std::strlen(title), sizeof title - std::strlen(title), "%s", " AUTO CAPTURE");
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(window, title);
}

void palette_view_item_text(int window, uint32_t item, WindowCell* cell) {
    (void)window;
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->value = 0;
    cell->colour = 0;
    // The flags that may be set further down are taken back first; the cell's other bits are kept.
    cell->cell_flags = uint16_t(cell->cell_flags & ~(cell_drawn | flag_colour_dot | dim_flag));
    cell->paint_flags = uint16_t(cell->paint_flags & ~(0x20 | paint_head_colour));
    if (item >= state.row_count * state.columns || state.view > palette_view_raw) return;
    const uint32_t head = palette_view_seek_row(item / state.columns);
    // Can happen when the head order leaves out a head that was counted from the palette's
    // entries. Such a row is drawn empty and dimmed.
    if (!head) {
        cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn | dim_flag);
        return;
    }
    const uint32_t column = item % state.columns;
    const ChannelSlot& h = channel_slot_table[head];
    cell->cell_flags = uint16_t(cell->cell_flags | cell_drawn);
    if (column == 0) {
        std::snprintf(cell->text1, sizeof cell->text1, "%s", h.text);
        cell->colour = 3;
        if (uint32_t tag = 0; get_head_display_colour(head, &tag)) {
            cell->media = tag;
            cell->paint_flags = uint16_t(cell->paint_flags | paint_head_colour);
        }
        return;
    }
    if (column == 1) {
        // A generic dimmer with a gel shows the gel's name and colour in place of its type. The
        // test against gel_count guards the table lookup.
        if (h.personality->id == generic_dimmer_id && h.gel < gel_count) {
            std::snprintf(cell->text1, sizeof cell->text1, "%.15s", gel_table[h.gel].name);
            cell->media = gel_table[h.gel].colour;
            cell->cell_flags = uint16_t(cell->cell_flags | flag_colour_dot);
        } else {
            std::snprintf(cell->text1, sizeof cell->text1, "%.15s", h.personality->short_name);
        }
        cell->colour = 3;
        return;
    }
    if (column == 2) {
        format_head_number(head, cell->text1, sizeof cell->text1, true);
        cell->colour = 3;
        return;
    }
    // Dimmed in advance, so a cell without an entry can return at once and stays empty and dim.
    cell->cell_flags = uint16_t(cell->cell_flags | dim_flag);
    const AttributeCell c = attribute_cell(head, column);
    if (!c.entry) return;
    cell->cell_flags = uint16_t(cell->cell_flags & ~dim_flag);
    if (state.view == palette_view_used) {
        const uint32_t n = cue_use_count(c.channel->channel);
        if (n) std::snprintf(cell->text1, sizeof cell->text1, "%u", unsigned(n)), cell->colour = 1;
        else std::snprintf(cell->text1, sizeof cell->text1, "%s", "Not used"), cell->colour = 2;
        return;
    }
    // 1 marks an entry with a reference, 2 a plain value. The RAW view passes over the palette and
    // range names below and goes straight to the number.
    cell->colour = c.entry->reference ? 1 : 2;
    if (state.view == palette_view_values) {
        // An entry linked to a palette shows that palette's name, or letter and number such as
        // C005 when it has none.
        if (c.entry->reference & palette_reference_bit) {
            const char* name = palette_name(c.entry->reference);
            const int t = palette_type_of(c.entry->reference);
            if (name && name[0]) std::snprintf(cell->text1, sizeof cell->text1, "%s", name);
            else std::snprintf(cell->text1, sizeof cell->text1, "%c%03d", type_letters[palette_type_valid(t) ? t : 0],
                               int(c.entry->reference & 0xfff));
            cell->paint_flags = uint16_t(cell->paint_flags | 0x20);
            return;
        }
        int32_t range_value = 0;
        const char* range = channel_range_name(c.channel->channel, c.entry->level, &range_value, false);
        if (range && range[0]) {
            std::snprintf(cell->text1, sizeof cell->text1, "%s", range);
            return;
        }
    }
    // With a fine entry the value has 16 bits: coarse 128 and fine 64 give 128 * 256 + 64 = 32832.
    // The 2 or 1 handed to the formatter tells it which size it gets.
    const uint32_t value = c.fine_entry ? uint32_t(c.entry->level) << 8 | c.fine_entry->level : c.entry->level;
    format_attribute_value(cell->text1, sizeof cell->text1, value, c.fine_entry ? 2 : 1, c.attribute, c.channel->channel);
}

// Changes values the palette already holds. A cell without an entry is refused with 0, as are the
// head columns, the USED view and items past the table.
int palette_view_set_item(int window, uint32_t item) {
    (void)window;
    if (item >= state.row_count * state.columns) return 0;
    if (state.view == palette_view_used) return 0;
    const uint32_t head = palette_view_seek_row(item / state.columns);
    const uint32_t column = item % state.columns;
    Palette** slot = palette_slot(state.palette_id);
    if (!head || !slot || !*slot || column < palette_view_head_columns) return 0;
    const AttributeCell c = attribute_cell(head, column);
    if (!c.entry) return 0;
    // Text that does not begin with a number reads as 0; "inf" and "nan" are turned away by the
    // next test.
    double v = std::strtod(command_line_text, nullptr);
    if (!std::isfinite(v)) return 0;
    // A relative step is added to the raw level, for attribute 0 as well. A typed value for
    // attribute 0 is a percentage: 100 gives 255, and 50 gives 127.5, which is stored as 127.
    if (state.relative) v = std::max(0.0, v + c.entry->level);
    else if (c.attribute == 0) v = v * 255 / 100;
    // Has to come before the cast below, because converting a double outside the byte's range is
    // undefined.
    v = std::min(255.0, std::max(0.0, v));
    // The new value goes into the coarse byte, so a leftover fine byte would shift the result.
    // Reference 0 makes the entries plain values and ends a link. The entry pointers found above
    // are not used from here on, as a write may make them stale.
    if (c.fine_entry) set_palette_entry(c.fine->channel, 0, 0, slot);
    set_palette_entry(c.channel->channel, uint8_t(v), 0, slot);
    update_palette_references(*slot, state.palette_id);
    // Announced, so that the other consoles and the show's changed mark follow the edit.
    palette_changed(state.palette_id);
    mark_window_dirty(palette_view_window_id);
    return 1;
}

int palette_view_remove_item(int window, uint32_t item) {
    (void)window;
    if (state.view > palette_view_raw) return 0;
    const uint32_t head = palette_view_seek_row(item / state.columns);
    Palette** slot = palette_slot(state.palette_id);
    if (!head || !slot || !*slot) return 0;
    const uint32_t column = item % state.columns;
    // An attribute column gives up one channel's entry, a head column the entries of all the
    // head's channels.
    if (column >= palette_view_head_columns) {
        const AttributeCell c = attribute_cell(head, column);
        if (c.entry) remove_channel_from_palette(c.channel->channel, slot);
    } else {
        const uint32_t n = head_channel_count(head);
        // Removal is given the slot itself and may leave it null, so it is tested before each
        // round and once more before the mask is updated.
        for (uint32_t i = 0; i < n && *slot; ++i) remove_channel_from_palette(head + i, slot);
    }
    if (*slot) update_palette_attribute_mask(*slot);
    // The row may have gone with its head, and the remembered place would then name a head that is
    // no longer listed.
    restart_rows();
    mark_window_dirty(palette_view_window_id);
    return 0;
}

int palette_view_cell_info(int window, uint32_t item, char* head_name, char* channel_name, char* value_text,
                           int* value) {
    // Cleared ahead of the first return, so the caller finds valid empty strings whatever the
    // result.
    head_name[0] = channel_name[0] = value_text[0] = 0;
    *value = 0;
    const ConsoleWindow* w = console_window(window);
    if (!w || item >= state.row_count * state.columns) return 0;
    if (state.view == palette_view_used) return 1;
    const uint32_t head = palette_view_seek_row(item / state.columns);
    if (!head) return 0;
    const uint32_t column = item % state.columns;
    // The head columns get an empty AttributeCell, so just the head's name is filled in for them.
    const AttributeCell c = column >= palette_view_head_columns ? attribute_cell(head, column) : AttributeCell{};
    const ChannelSlot& h = channel_slot_table[head];
    std::snprintf(head_name, palette_view_text_size, "%s", h.text);
    if (c.entry) {
        const Personality* p = h.personality;
        // The offset from the head's first channel is the index into the type's channels: channel
        // 103 of a head at 101 is channels[2]. Attribute 0 is shown in percent, others with three
        // digits, so 7 reads 007.
        const uint32_t offset = c.channel->channel - head;
        std::snprintf(channel_name, palette_view_text_size, "%.15s", offset < p->channel_count ? p->channels[offset].name : "");
        if (c.attribute == 0) format_level_percent(value_text, c.entry->level);
        else std::snprintf(value_text, palette_view_text_size, "%03d", int(c.entry->level));
        *value = c.entry->level;
    }
    return 1;
}

void palette_view_encoder_legend(int window) {
    constexpr int encoder = 404;
    // Title redraws come here even when the window is not the current one, and the legend of
    // another window's encoder must not be overwritten.
    if (encoder_owner(encoder, window) != window) return;
    const ConsoleWindow* w = console_window(window);
    char head[palette_view_text_size], name[palette_view_text_size], value[palette_view_text_size];
    int number = 0;
    // The USED view shows counts that cannot be turned, so the legend is blanked there as it is
    // for a cursor without a cell.
    if (!w || state.view == palette_view_used || !palette_view_cell_info(window, w->cursor, head, name, value, &number)) {
        set_encoder_texts(encoder, "", "", "", 0, 0, window);
        return;
    }
    set_encoder_texts(encoder, head, name, value, 2, 0, window);
}
