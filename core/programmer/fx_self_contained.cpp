/*
 * Turns a stored FX that plays a numbered cue into one that owns a private copy of it. The copy is
 * first made under a free number in cue_table, and a new Fx with its channel map is built from it.
 * Ownership of the copy then moves from the table to the new Fx, which takes the old one's place
 * in fx_table. The old FX is released only once the new one is complete, so a failure on the way
 * leaves it as it was.
 */
#include "core/programmer/fx_self_contained.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/heads/personality.h"
#include "core/show/cue_table.h"
#include "core/programmer/free_numbers.h"
#include "core/show/fx_table.h"
#include "core/show/channel_slots.h"
#include "core/show/programmer_seam.h"

namespace {

// Distinct from the indexes 0 to 98 and from max_fx_head_types (99), which marks a driven channel
// whose type name found no room.
constexpr int32_t not_driven = -1;

}  // namespace

Fx* build_fx_from_cue(const Cue& cue, uint16_t n) {
    std::vector<int32_t> type_of(patch_channel_count() + 1, not_driven);
    std::vector<std::string> names;
    uint32_t references = 0;
    uint16_t i = 0;
    for (const FxInstance* fx = cue.fx_list; fx && i < cue.fx_count; fx = fx->next, ++i) {
        // A group FX lists group numbers, not channels: it names no head type.
        if (fx->layout_flags & fx_on_groups) continue;
        for (uint32_t k = 0; k < fx->channel_count; ++k) {
            const ChannelSlot* s = slot_of(fx->channels[k].channel);
            // A channel that several FX drive is counted once, so references equals the number of
            // marked channels and can size the map.
            if (!s || !s->personality || type_of[s->channel] != not_driven) continue;
            const std::string name(s->personality->short_name, strnlen(s->personality->short_name, 15));
            int32_t index = max_fx_head_types;
            for (size_t t = 0; t < names.size() && index == max_fx_head_types; ++t)
                if (names[t] == name) index = int32_t(t);
            if (index == max_fx_head_types && names.size() < max_fx_head_types) {
                names.push_back(name);
                index = int32_t(names.size() - 1);
            }
            type_of[s->channel] = index;
            ++references;
        }
    }
    Fx* r = new_fx(n, references, uint16_t(names.size()));
    if (!r) return nullptr;
    uint32_t j = 0;
    // Walking the patch list instead of the FX gives patch order; the bound on j keeps the writes
    // inside the map.
    for (const ChannelSlot* s = patched_head_list; s && j < references; s = s->next_patched)
        if (s->channel < type_of.size() && type_of[s->channel] != not_driven)
            r->channel_map[j++] = FxMapEntry{s->channel, uint16_t(type_of[s->channel]), uint16_t(s->attribute)};
    for (size_t t = 0; t < names.size(); ++t)
        std::snprintf(r->head_types[t], sizeof r->head_types[t], "%s", names[t].c_str());
    std::memcpy(r->name, cue.name, sizeof r->name);
    return r;
}

int make_fx_self_contained(uint16_t n) {
    Fx* old = n >= 1 && n <= max_fx_number ? fx_table[n] : nullptr;
    if (!old) return 0;
    if (old->body) return 1;
    const uint16_t q = old->cue_number;
    if (q < 1 || q > max_cue_number || !cue_table[q]) return 0;
    const uint32_t c = find_free_cue_number(1);
    if (!c || !copy_cue(q, c, 0)) return 0;
    Fx* r = build_fx_from_cue(*cue_table[c], n);
    if (!r) {
        // The FX plays its cue as before; its copy leaves no stray cue behind.
        free_cue(cue_table[c]);
        cue_table[c] = nullptr;
        return 0;
    }
    r->body = cue_table[c];
    // From here the Fx alone owns the copy; a pointer left in the table would give it two owners
    // and keep the number taken.
    cue_table[c] = nullptr;
    r->cue_number = old->cue_number;
    r->fx_word = old->fx_word;
    r->fx_flags = old->fx_flags;
    // Replaces the cue's name that build_fx_from_cue put there.
    std::memcpy(r->name, old->name, sizeof r->name);
    free_fx(old);
    fx_table[n] = r;
    return 1;
}
