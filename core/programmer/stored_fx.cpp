/*
 * Replays a stored FX by building new programmer instances from its recorded ones. apply_stored_fx
 * takes the recorded instances from the cue the FX names, or from the FX's own body when there is
 * no such cue, and fits each one to the selected groups, the selected heads or, with nothing
 * selected, its recorded channels. Finished instances wait in a local list that owns them until a
 * second stage releases their channels from older FX, appends the instances to the programmer cue
 * and links each channel back to its instance. That order matters, because both stages work
 * through the same per-channel flag.
 */
#include "core/programmer/stored_fx.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/engine/fx_layout.h"
#include "core/heads/personality.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/groups.h"
#include "core/show/selection.h"

namespace {

constexpr uint32_t size_change_mask = 0xF008;

// A recorded entry laid onto a new channel: the entry itself and the channel it came from.
struct Laid {
    FxChannelEntry entry;
    // Kept apart because entry.channel is rewritten to the new channel; the recorded level can
    // only be found in the source cue under this old number.
    uint32_t from;
};

struct Source {
    const Cue* cue = nullptr;
    const Fx* fx = nullptr;
    bool self_contained = false;   // the FX's own body, mapped by head type
};

// A missing wave counts as having no attributes, so the caller needs one test for both.
uint16_t wave_attribute_count(const FxWave* w) { return w && w->attributes ? w->attribs : 0; }

// The attribute and head-type index a recorded channel stands for: a self-contained FX's map
// names them; otherwise the patch does (head type unused).
std::pair<uint16_t, int> recorded_kind(const Source& src, uint32_t ch) {
    // The first map row for the channel wins. 0xffff means the channel has no known attribute, and
    // lay_on_selected_heads leaves such an entry out.
    if (src.self_contained) {
        for (uint32_t i = 0; i < src.fx->map_count; ++i)
            if (src.fx->channel_map[i].channel == ch)
                return {src.fx->channel_map[i].attribute, src.fx->channel_map[i].head_type};
        return {0xffff, -1};
    }
    const ChannelSlot* s = slot_of(ch);
    return {s && s->personality ? uint16_t(s->attribute) : uint16_t(0xffff), -1};
}

// The first recorded head type named as the channel's head type that has entries of the attribute.
int recorded_head_type(const Source& src, const ChannelSlot& c, const std::map<std::pair<int, uint16_t>, int>& counts) {
    if (!src.self_contained || !c.personality) return -1;
    const char* name = c.personality->short_name;
    // Only the first 15 characters are compared, so longer names that differ later count as the
    // same type. Testing counts as well lets the search go on to a later type of the same name
    // when this one recorded nothing for the attribute.
    for (uint16_t t = 0; t < src.fx->type_count; ++t)
        if (std::strncmp(src.fx->head_types[t], name, 15) == 0 && counts.count({t, c.attribute})) return t;
    return -1;
}

// The selected heads' channels laid onto the instance's entries.
std::vector<Laid> lay_on_selected_heads(const Source& src, const FxInstance& from) {
    std::vector<std::vector<uint32_t>> by_key_entries;
    std::map<std::pair<int, uint16_t>, int> key_of;   // (head type or -1, attribute) -> list
    std::map<uint32_t, uint32_t> own;                 // recorded channel -> entry index
    // The returned reference points into by_key_entries and may dangle once another call adds a
    // list, so it is used at once and not kept.
    auto list_for = [&](int type, uint16_t attribute) -> std::vector<uint32_t>& {
        auto [it, added] = key_of.try_emplace({type, attribute}, int(by_key_entries.size()));
        if (added) by_key_entries.emplace_back();
        return by_key_entries[size_t(it->second)];
    };
    for (uint32_t i = 0; i < from.channel_count; ++i) {
        const uint32_t ch = from.channels[i].channel;
        const auto [attribute, type] = recorded_kind(src, ch);
        if (attribute == 0xffff) continue;
        // emplace keeps the first entry if a channel was recorded twice.
        own.emplace(ch, i);
        // Each usable entry is filed under its attribute alone, and under its head type too when
        // that is known. A type 0 entry of attribute 4 lands in lists (-1, 4) and (0, 4), so a
        // head of an unrecorded type can still fall back on the first.
        list_for(-1, attribute).push_back(i);
        if (type >= 0) list_for(type, attribute).push_back(i);
    }
    // The next position in each list, carried on from head to head. With three recorded entries,
    // four matching channels take entries 0, 1, 2 and 0 again.
    std::map<std::pair<int, uint16_t>, uint32_t> turn;
    std::vector<Laid> laid;
    for (const ChannelSlot* head = selected_head_list.first; head; head = head->next_selected) {
        if (head->head_offset != 0) continue;   // each head once, from its first channel
        const uint32_t n = head_channel_count(head->channel);
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t ch = head->channel + k;
            const ChannelSlot* c = slot_of(ch);
            if (!c || !c->personality || (c->selection_flags & SEL_EXCLUDED) || (c->patch_flags & patch_fine)) continue;
            // A channel that was itself recorded gets its own entry back and does not advance the
            // turn of the others. This is not tried for a self-contained FX, whose channel numbers
            // have meaning through its map and not through the patch.
            if (!src.self_contained) {
                if (auto it = own.find(ch); it != own.end()) {
                    laid.push_back({from.channels[it->second], ch});
                    continue;
                }
            }
            std::pair<int, uint16_t> key{recorded_head_type(src, *c, key_of), uint16_t(c->attribute)};
            // Without a list for this head type, any recorded entry of the same attribute will do.
            if (!key_of.count(key)) key.first = -1;
            auto found = key_of.find(key);
            if (found == key_of.end()) continue;   // nothing recorded of its attribute
            const std::vector<uint32_t>& list = by_key_entries[size_t(found->second)];
            uint32_t& next = turn[key];
            const uint32_t index = list[next % list.size()];
            next = (next + 1) % uint32_t(list.size());
            FxChannelEntry e = from.channels[index];
            laid.push_back({e, from.channels[index].channel});
            laid.back().entry.channel = ch;
        }
    }
    return laid;
}

// A new instance with I's header and the given entries.
FxInstance* instance_with(const FxInstance& from, const std::vector<FxChannelEntry>& entries) {
    FxInstance* n = copy_fx_instance_sized(&from, uint32_t(entries.size()));
    if (!n) return nullptr;
    // The copy was sized for these entries, so the loop stays within it; channel_count must then
    // be set to match what was written.
    for (size_t i = 0; i < entries.size(); ++i) n->channels[i] = entries[i];
    n->channel_count = uint32_t(entries.size());
    n->options = uint16_t(n->options & ~fx_handed_over);
    // Step sizes depend on the number of channels, so they are worked out again only when that
    // number changed.
    if (n->channel_count != from.channel_count) compute_fx_step_sizes(n, size_change_mask, 0);
    return n;
}

// The recorded level of a channel in the source cue goes into the programmer for its new channel.
void take_recorded_value(const Source& src, uint32_t from, uint32_t to) {
    // A null cue or a channel without an entry in it leaves the new channel's programmer value
    // alone. Only the first matching entry is used.
    const Cue* cue = src.cue;
    for (uint32_t i = 0; cue && i < cue->entry_count; ++i) {
        if (cue->entries[i].channel != from) continue;
        set_channel_programmer_value(to, cue->entries[i].level, nullptr);
        if (ChannelSlot* s = slot_of(to)) s->programmer_half = cue->entries[i].reference;
        return;
    }
}

void free_list(std::vector<FxInstance*>& built) {
    for (FxInstance* f : built) free_fx_instance(f);
    built.clear();
}

}  // namespace

int apply_stored_fx(const Fx* fx) {
    if (!fx || !programmer_cue) return 0;
    Source src;
    src.fx = fx;
    // The range test guards the table index. A number in range whose table slot is empty also
    // gives null and falls through to the body below.
    src.cue = fx->cue_number >= 1 && fx->cue_number <= max_cue_number ? cue_table[fx->cue_number] : nullptr;
    const bool heads_selected = count_selected_heads() != 0;
    if (!src.cue) {
        // The body's channels are matched by head type and attribute, so it can play only with
        // heads selected and a map to match them by.
        if (!fx->body || !heads_selected || fx->map_count == 0) return 0;
        src.cue = fx->body;
        src.self_contained = true;
    }
    const uint32_t groups = count_selected_groups();
    std::vector<FxInstance*> built;
    const FxInstance* from = src.cue->fx_list;
    for (uint32_t i = 0; from && i < src.cue->fx_count; ++i, from = from->next) {
        FxInstance* made = nullptr;
        if (from->layout_flags & fx_on_groups) {
            // With no group selected the instance plays on the groups it was recorded for.
            if (groups == 0) {
                made = copy_fx_instance(from);
                if (made) made->options = uint16_t(made->options & ~fx_handed_over);
            } else {
                const uint16_t a = wave_attribute_count(from->wave);
                if (a == 0 || from->channel_count == 0) {
                    free_list(built);
                    return 0;
                }
                std::vector<FxChannelEntry> entries;
                uint32_t t = 0;
                for (uint32_t k = 0; k < groups; ++k) {
                    const uint32_t group = nth_selected_group(k);
                    if (!group) break;
                    // Each group gets one entry per wave attribute, and t runs on between groups,
                    // wrapping at the recorded count. With 2 attributes and 4 recorded entries,
                    // three groups take entries 0 1, then 2 3, then 0 1.
                    for (uint16_t j = 0; j < a; ++j, t = (t + 1) % from->channel_count) {
                        entries.push_back(from->channels[t]);
                        // In a group instance the channel field holds a group number.
                        entries.back().channel = group;
                    }
                }
                made = instance_with(*from, entries);
            }
        } else if (!heads_selected) {
            made = copy_fx_instance(from);
            if (made) {
                made->options = uint16_t(made->options & ~fx_handed_over);
                for (uint32_t k = 0; k < made->channel_count; ++k)
                    take_recorded_value(src, made->channels[k].channel, made->channels[k].channel);
            }
        } else {
            const std::vector<Laid> laid = lay_on_selected_heads(src, *from);
            std::vector<FxChannelEntry> entries;
            for (const Laid& l : laid) entries.push_back(l.entry);
            if (!entries.empty()) {
                made = instance_with(*from, entries);
                if (made)
                    for (const Laid& l : laid) take_recorded_value(src, l.from, l.entry.channel);
            }
        }
        // Nothing recorded fitted the selection, or the copy failed; the remaining instances may
        // still play.
        if (!made) continue;
        if (made->channel_count == 0) {
            free_fx_instance(made);
            continue;
        }
        built.push_back(made);
    }
    if (built.empty()) return 0;

    // One FX per channel: a channel the programmer already plays in an FX leaves that FX.
    for (const FxInstance* f : built)
        if (!(f->layout_flags & fx_on_groups))
            for (uint32_t k = 0; k < f->channel_count; ++k) {
                // This pass finishes before any new instance is linked. The loop below sets the
                // same flag, so in a single pass a channel shared by two new instances would be
                // released from the first one again.
                const ChannelSlot* s = slot_of(f->channels[k].channel);
                if (s && (s->selection_flags & prog_fx_driven)) release_channel_fx(f->channels[k].channel);
            }
    for (FxInstance* f : built) {
        // An instance that finds the programmer full is freed here, as no list takes it over.
        if (programmer_cue->fx_count >= max_programmer_fx) {
            free_fx_instance(f);
            continue;
        }
        append_programmer_fx(f);
        // Its entries hold group numbers, which slot_of would mistake for channels.
        if (f->layout_flags & fx_on_groups) continue;
        for (uint32_t k = 0; k < f->channel_count; ++k)
            if (ChannelSlot* s = slot_of(f->channels[k].channel)) {
                s->selection_flags |= prog_fx_driven;
                s->programmer_fx = f;
            }
    }
    programmer_fx_list_changed = true;
    return 1;
}
