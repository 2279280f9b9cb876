#include "core/programmer/programmer_services.h"

#include <atomic>

#include "core/engine/engine_state.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/heads/personality.h"

bool channels_changed = false;
bool control_recalc_pending = false;
bool pan_tilt_fine = false;
ProgrammerOptions programmer_options{};

namespace {

void mark_slot(ChannelSlot& s) { s.selection_flags |= prog_changed_since_sync | prog_control_changed; }

}  // namespace

int mark_channel_for_recalc(uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    if (!s) return 0;
    const Personality* p = s->personality;
    if (!personality_is_multi_element(p)) {
        mark_slot(*s);
    } else if (!(s->selection_flags & prog_changed_since_sync) && s->head_offset < ch) {
        // The elements of a head go out together: every channel of the head with this attribute.
        const uint32_t first = ch - s->head_offset;
        for (uint32_t k = 0; k < p->channel_count; ++k) {
            ChannelSlot* e = slot_of(first + k);
            if (e && e->personality == p && e->attribute == s->attribute) mark_slot(*e);
        }
    }
    channels_changed = true;
    control_recalc_pending = true;
    return 1;
}

int mark_cue_channels_for_recalc(const Cue* cue) {
    if (!cue) return 0;
    for (uint32_t i = 0; i < cue->entry_count; ++i) mark_channel_for_recalc(cue->entries[i].channel);
    const FxInstance* fx = cue->fx_list;
    for (uint32_t i = 0; fx && i < cue->fx_count; ++i, fx = fx->next) {
        if (fx->layout_flags & fx_on_groups) continue;
        for (uint32_t c = 0; c < fx->channel_count; ++c) mark_channel_for_recalc(fx->channels[c].channel);
    }
    return 1;
}

namespace {

template <typename T> T engine_field(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

}  // namespace

uint32_t channel_readback_values(uint32_t ch) {
    const engine::EngineState& e = engine::es;
    if (ch < 1 || ch > e.channel_count || !e.engine_channel_buffers.output) return 0xffu;
    // The engine thread writes these; each field read as it stands is enough here (the slots
    // live as long as the engine, so a playback read a tick late is still a playback).
    const uint8_t level = engine_field(e.engine_channel_buffers.output[ch - 1]);
    if (!e.live_channels) return uint32_t(level) << 8 | 0xffu;
    const engine::EngineChannel& c = e.live_channels[ch];
    const uint16_t sources = engine_field(c.lane().source_count);
    const engine::EnginePlayback* driver = nullptr;
    if (sources) {
        // An intensity channel is driven by its winner, a latest-takes channel by its owner.
        const uint16_t winner = engine_field(c.winner);
        const bool ltp = (engine_field(c.lane().flags) & engine::ch_ltp) != 0;
        driver = engine_field(c.source(!ltp && winner < sources && winner < engine::source_slot_count ? winner : 0).playback);
    }
    if (!driver) driver = engine_field(c.fx_owner);
    if (!driver) return uint32_t(level) << 8 | 0xffu;
    const uint16_t reference = engine_field(c.palette_ref);
    // The palette is named only while the channel stands at the palette's value.
    const uint16_t value = engine_field(c.lane().flags) & engine::ch_level_not_stored ? engine_field(c.lane().level_copy) : engine_field(c.lane().level);
    const bool from_palette = reference && engine_field(c.raw_value) == uint32_t(value >> 8);
    return uint32_t(from_palette ? reference : 0) << 16 | uint32_t(level) << 8 | (driver->slot_index & 0xffu);
}
