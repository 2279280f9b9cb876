/*
 * Finds which console channels carry an attribute of a head and converts between their bytes and a
 * fraction of full scale. Each function first resolves the head channel and attribute to a coarse
 * and a fine channel, so a missing attribute ends in a neutral result: 0, 0.5, the caller's
 * fallback or no entries. Three functions read a level, from the output image, the locate values
 * or a position palette. The last goes the other way and appends the bytes that set a level.
 */
#include "vis/console_levels.h"

#include "core/programmer/palette_table.h"
#include "core/show/channel_slots.h"
#include "vis/dmx_image.h"

// Scans from ch, not from the head's base channel, so a later element finds its own channel of a
// repeated attribute. Fine channels are passed over; they are reached through the coarse channel's
// link.
AttributeChannels vis_attribute_channels(uint32_t ch, uint32_t attribute) {
    const ChannelSlot* s = slot_of(ch);
    if (!s || !s->personality) return {};
    const uint32_t base = head_base_channel(ch);
    const uint32_t end = base + head_channel_count(ch);
    for (uint32_t c = ch; c < end; ++c) {
        const ChannelSlot* k = slot_of(c);
        if (!k || k->attribute != attribute || (k->patch_flags & patch_fine)) continue;
        AttributeChannels out{c, 0};
        if ((k->patch_flags & patch_coarse) && slot_of(k->fine_link)) out.fine = k->fine_link;
        return out;
    }
    return {};
}

namespace {

float level_of(uint32_t coarse_value, uint32_t fine_value, bool wide) {
    return wide ? float(coarse_value << 8 | fine_value) / 65535.0f : float(coarse_value) / 255.0f;
}

}  // namespace

float vis_output_attribute_level(uint32_t ch, uint32_t attribute) {
    const AttributeChannels a = vis_attribute_channels(ch, attribute);
    // The console's output, not the frame the views show: a focus from the stage plot alone, or
    // with a view showing a preview, starts from where the heads are.
    const VisImage image = vis_output_dmx_image();
    // Channels count from 1 and bytes from 0, so a channel equal to the size is still the last
    // byte.
    if (!a.coarse || !image.data || a.coarse > image.size || a.fine > image.size) return 0;
    return level_of(image.data[a.coarse - 1], a.fine ? image.data[a.fine - 1] : 0, a.fine != 0);
}

float vis_locate_attribute_level(uint32_t ch, uint32_t attribute) {
    const AttributeChannels a = vis_attribute_channels(ch, attribute);
    if (!a.coarse) return 0.5f;
    const uint32_t coarse = slot_of(a.coarse)->locate_value & 0xFF;
    const uint32_t fine = a.fine ? slot_of(a.fine)->locate_value & 0xFF : 0;
    return level_of(coarse, fine, a.fine != 0);
}

float vis_palette_attribute_level(uint32_t palette, uint32_t ch, uint32_t attribute, float fallback) {
    const AttributeChannels a = vis_attribute_channels(ch, attribute);
    // Position palettes 1 to 1023 are a focus base; the last slot is none.
    if (!a.coarse || palette < 1 || palette > uint32_t(palette_slots) - 1) return fallback;
    const Palette* p = palette_tables[1][palette - 1];   // position palettes
    if (!p) return fallback;
    auto find = [p](uint32_t channel) -> const PaletteEntry* {
        for (uint32_t i = 0; i < p->entry_count; ++i)
            if (p->entries[i].channel == channel) return &p->entries[i];
        return nullptr;
    };
    const PaletteEntry* coarse = find(a.coarse);
    // The palette has no coarse level here, so the fallback is cut to 8 bits: 0.5 becomes 127, and
    // a pair returns 127 × 256 / 65535, about 0.496.
    if (!coarse) {
        const uint32_t q = uint32_t(fallback * 255);
        return a.fine ? float(q << 8) / 65535.0f : float(q) / 255.0f;
    }
    const PaletteEntry* fine = a.fine ? find(a.fine) : nullptr;
    return level_of(coarse->level, fine ? fine->level : 0, a.fine != 0);
}

void vis_add_focus_entries(uint32_t ch, uint32_t attribute, float value, std::vector<FocusEntry>& entries) {
    const AttributeChannels a = vis_attribute_channels(ch, attribute);
    if (!a.coarse) return;
    if (!a.fine) {
        entries.push_back({a.coarse, uint8_t(value * 255), 0, 0});
        return;
    }
    // Truncates and needs a value within 0 to 1: 0.5 gives 32767, split into coarse 127 and fine
    // 255.
    const uint32_t v = uint32_t(value * 65535);
    entries.push_back({a.coarse, uint8_t(v >> 8), 0, 0});
    entries.push_back({a.fine, uint8_t(v & 0xFF), 0, 0});
}
