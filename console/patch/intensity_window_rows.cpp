/*
 * Holds the INTENSITY window's one shared state and turns box numbers into patched heads by
 * walking the patch order through the gel, type, name and selected-only filters. Set, remove and
 * level operations find their head with intensity_seek_row, then its level channel with
 * head_intensity_channel, and write the preset level or the programmer value depending on the
 * view. In the palettes view the item operations go to the palette window code instead.
 * intensity_window_init must run first, as it installs the callbacks and resets the state.
 */
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/heads/gel_table.h"
#include "core/input/status_line.h"
#include "core/net/item_sync.h"
#include "core/programmer/park.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/programmer_seam.h"
#include "core/show/users.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/intensity_window.h"
#include "console/patch/palette_window.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

IntensityWindowState state;

constexpr int patch_window = 3, programmer_window = 2;
constexpr uint32_t no_row = 0xffffffffu;

// Gives 0 past the end of the order or when there is no order table; the walks pass the result
// through patched_first before using it.
uint32_t head_at(uint32_t pos) { return pos < patched_head_count && head_start_order ? head_start_order[pos] : 0; }

// Only offset 0 counts, so a head of four channels makes one row and not four.
bool patched_first(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    return s && s->personality && s->head_offset == 0;
}

bool in_range(long v) { return v >= 0 && v <= 255; }

void mark_level_windows() {
    mark_window_dirty(intensity_window_id);
    mark_window_dirty(programmer_window);
    mark_window_dirty(patch_window);
}

}  // namespace

IntensityWindowState& intensity_window_state() { return state; }

namespace {

// A gel of 0xffff, a type of -1 and a name_on other than 1 each switch their filter off. These
// come as arguments so that a filter step can try a candidate before storing it. selected_only is
// still read from the state, so a caller that wants it ignored has to clear it for the call, as
// step_name_filter does.
bool head_passes(const ChannelSlot& head, uint16_t gel, int16_t type, int16_t name_on, const char* name) {
    if (gel != 0xffff && head.gel != gel) return false;
    if (type != -1 && (!head.personality || head.personality->id != uint16_t(type))) return false;
    if (name_on == 1 && strcasecmp(head.text, name) != 0) return false;
    // Virtual dimmer entries never make a row, whatever the filters say.
    if (head.selection_flags & SEL_VDIM_ENTRY) return false;
    if (state.selected_only && ((head.selection_flags & SEL_SELECTED) == 0 || (head.selection_flags & SEL_EXCLUDED)))
        return false;
    return true;
}

}  // namespace

bool intensity_head_passes(const ChannelSlot& head) {
    return head_passes(head, state.gel_filter, state.type_filter, state.name_filter_on, state.name_filter);
}

uint32_t count_filtered_heads(uint16_t gel, int16_t type, int16_t name_on, const char* name) {
    uint32_t n = 0;
    for (uint32_t pos = 0; pos < patched_head_count; ++pos) {
        const uint32_t ch = head_at(pos);
        if (patched_first(ch) && head_passes(channel_slot_table[ch], gel, type, name_on, name)) ++n;
    }
    return n;
}

// Leaves row_channel at 0 when no head passes, which intensity_seek_row takes as an empty list.
void intensity_first_row() {
    state.row_index = 0;
    state.row_order_pos = 0;
    state.row_channel = 0;
    for (uint32_t pos = 0; pos < patched_head_count; ++pos) {
        const uint32_t ch = head_at(pos);
        if (patched_first(ch) && intensity_head_passes(channel_slot_table[ch])) {
            state.row_order_pos = pos;
            state.row_channel = ch;
            return;
        }
    }
}

// Remembers the last row found, so drawing boxes in order costs one step each. With the cursor on
// row 4, asking for 5 moves on once, while asking for 2 restarts at the first head and takes two
// steps. Returns 0 when fewer than n + 1 heads pass.
uint32_t intensity_seek_row(uint32_t n) {
    IntensityWindowState& st = state;
    if (st.row_channel && !patched_first(st.row_channel)) st.row_channel = 0;   // unpatched meanwhile
    // The filters are not tested again here; intensity_draw_title clears row_channel so that
    // changed filters take effect.
    if (st.row_channel && st.row_index == n) return st.row_channel;
    if (st.view == intensity_view_head_types) return 0;
    if (!st.row_channel || n != st.row_index + 1) intensity_first_row();
    while (st.row_channel && st.row_index < n) {
        uint32_t pos = st.row_order_pos + 1;
        for (; pos < patched_head_count; ++pos) {
            const uint32_t ch = head_at(pos);
            if (patched_first(ch) && intensity_head_passes(channel_slot_table[ch])) break;
        }
        // Running off the end also drops the remembered row, so the next call starts from the
        // first head.
        if (pos >= patched_head_count) {
            st.row_index = 0;
            st.row_channel = 0;
            return 0;
        }
        st.row_order_pos = pos;
        st.row_channel = head_at(pos);
        ++st.row_index;
    }
    return st.row_channel;
}

// Accepts any channel of the head, since its offset is taken off first. For a head starting at 101
// whose intensity index is 2 the result is 103; a type without such a channel uses the head's
// virtual dimmer. 0 means the channel is not patched or has no intensity.
uint32_t head_intensity_channel(uint32_t head) {
    const ChannelSlot* s = slot_of(head);
    if (!s || !s->personality) return 0;
    const Personality* p = s->personality;
    const uint32_t first = head - s->head_offset;
    if (p->coarse_channel_of[0] != no_channel_index) return first + p->coarse_channel_of[0];
    return head_virtual_dimmer_channel(first);
}

// A typed number is the level; an empty command line toggles, so 0 becomes 255 and anything else
// becomes 0. Returns 0 with nothing changed when the user may not control the channel or an
// absolute level is outside 0 to 255.
int intensity_set_row_level(uint32_t n) {
    IntensityWindowState& st = state;
    const uint32_t ch = head_intensity_channel(intensity_seek_row(n));
    if (!ch || !current_user_may_control_channel(ch)) return 0;
    ChannelSlot& s = channel_slot_table[ch];
    const bool typed = command_line_text[0] != 0;
    const long number = std::strtol(command_line_text, nullptr, 10);
    // Preset levels are written only while this window is the current one; otherwise the
    // programmer value changes, even in the Presets view.
    if (st.view == intensity_view_presets && current_window_id() == intensity_window_id) {
        if (s.selection_flags & prog_parked) return 0;
        long level = typed ? number : (s.park_level == 0 ? 255 : 0);
        // A relative preset change is held at the ends instead of refused: -30 on a level of 20
        // gives 0, and 20 on 250 gives 255.
        if (st.relative) level = level + s.park_level < 0 ? 0 : level + s.park_level > 255 ? 255 : level + s.park_level;
        else if (!in_range(level)) return 0;
        set_channel_preset_level(ch, uint8_t(level));
        // Sent after the new level is stored, so the engine receives it.
        send_parked_channels_to_engine();
    } else {
        const long level = typed ? number : (s.value == 0 ? 255 : 0);
        if (st.relative) {
            adjust_channel_programmer_value(ch, int32_t(level));
        } else {
            if (!in_range(level)) return 0;
            set_channel_programmer_value(ch, uint8_t(level), nullptr);
        }
    }
    mark_level_windows();
    return 1;
}

void intensity_set_view(int window, uint16_t view) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    // Needs the old view as well as the new one, so it has to run before state.view is
    // overwritten.
    switch_window_view(window, state.view, view);
    state.view = view;
    const uint16_t columns = uint16_t(panel_metrics.default_columns + (view == intensity_view_palettes ? 0 : 2));
    w->nominal_columns = w->box_columns = columns;
    std::snprintf(w->column_titles[0], sizeof w->column_titles[0], "%s", "ID");
    std::snprintf(w->column_titles[1], sizeof w->column_titles[1], "%s", "Name");
    std::snprintf(w->column_titles[2], sizeof w->column_titles[2], "%s", "Contents");
    // Until intensity_draw_title counts again, the range checks refuse every head row.
    state.row_count = 0;
    w->repaint_all = 3;
    w->rebuilt_count = no_row;
}

// Returns 0 only for the head types view or when the palette code does. A row out of range or a
// head without intensity returns 1 with nothing changed.
int intensity_remove_item(int window, uint32_t item) {
    IntensityWindowState& st = state;
    if (st.view == intensity_view_head_types) return 0;
    if (st.view == intensity_view_palettes) return palette_remove_item(window, item);
    if (item >= st.row_count) return 1;
    const uint32_t ch = head_intensity_channel(intensity_seek_row(item));
    if (!ch) return 1;
    // Removing means a preset level of 0 in the Presets view, and taking the channel out of the
    // programmer in the Programmer view.
    if (st.view == intensity_view_presets) {
        set_channel_preset_level(ch, 0);
        send_parked_channels_to_engine();
    } else {
        remove_channel_from_programmer(ch, 0);
        programmer_update_pending = true;
    }
    mark_all_windows_dirty();
    return 1;
}

int intensity_set_item(int window, uint32_t item) {
    IntensityWindowState& st = state;
    if (st.view == intensity_view_palettes) return palette_set_item(window, item);
    if (st.edit_mode == intensity_edit_level) {
        // Empty text is refused here because intensity_set_row_level would take it as a toggle.
        if (!command_line_text[0] || st.view == intensity_view_head_types || item >= st.row_count) return 0;
        return intensity_set_row_level(item);
    }
    if (item >= st.row_count) return 0;
    const uint32_t head = intensity_seek_row(item);
    if (!head) return 0;
    if (st.edit_mode == intensity_edit_name) {
        char name[16];
        std::snprintf(name, sizeof name, "%.15s", command_line_text);
        const uint32_t n = head_channel_count(head);
        // The name, cut to 15 characters, goes onto every channel of the head, and each change is
        // reported separately. An empty command line clears the name.
        for (uint32_t i = 0; i < n; ++i)
            if (ChannelSlot* s = slot_of(head + i)) {
                std::snprintf(s->text, sizeof s->text, "%s", name);
                lamp_state_changed(s->channel);
            }
    } else {
        if (channel_slot_table[head].personality->channel_count) {
            // The gel is stored on the first channel alone, which is the one the filters and the
            // box text read.
            channel_slot_table[head].gel = parse_gel_number(command_line_text);
            lamp_state_changed(head);
        }
    }
    mark_window_dirty(patch_window);
    return 1;
}

int intensity_record_item(int window, uint32_t item) {
    return state.view == intensity_view_palettes ? palette_record_item(window, item) : 0;
}

int intensity_move_item(int window, uint32_t destination, uint32_t item) {
    return state.view == intensity_view_palettes ? palette_move_item(window, destination, item) : 0;
}

int intensity_copy_item(int window, uint32_t destination, uint32_t item) {
    return state.view == intensity_view_palettes ? palette_copy_item(window, destination, item) : 0;
}

void intensity_window_init(int window) {
    ConsoleWindow* w = console_window(window);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "INTENSITY");
    w->kind = 0;
    w->title_height = 0;
    w->view_count = 4;
    ConsoleWindowCallbacks& c = w->callbacks;
    c.refreshItems = &intensity_draw_title;
    c.itemText = &intensity_item_text;
    c.windowProc = &intensity_window_proc;
    c.recordItem = &intensity_record_item;
    c.setItem = &intensity_set_item;
    c.moveItem = &intensity_move_item;
    c.copyItem = &intensity_copy_item;
    c.removeItem = &intensity_remove_item;
    c.selectItem = &intensity_select_item;
    c.includeItem = &intensity_include_item;
    // Reset before intensity_set_view, which reads state.view as the view being left.
    state = IntensityWindowState{};
    intensity_set_view(window, intensity_view_programmer);
    // intensity_set_view has just asked for a repaint, so this has to follow it to start with none
    // pending.
    w->repaint_all = 0;
}
