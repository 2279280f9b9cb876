// Command 26: a cue's FX edited while it runs. The installed copies take the new settings in
// place, so running channels keep their phase unless the change moves them.
#include <cstring>

#include "core/engine/engine_command.h"
#include "core/engine/engine_events.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_playback.h"
#include "core/engine/cue_layout.h"
#include "core/engine/fx_layout.h"
#include "core/engine/pixel_map_fx.h"

namespace engine {

namespace {

// An instance without a wave answers 0, so two such instances match each other.
uint16_t wave_id(const FxInstance* f) { return f->wave ? f->wave->id : 0; }

// Lists match when the first `count` pairs have the same wave and member count.
bool lists_match(const FxInstance* a, const FxInstance* b, uint32_t count) {
    // A list that ends before `count` pairs fails; a longer one is not noticed here, so the caller
    // compares the cue's own count first.
    for (uint32_t k = 0; k < count; ++k, a = a->next, b = b->next) {
        if (!a || !b) return false;
        if (!fx_instance_valid(a) || !fx_instance_valid(b)) return false;
        if (a->channel_count != b->channel_count || wave_id(a) != wave_id(b)) return false;
    }
    return true;
}

// Copies the new settings into the installed instance; true when running channels must restart.
bool take_settings(FxInstance& to, const FxInstance& from) {
    // Compared before the copies below overwrite the old values. Options and spread count as a
    // change only while the old layout has a bit of 0x300 set.
    bool changed = (to.layout_flags & 0xf) != (from.layout_flags & 0xf) || to.segments != from.segments;
    if ((to.layout_flags & 0x300) && (to.options != from.options || to.spread != from.spread)) changed = true;
    to.options = from.options;
    to.fade_in = from.fade_in;
    to.fade_out = from.fade_out;
    to.period_ms = from.period_ms;
    to.xfade = from.xfade;
    to.size = from.size;
    to.spread = from.spread;
    to.segments = from.segments;
    to.layout_flags = from.layout_flags;
    to.width = from.width;
    std::memcpy(to.extra_words, from.extra_words, sizeof to.extra_words);
    to.link_word = from.link_word;   // the own attribute
    to.init_offset = from.init_offset;
    const bool member_values = to.wave && (to.wave->flags & 0x30);
    // The bytes are copied in place, so both areas must have the same columns: 12 columns of a
    // 4-step wave make 48 bytes. With different columns the installed area stays as it is.
    if (member_values && to.area && from.area && to.area_columns == from.area_columns) {
        const size_t bytes = size_t(to.area_columns) * to.wave->steps;
        if (std::memcmp(to.area, from.area, bytes) != 0) {
            std::memcpy(to.area, from.area, bytes);
            changed = true;
        }
    }
    if ((to.layout_flags & fx_on_groups) && (from.layout_flags & fx_on_groups) && to.pairs && from.pairs &&
        to.pair_count == from.pair_count) {
        // Two 32-bit words a pair, so 3 pairs are 24 bytes.
        const size_t bytes = size_t(to.pair_count) * 2 * sizeof(uint32_t);
        if (std::memcmp(to.pairs, from.pairs, bytes) != 0) {
            std::memcpy(to.pairs, from.pairs, bytes);
            changed = true;
        }
    }
    return changed;
}

void update_instance(FxInstance& to, const FxInstance& from) {
    const bool changed = take_settings(to, from);
    // After a change every running channel is passed delta 0 and counts as moved. Otherwise delta
    // is the layer 0 phase of the first running channel found, read before that channel is
    // advanced and then shared by all the rest.
    uint32_t delta = 0;
    bool have_delta = changed;
    for (uint32_t k = 0; k < to.channel_count; ++k) {
        if (to.channels[k].channel != from.channels[k].channel) continue;
        // Compared before the next line overwrites the old offset.
        const bool moved = changed || to.channels[k].offset != from.channels[k].offset;
        to.channels[k] = from.channels[k];
        uint32_t cursor = 0;
        while (uint32_t ch = fx_row_channel(to, k, cursor)) {
            EngineChannel* c = channel_at(ch);
            // Channels now run by another FX, or without playback records, are left alone.
            if (!c || c->owner_fx != &to || !c->fx_owner || !c->fx_owner->channels) continue;
            if (!have_delta) {
                delta = c->fx_layer[0].phase;
                have_delta = true;
            }
            advance_fx_phase(*c->fx_owner, c->fx_owner->channels[ch], *c, delta, moved);
        }
    }
}

}  // namespace

void engine_fx_list_update(const EngineCommand& c) {
    FxInstance* list = get_pointer<FxInstance>(c, 2);
    // One word carries both: 0x00050002 is slot 2, cue 5.
    const uint16_t slot = low16(c.args[0]), cue = high16(c.args[0]);
    const uint32_t count = c.args[1];
    Cue* installed = slot < playback_slot_count ? installed_engine_cue(cue) : nullptr;
    // Everything must match before anything is written, because the update works in place and
    // never adds or removes instances.
    if (installed && installed->fx_count == count && lists_match(installed->fx_list, list, count)) {
        FxInstance* to = installed->fx_list;
        for (uint32_t k = 0; k < count; ++k, to = to->next, list = list ? list->next : nullptr) {
            update_instance(*to, *list);
            refresh_pixel_map_fx(es.engine_playback_slots[slot], *to, *installed);
        }
    }
    // Runs on every path, matched or not. The head is read from the command again because the loop
    // has moved `list` along.
    release_fx_instance_list(get_pointer<void>(c, 2));
}

}  // namespace engine
