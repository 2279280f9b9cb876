/*
 * Looks up cues and stacks by number, swaps whole cue records in the table and joins two records
 * of one cue. To gain entries or a time array, a cue is built anew beside the old one, takes over
 * its contents and then has the old record freed. An FX instance belongs to one record at a time,
 * so both rebuilds detach the FX list from the old record before that is freed.
 */
#include "core/programmer/cue_ops.h"

#include "core/show/cue_table.h"
#include "core/show/programmer_seam.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/step_timing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engine/engine_copy_frees.h"
#include "core/engine/fx_layout.h"
#include "core/show/channel_slots.h"

Cue* cue_by_number(uint32_t n) { return n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr; }

CueStack* cue_stack_by_number(uint32_t n) {
    return n >= 1 && n <= max_cue_stack_number ? cue_stack_table[n] : nullptr;
}

void set_record_name(char (&name)[16], const char* text) {
    std::snprintf(name, sizeof name, "%.15s", text ? text : "");
}

int replace_cue(uint32_t number, Cue* replacement) {
    if (number < 1 || number > max_cue_number) return 0;
    Cue* old = cue_table[number];
    // Storing the record that is already in the slot must stop here, or the free below would
    // release the cue the table still points to.
    if (old == replacement) return 1;
    cue_table[number] = replacement;
    free_cue(old);
    return 1;
}

Cue* cue_with_time_array(uint32_t number) {
    Cue* old = cue_by_number(number);
    if (!old) return nullptr;
    // A cue without entries has nothing to time and comes back as it is, so a caller may still
    // find channel_times null.
    if (old->channel_times || old->entry_count == 0) return old;
    Cue* fresh = new_cue(old->number, old->entry_count, old->entry_count);
    if (!fresh) return nullptr;
    // The FX instances move to the new cue rather than being cloned (a clone can fail); the old
    // one must not free them.
    FxInstance* fx = old->fx_list;
    const uint16_t fx_count = old->fx_count;
    old->fx_list = nullptr;
    old->fx_count = 0;
    copy_cue_contents(*old, *fresh);
    fresh->fx_list = fx;
    fresh->fx_count = fx_count;
    // The new record stands for the same cue number, so the steps that refer to it are still
    // counted and its change counter runs on.
    fresh->change_count = old->change_count;
    fresh->reference_count = old->reference_count;
    replace_cue(number, fresh);
    recalc_cue_max_times(fresh);
    return fresh;
}

void note_cue_changed(Cue* cue) {
    if (!cue) return;
    cue->flags |= cue_flag_changed | cue_flag_sync_pending;
    refresh_playback_stacks();
}

// The tests run in order of precedence, so a bit in b hides the plain reading of a. With a
// 0x10000000 the result is "Above Programmer"; with b 0x4000 added it is "Mid", and with b
// 0x8000000 it is "Programmer".
const char* playback_priority_name(uint32_t a, uint32_t b) {
    if (b & 0x8000000) return "Programmer";
    if (b & 0x4000) return (a & 0x10000000) ? "Mid" : "High";
    if (a & 0x10000000) return "Above Programmer";
    return "Normal";
}

namespace {

bool fx_on_channels(const FxInstance& fx) { return !(fx.layout_flags & fx_on_groups); }

// Takes the cue's counted FX list off it, in order.
std::vector<FxInstance*> take_fx(Cue& cue) {
    // The walk stops at the count or at the end of the chain, whichever comes first. Each instance
    // leaves with a null next, so the caller has to link the list again.
    std::vector<FxInstance*> list;
    FxInstance* fx = cue.fx_list;
    for (uint32_t n = 0; fx && n < cue.fx_count; ++n) {
        FxInstance* next = fx->next;
        fx->next = nullptr;
        list.push_back(fx);
        fx = next;
    }
    cue.fx_list = nullptr;
    cue.fx_count = 0;
    return list;
}

}  // namespace

Cue* merge_cue_records(Cue* first, Cue* second) {
    if (!first || !second) return first ? first : second;
    // The lookup needs sorted channels, so a sorted copy is used and the entries keep their own
    // order. With channels 5, 3 in the first and 3, 9 in the second, taken holds index 1 and the
    // joined cue has 5, 3, 9.
    std::vector<uint32_t> own(first->entry_count);
    for (uint32_t i = 0; i < first->entry_count; ++i) own[i] = first->entries[i].channel;
    std::sort(own.begin(), own.end());
    std::vector<uint32_t> taken;   // entries of the second on channels the first lacks
    for (uint32_t i = 0; i < second->entry_count; ++i)
        if (!std::binary_search(own.begin(), own.end(), second->entries[i].channel)) taken.push_back(i);
    const uint32_t count = first->entry_count + uint32_t(taken.size());
    const bool first_timed = first->channel_times && first->channel_time_count;
    const bool second_timed = second->channel_times && second->channel_time_count;
    Cue* out = new_cue(first->number, count, first_timed || second_timed ? count : 0);
    if (!out) {
        free_cue(second);
        return first;
    }
    // The new arrays are remembered because the struct assignment below overwrites the pointers
    // with those of the first, which are freed at the end.
    CueEntry* entries = out->entries;
    CueTimeEntry* times = out->channel_times;
    *out = *first;
    out->entries = entries;
    out->channel_times = times;
    out->entry_count = count;
    out->channel_time_count = times ? count : 0;
    if (count) {
        std::copy(first->entries, first->entries + first->entry_count, entries);
        for (uint32_t k = 0; k < taken.size(); ++k) entries[first->entry_count + k] = second->entries[taken[k]];
    }
    // A record without times gives its entries unset times (the block comes zeroed).
    if (times && first_timed)
        std::copy(first->channel_times, first->channel_times + std::min(first->channel_time_count, first->entry_count),
                  times);
    if (times && second_timed)
        for (uint32_t k = 0; k < taken.size(); ++k)
            if (taken[k] < second->channel_time_count) times[first->entry_count + k] = second->channel_times[taken[k]];

    // The second's FX leave the first's channels to the first's FX; at most max_fx_per_cue stay.
    std::vector<FxInstance*> kept = take_fx(*first);
    std::vector<uint32_t> driven;
    for (const FxInstance* fx : kept)
        if (fx_on_channels(*fx))
            for (uint32_t i = 0; i < fx->channel_count; ++i) driven.push_back(fx->channels[i].channel);
    std::sort(driven.begin(), driven.end());
    for (FxInstance* fx : take_fx(*second)) {
        // Counting down keeps the index valid while channels are being removed from the list that
        // is walked.
        if (fx_on_channels(*fx))
            for (uint32_t i = fx->channel_count; i-- > 0;)
                if (std::binary_search(driven.begin(), driven.end(), fx->channels[i].channel))
                    remove_channel_from_fx(fx->channels[i].channel, fx);
        if (fx->channel_count == 0) free_fx_instance(fx);
        else kept.push_back(fx);
    }
    // The surplus goes from the back, so the second's FX are dropped before the first's: 10 and 8
    // FX lose the last three of the second.
    while (kept.size() > max_fx_per_cue) {
        free_fx_instance(kept.back());
        kept.pop_back();
    }
    for (size_t k = 0; k + 1 < kept.size(); ++k) kept[k]->next = kept[k + 1];
    // The struct assignment copied the list head and count of the first, so both are set again
    // here. The inputs were emptied by take_fx, and freeing them leaves the kept FX alive.
    out->fx_list = kept.empty() ? nullptr : kept.front();
    out->fx_count = uint16_t(kept.size());
    out->flags |= cue_flag_changed;
    free_cue(first);
    free_cue(second);
    recalc_cue_max_times(out);
    return out;
}
