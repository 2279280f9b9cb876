// RECORD on a media item of the MEDIA window: a palette of the item's value of the chosen head's
// media channel, named after the item, together with the head's value of the paired channel.
#include "core/show/attribute_ranges.h"
#include "core/heads/personality.h"
#include "core/programmer/palette_values.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/media_window.h"
#include "console/windows/window_records.h"

namespace {

constexpr uint32_t attr_file = 8, attr_bank = 9, attr_text_image = 28, attr_text_page = 29, attr_name = 36;

// What the head holds on the channel: its programmer value when programmed, else the output.
uint8_t current_value(uint32_t ch) {
    const ChannelSlot& s = channel_slot_table[ch];
    if (s.selection_flags & SEL_IN_PROGRAMMER) return s.value;
    return uint8_t((channel_readback_values(ch) >> 8) & 0xFF);
}

}  // namespace

int record_media_item_palette(int window, uint32_t item) {
    const MediaWindowState& st = get_media_window_state(window);
    const MediaItem it = media_item_kind(window, item);
    if (it.kind != media_kind_media || it.index >= st.media_count || !st.chosen_channel) return 0;
    const uint32_t head = st.chosen_channel;
    const Personality* p = channel_slot_table[head].personality;
    if (!p) return 0;
    int applies = 0;
    const AttributeRange* r = channel_range_entry(head + st.media_channel, uint16_t(it.index), &applies);
    if (!r) return 0;
    const uint32_t first = st.media_attribute == attr_name ? attr_name
                           : st.media_attribute == attr_text_image ? attr_text_image : attr_file;
    if (first == attr_name) return create_palette_from_values(first, r->low, 0, 0, 0, 0, r->name, uint32_t(r->value));
    const uint32_t second = first == attr_text_image ? attr_text_page : attr_bank;
    const uint16_t offset = p->coarse_channel_of[second];
    if (offset == no_channel_index || offset >= p->channel_count) return 0;
    return create_palette_from_values(first, r->low, second, current_value(head + offset), 0, 0, r->name,
                                      uint32_t(r->value));
}
