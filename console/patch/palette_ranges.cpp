#include "console/patch/palette_ranges.h"

#include <cstdio>

#include "console/patch/palette_window.h"
#include "core/show/attribute_ranges.h"
#include "core/heads/personality.h"
#include "core/input/key_codes.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/media_items.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"

namespace {

PaletteRangesState colour_ranges{4}, beam_ranges{1};

const AttributeRange* range_of(const PaletteRangesState& st, uint32_t item, int* applies) {
    *applies = 1;
    if (!st.channel || item >= st.count) return nullptr;
    if (channel_range_count(st.channel) == 0) {
        return item < uint32_t(default_level_range_count) ? &default_level_ranges[item] : nullptr;
    }
    return channel_range_entry(st.channel, uint16_t(item), applies);
}

}  // namespace

PaletteRangesState& palette_ranges_state(int id) { return id == beam_window_id ? beam_ranges : colour_ranges; }

bool palette_ranges_shown(int id) {
    const ConsoleWindow* w = console_window(id);
    return w && (w->view & 0xff) == palette_ranges_state(id).view;
}

void refresh_palette_ranges(int id, char* name, unsigned size) {
    PaletteRangesState& st = palette_ranges_state(id);
    st.count = 0;
    st.channel = 0;
    if (name && size) name[0] = 0;
    const ChannelSlot* head = palette_current_head(id);
    if (!head || !head->personality) return;
    const Personality* p = head->personality;
    for (uint32_t k = 0; k < p->channel_count; ++k) {
        const PersonalityChannel& c = p->channels[k];
        if (uint32_t(c.attribute) != st.attribute || (c.type & channel_fine)) continue;
        st.channel = head->channel + k;
        const uint16_t n = channel_range_count(st.channel);
        st.count = n ? n : uint32_t(default_level_range_count);
        if (name && size) std::snprintf(name, size, "%.15s", c.name);
        return;
    }
    if (name && size && p->channel_count) std::snprintf(name, size, "%.15s", p->channels[0].name);
}

void palette_range_cell(int id, uint32_t item, WindowCell* cell) {
    if (!cell) return;
    cell->text1[0] = cell->text2[0] = cell->text3[0] = 0;
    cell->colour = 0;
    cell->media = 0;
    cell->cell_flags &= uint16_t(~(cell_drawn | cell_picture));
    const PaletteRangesState& st = palette_ranges_state(id);
    int applies = 1;
    const AttributeRange* r = palette_current_head(id) ? range_of(st, item, &applies) : nullptr;
    if (!r) return;
    cell->cell_flags |= cell_drawn;
    std::snprintf(cell->text1, sizeof cell->text1, "R%i", int(item + 1));
    std::snprintf(cell->text2, sizeof cell->text2, "%.15s", r->name);
    // A range that names a media item shows it as its picture, with the item's file below.
    if (r->value) {
        cell->media = uint32_t(r->value);
        cell->cell_flags |= cell_picture;
        std::snprintf(cell->text3, sizeof cell->text3, "%.39s", media_item_file_path(uint32_t(r->value)));
    }
    if (!applies) return;
    cell->colour = 2;
    const ChannelSlot* s = slot_of(st.channel);
    const uint8_t value = get_channel_programmer_level(st.channel);
    if (s && (s->selection_flags & prog_in_programmer) && value >= r->low && value <= r->high) cell->colour = 1;
}

int select_palette_range(int id, uint32_t item) {
    PaletteRangesState& st = palette_ranges_state(id);
    int applies = 1;
    const AttributeRange* r = palette_current_head(id) ? range_of(st, item, &applies) : nullptr;
    if (!r) return 0;
    set_selected_heads_attribute(st.attribute, uint32_t(r->low + (r->high - r->low) / 2), nullptr, 1);
    mark_data_windows_dirty();
    return 1;
}

void hold_palette_encoder(int id, uint32_t attribute, bool has_attribute, void (*set_view)(int, uint16_t, int)) {
    PaletteRangesState& st = palette_ranges_state(id);
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    if (!(w->state & window_has_focus)) send_window_message(id, message_command, command_open, 0);
    if (st.latched && st.shown) return leave_palette_ranges(id, set_view);
    st.hold = true;
    st.latched = shift_held();
    if (!has_attribute) return;
    st.attribute = attribute;
    st.saved_cursor = w->cursor;
    st.saved_first_item = w->first_item;
    if (!palette_ranges_shown(id)) st.previous_view = uint16_t(w->view & 0xff);
    st.shown = true;
    set_view(id, st.view, 0);
}

void leave_palette_ranges(int id, void (*set_view)(int, uint16_t, int)) {
    PaletteRangesState& st = palette_ranges_state(id);
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    const bool was_shown = st.shown;
    st.shown = st.latched = st.hold = false;
    st.attribute = 0;
    if (!was_shown) return;
    set_view(id, st.previous_view, 0);
    w->cursor = st.saved_cursor;
    w->first_item = st.saved_first_item;
}
