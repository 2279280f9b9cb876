/*
 * Turns a click on a MEDIA cell into a head selection, a value for the selected heads or a change
 * of the shown column. Server and layer clicks first take a snapshot of which layer heads are
 * selected, then clear or toggle, so that the pattern of layers and servers carries over to the
 * clicked cell. Library and media clicks look up a channel range of the chosen head and set its
 * low value. Handled clicks finish by asking for a live image of the chosen head's server.
 */
#include "core/files/settings_record.h"
#include "core/show/attribute_ranges.h"
#include "core/programmer/attribute_values.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/media_window.h"
#include "console/media/media_servers.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_selection.h"

namespace {

constexpr uint32_t marked_servers = 8, max_layers = 32, attr_library = 9;

bool is_selected(uint32_t ch) { return valid_channel(ch) && (channel_slot_table[ch].selection_flags & SEL_SELECTED); }

// The current layer selection: the servers 0-7 with a selected layer head, and the selected
// layers of the lowest of them.
struct LayerMarks {
    bool server[marked_servers] = {};
    bool layer[max_layers] = {};
    // False when no layer head of servers 0-7 is selected; a server or layer click then falls back
    // to a single head.
    bool any = false;
};

// The first pass must cover all eight servers, since a layer click acts on every marked one. The
// second stops at the lowest: with layers 0 and 2 selected on server 1 and layer 5 on server 4,
// both servers are marked but only layers 0 and 2.
LayerMarks layer_marks() {
    LayerMarks m;
    for (uint32_t s = 0; s < marked_servers; ++s)
        for (uint32_t l = 0; l < media_server_layer_count(s); ++l)
            if (is_selected(media_layer_head(s, l))) m.server[s] = m.any = true;
    for (uint32_t s = 0; s < marked_servers; ++s) {
        if (!m.server[s]) continue;
        for (uint32_t l = 0; l < media_server_layer_count(s); ++l) m.layer[l] = is_selected(media_layer_head(s, l));
        break;
    }
    return m;
}

void take_head(uint32_t ch, bool additive) {
    if (!ch) return;
    if (additive) toggle_head_selection(ch);
    else select_head(ch);
}

void select_server(int window, uint32_t s) {
    // Taken before deselect_all_heads, which would leave no marks to carry over.
    const LayerMarks m = layer_marks();
    const bool additive = head_select_is_additive();
    if (!additive) deselect_all_heads();
    // With layers 1 and 4 marked, a click on server 3 takes its layers 1 and 4; with no marks it
    // takes layer 0. In additive mode these heads are toggled, so selected ones drop out.
    for (uint32_t j = 0; j < max_layers; ++j)
        if (m.layer[j] || (j == 0 && !m.any)) take_head(media_layer_head(s, j), additive);
    mark_window_dirty(window);
}

void select_layer(uint32_t chosen_server, uint32_t layer) {
    const LayerMarks m = layer_marks();
    const bool additive = head_select_is_additive();
    if (!additive) deselect_all_heads();
    for (uint32_t j = 0; j < marked_servers; ++j) {
        uint32_t head = 0;
        // The same layer on every marked server; unmarked servers leave head at 0, which take_head
        // ignores.
        if (m.server[j]) head = media_layer_head(j, layer);
        else if (j == 0 && !m.any) head = media_layer_head(chosen_server, layer);
        take_head(head, additive);
    }
    // Toggling off the last selected head would leave nothing selected, so the clicked layer is
    // selected again on the chosen server.
    if (additive && !selected_head_list.first) take_head(media_layer_head(chosen_server, layer), false);
    mark_data_windows_dirty();
}

// g counts from 1, while the item index counts from 0.
void select_group_cell(int window, uint32_t g) {
    const ConsoleWindow* w = console_window(window);
    if (head_select_is_additive()) {
        if (group_at(g)) add_group_to_selection(g, !group_is_selected(g), true);
    } else if (w && selection_count(window) > 1) {
        // With several cells selected, the first one replaces the head selection and the others
        // add to it; replacing for each would keep just one group.
        uint32_t first = 0;
        window_item_range(window, &first, 0);
        const MediaItem it = media_item_kind(window, first);
        if (it.kind == media_kind_group && it.index + 1 == g) select_group(g);
        else add_group_to_selection(g, true, true);
    } else {
        select_group(g);
    }
    rebuild_channel_order(true);
    mark_data_windows_dirty();
}

// index is a position in the channel's range list, not a DMX value: a range of 10-19 sets 10.
// Without an entry nothing changes.
void set_range_low(uint32_t attribute, uint32_t channel, uint32_t index) {
    int applies = 0;
    const AttributeRange* r = channel_range_entry(channel, uint16_t(index), &applies);
    if (r) set_selected_heads_attribute(attribute, r->low, nullptr, 1);
}

}  // namespace

void media_window_live_image(int window) {
    const MediaWindowState& st = get_media_window_state(window);
    uint32_t server = 0, layer = 0;
    if (!st.chosen_channel || !media_head_server(st.chosen_channel, &server, &layer)) return;
    // The returned image is dropped; the call is made for its request. 0xffff stands for the whole
    // output instead of one layer.
    media_server_live_image(int(server), st.preview_output ? 0xffffu : layer, 0);
}

int media_window_select_item(int window, uint32_t item) {
    MediaWindowState& st = get_media_window_state(window);
    const ConsoleWindow* w = console_window(window);
    const MediaItem it = media_item_kind(window, item);
    uint32_t chosen_server = 0;
    const bool chosen = st.chosen_channel && media_head_server(st.chosen_channel, &chosen_server, nullptr);
    switch (it.kind) {
    case media_kind_server:
        // A server without a type or heads has nothing to select, so its dialog opens and the
        // steps below the switch are skipped.
        if (!media_server_type(it.index) || !media_server_has_heads(it.index)) return media_server_dialog(window, it.index);
        select_server(window, it.index);
        break;
    case media_kind_layer:
        if (chosen && it.index < max_layers) select_layer(chosen_server, it.index);
        break;
    case media_kind_group: select_group_cell(window, it.index + 1); break;
    case media_kind_library:
        if (chosen) {
            const Personality* p = channel_slot_table[st.chosen_channel].personality;
            for (uint16_t i = 0; p && i < p->channel_count; ++i)
                if (uint32_t(p->channels[i].attribute) == attr_library) {
                    // The chosen head supplies the ranges, but the value goes to the selected
                    // heads by attribute, so the first matching channel is enough.
                    set_range_low(attr_library, st.chosen_channel + i, it.index);
                    break;
                }
        }
        break;
    case media_kind_column:
        st.column = uint16_t(it.index);
        mark_data_windows_dirty();
        media_soft_buttons(window);
        break;
    case media_kind_media:
        if (chosen && w && item < w->item_count && it.index < st.media_count) {
            set_range_low(st.media_attribute, st.chosen_channel + st.media_channel, it.index);
            if (st.view == media_view_choose && !st.keep_choose) media_choose_end(window);
            mark_window_dirty(window);
        }
        media_window_live_image(window);
        // Returns ahead of the loop below, so pending encoder steps stay.
        return 1;
    default: break;
    }
    for (int e = 400; e < 408; ++e) clear_encoder_steps(e);
    media_window_live_image(window);
    return 1;
}
