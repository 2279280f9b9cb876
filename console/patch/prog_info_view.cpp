/*
 * Holds the state of the PROG and PROG INFO windows and lays out their four views: levels, simple
 * times, FX and advanced times. prog_info_init installs the callbacks and chooses the levels view,
 * prog_info_set_view sets columns, widths and flags but leaves the window without rows, and
 * prog_info_draw_title, installed as the refresh callback, rebuilds the rows, title and message.
 * prog_info_seek_row then turns a row number into a pointer into the rebuilt lists. Those lists
 * are cleared on each title draw, so a row pointer must not be kept across one.
 */
#include <cstdio>

#include "console/patch/prog_info.h"

#include "core/programmer/fx_lists.h"
#include "core/heads/attributes.h"
#include "core/input/setup_options.h"
#include "core/programmer/attribute_columns.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/show/show_records.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/boxs.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_layout.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t auto_row_ordering_option = 44;
constexpr uint32_t attribute_columns = 64;

// Window 30 has its own; window 2 and any other id share the other.
ProgInfoState info_state, prog_state;

// Headers and widths share one index, the column number with ADV on, so an entry added to or moved
// in one table must change in the other too. The short layout skips entries 1 and 2.
const char fx_headers[18][16] = {"Head name", "Head type", "Hd No", "Attrib", "Speed", "Xfade", "Size", "Spd type",
                                 "0 Size", "Dir", "Spread", "Parts", "Segment", "Add", "Width", "Group Spread",
                                 "Init Offset", "Delay Type"};
const uint16_t fx_widths[18] = {80, 80, 40, 50, 45, 45, 40, 40, 40, 45, 65, 35, 45, 45, 45, 85, 65, 65};

bool head_rows_view(uint16_t view) { return view == prog_view_levels || view == prog_view_advanced_times; }

// A channel counts when it, or the channel carrying its value, is in the programmer; a virtual
// dimmer counts on its head's row instead.
bool counts_in_programmer(const ChannelSlot& s) {
    // This test comes first, so a virtual dimmer entry is left out even when its own programmer
    // flag is set.
    if (s.selection_flags & SEL_VDIM_ENTRY) return false;
    if (s.selection_flags & prog_in_programmer) return true;
    const ChannelSlot* linked = s.vdim_link ? slot_of(s.vdim_link) : nullptr;
    return linked && (linked->selection_flags & prog_in_programmer);
}

// The heads with a channel in the programmer, once each, in the console's row order.
void collect_heads(ProgInfoState& st) {
    st.heads.clear();
    // The setup option chooses between two orders of the same length; the rows appear in the order
    // in which a head's first counting channel turns up.
    const uint32_t* order = setup_value(auto_row_ordering_option) ? patched_channel_order : channel_order_list;
    if (!order) return;
    ChannelSlot* last = nullptr;
    for (uint32_t i = 0; i < patched_channel_count; ++i) {
        ChannelSlot* s = slot_of(order[i]);
        if (!s || !counts_in_programmer(*s)) continue;
        ChannelSlot* head = slot_of(s->head_start);
        // Neighbouring channels often share a head, and this skips the search for them. The search
        // below is still needed, because a head's channels can lie apart in the order and would
        // otherwise give it two rows.
        if (!head || head == last) continue;
        bool listed = false;
        for (const ChannelSlot* h : st.heads) listed = listed || h == head;
        if (!listed) st.heads.push_back(head);
        last = head;
    }
}

// Returns the row of the last FX's parameter row.
uint32_t collect_fx_rows(ProgInfoState& st) {
    // Without a programmer cue the collector gets an empty list and a count of 0 rather than a
    // null cue being read.
    return collect_fx_view_rows(programmer_cue ? programmer_cue->fx_list : nullptr,
                                programmer_cue ? programmer_cue->fx_count : 0, st.adv != 0, st.fx_rows);
}

bool programmer_has_channels() { return programmer_list_first() != nullptr; }
uint32_t programmer_fx_count() { return programmer_cue ? programmer_cue->fx_count : 0; }

}  // namespace

void prog_info_column_headers(int id) {
    ConsoleWindow* window = console_window(id);
    if (!window) return;
    ConsoleWindow& w = *window;
    const ProgInfoState& st = prog_info_state_of(id);
    // All titles are emptied first, since a view with fewer columns would otherwise keep titles of
    // the view before it.
    for (int k = 0; k < window_titled_columns; ++k) w.column_titles[k][0] = 0;
    if (st.view == prog_view_simple_times) {
        const char* names[4] = {"Attrib", "Delay", "Fade", "Type"};
        for (int k = 0; k < 4; ++k) std::snprintf(w.column_titles[k], 40, "%s", names[k]);
        return;
    }
    if (st.view == prog_view_fx) {
        for (uint32_t k = 0; k < w.columns && k < 18; ++k) {
            // The same shift as for the cell values: without ADV, shown column 1 takes header 3,
            // "Attrib". It has to agree with the widths in prog_info_set_view.
            const uint32_t c = st.adv || k == 0 ? k : k + 2;
            std::snprintf(w.column_titles[k], 40, "%s", fx_headers[c]);
        }
        return;
    }
    std::snprintf(w.column_titles[0], 40, "%s", "Head name");
    std::snprintf(w.column_titles[1], 40, "%s", "Head type");
    std::snprintf(w.column_titles[2], 40, "%s", "Hd no");
    const ChannelSlot* head = selected_head_list.first;
    for (uint32_t k = prog_head_columns; k < w.columns && k < uint32_t(window_titled_columns); ++k) {
        const uint32_t n = k - prog_head_columns;
        char text[40] = "";
        // The general attribute name goes in first and the first selected head, if it has a type,
        // may replace it with its own. Columns past the 64 attributes have no general name, so
        // without such a head they stay blank.
        if (n < attribute_columns) std::snprintf(text, sizeof text, "%.15s", attribute_long_name(map_attribute_column(n)));
        if (head && head->personality) format_attribute_short_name(text, sizeof text, head, n);
        std::snprintf(w.column_titles[k], 40, "%s", text);
    }
}

ProgInfoState& prog_info_state_of(int id) { return id == prog_info_window_id ? info_state : prog_state; }

// Stores the row and its head or FX row in the window's state. The pointer that does not belong to
// the current view, or whose row lies past the end of the list, becomes null, so callers test the
// pointer instead of the row number.
void prog_info_seek_row(int id, uint32_t row) {
    ProgInfoState& st = prog_info_state_of(id);
    st.seek_row = row;
    st.row_head = head_rows_view(st.view) && row < st.heads.size() ? st.heads[row] : nullptr;
    st.row_fx = st.view == prog_view_fx && row < st.fx_rows.size() ? &st.fx_rows[row] : nullptr;
}

// Finds the channel an FX entry acts on. For an ordinary FX the number is the channel itself; for
// an FX on groups it is a group number, and the first member that has the wave's attribute
// supplies the channel. Null means no member has it, or the group or wave is missing or empty.
ChannelSlot* fx_entry_slot(const FxInstance* fx, uint32_t channel, uint32_t attr_index) {
    if (!fx) return nullptr;
    if (!(fx->layout_flags & fx_on_groups)) return slot_of(channel);
    const Group* g = channel ? group_at(channel) : nullptr;
    if (!g || !g->member_count || !fx->wave || !fx->wave->attributes) return nullptr;
    // A single-attribute wave uses its first attribute whatever the index. For other waves an
    // index past the wave's attribute count falls back to attribute 0.
    const uint32_t a = (fx->wave->flags & wave_single_attribute) ? fx->wave->attributes[0]
                       : attr_index < fx->wave->attribs     ? fx->wave->attributes[attr_index]
                                                            : 0;
    for (uint32_t m = 0; m < g->member_count; ++m) {
        ChannelSlot* head = slot_of(g->members[m]);
        const Personality* p = head ? head->personality : nullptr;
        if (!p || a >= 64) continue;
        // The type stores offsets from the head's first channel: a head at channel 101 with offset
        // 4 gives channel 105. A member without the attribute is passed over and the next one
        // tried.
        if (p->coarse_channel_of[a] != no_channel_index) return slot_of(head->channel + p->coarse_channel_of[a]);
        // A head without an intensity channel takes the one its virtual dimmer links to.
        if (a == 0)
            for (uint32_t k = 0; k < p->channel_count; ++k)
                if (ChannelSlot* s = slot_of(head->channel + k); s && s->vdim_link) return slot_of(s->vdim_link);
    }
    return nullptr;
}

ChannelSlot* prog_info_attribute_channel(const ChannelSlot* head, uint32_t n, uint32_t* attribute) {
    if (!head || !head->personality) return nullptr;
    uint32_t column = n;
    // The column goes in as a display position and may come back changed; what comes back is
    // handed on as the attribute. When the head has no type the function returns earlier and
    // leaves the caller's attribute untouched, so callers should set it beforehand.
    ChannelSlot* s = find_attribute_channel(head, &column);
    *attribute = column;
    return s;
}

// Looking up a row also moves the window's seek position. The result points into the state's row
// list and is valid until that list is rebuilt.
const FxViewRow* prog_info_fx_row(int id, uint32_t row) {
    prog_info_seek_row(id, row);
    return prog_info_state_of(id).row_fx;
}

void prog_info_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", id == prog_window_id ? "PROG" : "PROG INFO");
    w->kind = 1;
    w->title_height = 20;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &prog_info_draw_title;
    c.itemText = &prog_info_item_text;
    c.windowProc = &prog_info_window_proc;
    c.recordItem = &prog_info_record_item;
    c.setItem = &prog_info_set_item;
    c.removeItem = &prog_info_remove_item;
    c.moveItem = &prog_info_move_item;
    c.copyItem = &prog_info_copy_item;
    c.helpTopic = &prog_info_help_topic;
    c.editPrompt = &prog_info_edit_prompt;
    ProgInfoState& st = prog_info_state_of(id);
    // ADV is cleared before prog_info_set_view runs below, because the widths, the column count
    // and the stored view bits depend on it.
    st.adv = 0;
    st.relative = st.zero_size_add = st.pending = st.scroll_to_fx = st.groups_add = 0;
    st.reload = 0;
    st.fx = nullptr;
    st.tap = TapTempo{};
    st.heads.clear();
    st.fx_rows.clear();
    // The stored view is reset first, since prog_info_set_view compares its low byte with the new
    // view to decide whether to switch.
    w->view = 0;
    prog_info_set_view(id, prog_view_levels);
}

void prog_info_set_view(int id, uint16_t view) {
    ConsoleWindow* w = console_window(id);
    if (!w || view > prog_view_advanced_times) return;
    ProgInfoState& st = prog_info_state_of(id);
    // The low byte of the stored view is the view number and bit 0x100 is ADV, so the mask keeps a
    // mere change of ADV from counting as a change of view.
    if ((w->view & 0xff) != view) switch_window_view(id, w->view & 0xff, view);
    st.view = view;
    if (!programmer_fx_count()) st.fx = nullptr;
    w->flags |= window_flag_size_to_text | window_flag_column_headings;
    w->frozen_columns = 3;
    w->row_height_nominal = w->row_height = 18;
    uint16_t every = 50;
    switch (view) {
    case prog_view_levels: every = st.adv ? 30 : 50; break;
    case prog_view_simple_times: every = 100; break;
    case prog_view_advanced_times: every = 60; break;
    default: every = 45; break;
    }
    // Each column first gets the view's common width; the branches below then overwrite the
    // columns that need their own.
    for (int k = 0; k < window_max_columns; ++k) w->column_widths[k] = w->column_min_widths[k] = every;
    if (view == prog_view_fx) {
        const uint32_t n = st.adv ? 18 : 16;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t c = st.adv || k == 0 ? k : k + 2;
            uint16_t width = fx_widths[c];
            // Column 4, the speed, is 45 wide with ADV and 40 in the short layout.
            if (c == 4 && !st.adv) width = 40;
            w->column_widths[k] = w->column_min_widths[k] = width;
        }
        w->columns = n;
        w->flags &= uint16_t(~window_flag_hide_empty_columns);
    } else if (view == prog_view_simple_times) {
        w->columns = 4;
        w->flags &= uint16_t(~window_flag_hide_empty_columns);
    } else {
        w->column_widths[0] = w->column_min_widths[0] = 80;
        w->column_widths[1] = w->column_min_widths[1] = 80;
        w->column_widths[2] = w->column_min_widths[2] = 50;
        w->columns = prog_head_columns + attribute_columns;
        // These views reserve a column for each of the 64 attributes, so the flag for hiding empty
        // columns is set here and cleared for the two views with fixed columns.
        w->flags |= window_flag_hide_empty_columns;
    }
    // The old counts belong to the former view's columns, so they are dropped; the next title draw
    // fills them in again.
    w->item_count = w->rows = 0;
    w->view = uint16_t(view | (st.adv ? 0x100 : 0));
    w->repaint_all = 1;
}

void prog_info_draw_title(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    ProgInfoState& st = prog_info_state_of(id);
    // The remembered FX may have left the programmer since the last draw, so it is looked up in
    // the cue before anything uses it.
    if (!cue_has_fx_instance(programmer_cue, st.fx)) st.fx = nullptr;
    st.summary = CueTimeSummary{};
    st.heads.clear();
    st.fx_rows.clear();
    // Both pointers led into the state the last draw built, and the FX row one into a list just
    // emptied.
    st.row_head = nullptr;
    st.row_fx = nullptr;
    uint32_t last_parameters = 0;
    if (head_rows_view(st.view)) {
        collect_heads(st);
        uint32_t elements = 0;
        for (const ChannelSlot* h : st.heads) {
            // The head with the most element columns decides the width: heads with 0, 3 and 5 of
            // them add 5 columns after the 64 attributes.
            const uint32_t n = count_head_element_columns(h);
            if (n > elements) elements = n;
        }
        w->columns = prog_head_columns + attribute_columns + elements;
        w->rows = uint32_t(st.heads.size());
        prog_info_seek_row(id, 0);
        // The head rows follow the selection, which the title names: it is drawn again too.
        w->flags |= window_flag_title;
    } else if (st.view == prog_view_simple_times) {
        w->columns = 4;
        // With only FX in the programmer there are no channel times to list, so 8 rows remain;
        // with neither channels nor FX there are none and the message appears instead.
        w->rows = programmer_has_channels() ? prog_simple_times_row_count() : programmer_fx_count() ? 8 : 0;
        prog_info_time_summary(id);
    } else {
        w->columns = st.adv ? 18 : 16;
        last_parameters = collect_fx_rows(st);
        w->rows = uint32_t(st.fx_rows.size());
    }
    w->item_count = w->rows * w->columns;
    // Cursor and first item go back to 0 together when either lies past the end, which includes an
    // empty window.
    if (w->cursor >= w->item_count || w->first_item >= w->item_count) w->cursor = w->first_item = 0;
    // After an FX was added the newest FX's parameters come into view.
    if (st.view == prog_view_fx && st.scroll_to_fx && programmer_fx_count() >= 2) {
        // The request is cleared only once it is carried out, so it waits while another view is
        // shown or while fewer than two FX exist.
        st.scroll_to_fx = 0;
        // The rows on screen as of now: the last layout may have been of another view.
        window_row_layout(id);
        // Row times columns is the row's first cell: row 4 with 18 columns is item 72.
        window_item_visible(id, last_parameters * w->columns);
    }
    char selection[201] = "";
    format_selection_title(selection, sizeof selection);
    char title[220];
    std::snprintf(title, sizeof title, id == prog_window_id ? "PROG (%s)" : "PROG INFO (%s)", selection);
    std::snprintf(w->title, sizeof w->title, "%s", title);
    set_window_title(id, title);
    if (w->rows) {
        w->flags &= uint16_t(~window_flag_message_band);
        w->message[0] = 0;
    } else {
        w->flags |= window_flag_message_band;
        // The order of the tests matters: once the programmer is known not to be empty, a view
        // without rows must be missing one kind of content, and the text names the other.
        const char* text = !programmer_has_channels() && !programmer_fx_count() ? "Programmer is empty."
                           : st.view == prog_view_levels                       ? "No levels in programmer - FX only"
                           : st.view == prog_view_fx                           ? "No FX in programmer - levels only"
                                                                               : "No levels or times in programmer - FX only";
        std::snprintf(w->message, sizeof w->message, "%s", text);
    }
    expire_tap_tempo(st.tap);
    for (int e = 400; e < 408; ++e) prog_info_encoder_legend(id, e);
    prog_info_remove_legend(id, 211);
    prog_info_column_headers(id);
}
