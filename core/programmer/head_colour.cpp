#include "core/programmer/head_colour.h"

#include <atomic>

#include "core/engine/engine_state.h"
#include "core/show/attribute_ranges.h"
#include "core/heads/gel_table.h"
#include "core/show/cue_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"

namespace {

constexpr uint32_t white = 0xffffff;
constexpr int first_mixing_attribute = 16, white_attribute = 19, first_wheel = 6, second_wheel = 7;
constexpr uint16_t generic_dimmer_id = 1;

bool builtin_colour(int32_t code) {
    return (uint32_t(code) & 0xff000000u) == builtin_colour_base && (uint32_t(code) & 0xffffff) < builtin_colour_count;
}

// The colour-wheel slot the head shows: a built-in colour of the range, else the colour named by
// the palette the wheel refers to (while it still outputs the palette's value), else by the range.
uint32_t wheel_colour(uint32_t h, const Personality* p, const HeadValueSource& source) {
    const uint16_t first = p->coarse_channel_of[first_wheel], second = p->coarse_channel_of[second_wheel];
    uint16_t offset = first != no_channel_index ? first : second;
    if (first != no_channel_index && second != no_channel_index && channel_slot_table[h + first].value == 0)
        offset = second;
    if (offset == no_channel_index) return white;
    const uint32_t wheel = h + offset;
    const uint8_t v = source.value(source.context, wheel, 0);
    int32_t range_value = 0;
    const char* range_name = channel_range_name(wheel, v, &range_value, false);
    if (builtin_colour(range_value)) return gel_colour_rgb(uint32_t(range_value));
    const ChannelSlot& w = channel_slot_table[wheel];
    if ((w.programmer_half & palette_reference_bit) && v == w.value)
        if (const char* name = palette_name(w.programmer_half)) return gel_colour_by_name(name);
    return gel_colour_by_name(range_name);
}

uint32_t gel_colour(const ChannelSlot& s) {
    if (s.gel == 0 || s.gel >= gel_count || !gel_table[s.gel].defined) return white;
    return gel_table[s.gel].colour;
}

uint8_t readback_level(const void*, uint32_t ch, uint8_t) { return uint8_t(channel_readback_values(ch) >> 8); }

template <bool input>
uint8_t engine_byte(const void*, uint32_t ch, uint8_t) {
    const engine::EngineState& e = engine::es;
    uint8_t* bytes = input ? e.engine_channel_buffers.dmx_input : e.engine_channel_buffers.output;
    if (ch < 1 || ch > e.channel_count || !bytes) return 0;
    // The engine thread writes these; one byte read as it stands is enough for a display.
    return std::atomic_ref<uint8_t>(bytes[ch - 1]).load(std::memory_order_relaxed);
}

}  // namespace

uint32_t head_display_colour(uint32_t channel, const HeadValueSource& source) {
    const ChannelSlot* s = slot_of(channel);
    if (!s || !s->personality) return 0;
    // The offsets are the channel's own head type's, so they count from that head's first channel
    // (for a part of a multi-part head, the part's own first channel).
    const uint32_t h = channel - s->head_offset;
    const Personality* p = s->personality;
    const bool rgb = channel_is_rgb(*s);
    uint32_t rgb_parts[3] = {255, 255, 255};
    for (int i = 0; i < 3; ++i) {
        const uint16_t offset = p->coarse_channel_of[first_mixing_attribute + i];
        if (offset == no_channel_index) continue;
        uint8_t v = source.value(source.context, h + offset, rgb ? 0 : 255);
        if (!rgb) v = uint8_t(~v);
        rgb_parts[i] = v;
    }
    const uint16_t white_offset = p->coarse_channel_of[white_attribute];
    if (rgb && white_offset != no_channel_index) {
        const uint32_t w = source.value(source.context, h + white_offset, 0);
        uint32_t mx = rgb_parts[0];
        for (uint32_t c : rgb_parts) mx = c > mx ? c : mx;
        if (mx + w != 0)
            for (uint32_t& c : rgb_parts) c = (c + w) * 255 / (mx + w);
    }
    const uint32_t mixed = rgb_parts[0] << 16 | rgb_parts[1] << 8 | rgb_parts[2];
    if (mixed != white) return mixed;
    const uint32_t wheel = wheel_colour(h, p, source);
    if (wheel != white) return wheel;
    return p->id == generic_dimmer_id ? gel_colour(*s) : white;
}

uint32_t head_output_colour(uint32_t channel) { return head_display_colour(channel, {&readback_level, nullptr}); }

uint32_t head_dmx_colour(uint32_t channel, bool input) {
    return head_display_colour(channel, {input ? &engine_byte<true> : &engine_byte<false>, nullptr});
}
