/*
 * Allocates and frees cues, cue stacks, their steps, override lists and texts, and holds the
 * tables that find cues and stacks by number. Records come zeroed from one helper, so a half-built
 * record can go through the normal free function. A stack record does not free what it points to,
 * so its steps and override list must go before it. A cue also carries its longest times,
 * recalculated from its own, per-channel and FX times.
 */
#include "core/programmer/cue_table.h"

#include "core/input/command_line_messages.h"
#include "core/programmer/fx_table.h"
#include "core/programmer/page_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

Cue* cue_table[max_cue_number + 1];
CueStack* cue_stack_table[max_cue_stack_number + 1];
GlobalStackDefaults global_stack_defaults;

namespace {

// Null means either a count of zero, with no message, or a failed allocation, with one. Callers
// therefore test the count together with the pointer.
void* zeroed(size_t count, size_t size, const char* what) {
    void* p = count ? std::calloc(count, size) : nullptr;
    if (count && !p) post_command_line_message(what, true);
    return p;
}

}  // namespace

Cue* new_cue(uint16_t number, uint32_t n, uint32_t m) {
    const char* what = "Out of space for scene data";
    Cue* cue = static_cast<Cue*>(zeroed(1, sizeof(Cue), what));
    if (!cue) return nullptr;
    cue->entries = static_cast<CueEntry*>(zeroed(n, sizeof(CueEntry), what));
    // A cue without entries gets no channel times either, whatever m asks for.
    uint32_t times = (n && m) ? m : 0;
    cue->channel_times = static_cast<CueTimeEntry*>(zeroed(times, sizeof(CueTimeEntry), what));
    // free_cue copes with the half-built cue because the zeroed record still has null pointers and
    // no FX.
    if ((n && !cue->entries) || (times && !cue->channel_times)) {
        free_cue(cue);
        return nullptr;
    }
    cue->number = number;
    cue->entry_count = n;
    cue->channel_time_count = times;
    cue->change_count = 1;
    return cue;
}

void free_cue(Cue* cue) {
    if (!cue) return;
    FxInstance* fx = cue->fx_list;
    // Stops at the end of the list or after fx_count instances, whichever comes first, so the
    // count must match the list or the rest stays allocated.
    for (uint32_t i = 0; fx && i < cue->fx_count; ++i) {
        FxInstance* next = fx->next;
        free_fx_instance(fx);
        fx = next;
    }
    std::free(cue->entries);
    std::free(cue->channel_times);
    std::free(cue);
}

CueStack* new_cue_stack(uint16_t number) {
    CueStack* s = static_cast<CueStack*>(zeroed(1, sizeof(CueStack), "Out of space for stack data"));
    if (!s) return nullptr;
    s->number = number;
    s->chase_step_ms = global_stack_defaults.chase_step_ms;
    const uint16_t* t = global_stack_defaults.times;
    // The order of the global times array is fixed by these indexes: in delay, in fade, out delay,
    // out fade, then position, colour and beam pairs.
    s->int_in_delay = t[0], s->int_in_fade = t[1], s->int_out_delay = t[2], s->int_out_fade = t[3];
    s->pos_delay = t[4], s->pos_fade = t[5], s->colour_delay = t[6], s->colour_fade = t[7];
    s->beam_delay = t[8], s->beam_fade = t[9];
    std::memcpy(s->default_words, global_stack_defaults.default_words, sizeof s->default_words);
    s->default_dword = global_stack_defaults.default_dword;
    s->scale_1 = s->scale_2 = 256;
    s->change_count = 1;
    return s;
}

// Frees the record alone. Free the steps and the override list first, since their pointers are
// lost with it.
void free_cue_stack(CueStack* stack) { std::free(stack); }

CueStep* new_cue_steps(uint32_t n) {
    return static_cast<CueStep*>(zeroed(n, sizeof(CueStep), "Out of space for stack step data"));
}

// Each step owns its four texts, so n must be the length of the array: a smaller n leaks texts, a
// larger one reads past the end.
void free_cue_steps(CueStep* steps, uint32_t n) {
    if (!steps) return;
    for (uint32_t i = 0; i < n; ++i) {
        free_show_text(steps[i].macro_text);
        free_show_text(steps[i].comment_text);
        free_show_text(steps[i].audio_text);
        free_show_text(steps[i].media_text);
    }
    std::free(steps);
}

OverrideList* new_override_list(uint32_t n) {
    const char* what = "Out of space for override data";
    OverrideList* list = static_cast<OverrideList*>(zeroed(1, sizeof(OverrideList), what));
    if (!list) return nullptr;
    list->entries = static_cast<CueEntry*>(zeroed(n, sizeof(CueEntry), what));
    if (n && !list->entries) {
        std::free(list);
        return nullptr;
    }
    list->count = n;
    return list;
}

void free_override_list(OverrideList* list) {
    if (!list) return;
    std::free(list->entries);
    std::free(list);
}

// Null comes back for null text as well as for a failed allocation. The caller owns the copy and
// releases it with free_show_text.
char* dup_show_text(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (!copy) {
        post_command_line_message("Out of space for text", true);
        return nullptr;
    }
    std::memcpy(copy, text, n + 1);
    return copy;
}

void free_show_text(char* text) { std::free(text); }

void clear_cue_tables() {
    for (auto& cue : cue_table) {
        free_cue(cue);
        cue = nullptr;
    }
    for (auto& stack : cue_stack_table) {
        if (!stack) continue;
        free_cue_steps(stack->steps, stack->step_count);
        free_override_list(stack->override_list);
        free_cue_stack(stack);
        stack = nullptr;
    }
}

// The total is the longest single delay plus fade, not the sum of the two maxima. Pairs 10+50 and
// 40+5 give delay 40, fade 50 and total 60, not 90.
int recalc_cue_max_times(Cue* cue) {
    if (!cue) return 0;
    const uint16_t delays[] = {cue->int_in_delay, cue->int_out_delay, cue->pos_delay, cue->colour_delay,
                               cue->beam_delay};
    // Must keep the order of delays, since the loop pairs the two arrays by index.
    const uint16_t fades[] = {cue->int_in_fade, cue->int_out_fade, cue->pos_fade, cue->colour_fade,
                              cue->beam_fade};
    uint32_t longest_delay = 0, longest_fade = 0, longest_total = 0;
    for (int i = 0; i < 5; ++i) {
        longest_delay = std::max<uint32_t>(longest_delay, delays[i]);
        longest_fade = std::max<uint32_t>(longest_fade, fades[i]);
        longest_total = std::max<uint32_t>(longest_total, uint32_t(delays[i]) + fades[i]);
    }
    for (uint32_t i = 0; cue->channel_times && i < cue->channel_time_count; ++i) {
        const CueTimeEntry& t = cue->channel_times[i];
        // Bit 0 marks an entry that has times of its own; the others do not count.
        if (!(t.flags & 1)) continue;
        longest_delay = std::max<uint32_t>(longest_delay, t.delay);
        longest_fade = std::max<uint32_t>(longest_fade, t.fade);
        longest_total = std::max<uint32_t>(longest_total, uint32_t(t.delay) + t.fade);
    }
    if (cue->fx_list) longest_fade = std::max<uint32_t>({longest_fade, cue->fx_in_fade, cue->fx_out_fade});
    // The sums are kept in 32 bits and capped here: 40000+30000 is stored as 65535 rather than
    // wrapping to 4464.
    cue->longest_delay = uint16_t(std::min<uint32_t>(longest_delay, 0xFFFF));
    cue->longest_fade = uint16_t(std::min<uint32_t>(longest_fade, 0xFFFF));
    cue->longest_total = uint16_t(std::min<uint32_t>(longest_total, 0xFFFF));
    return 1;
}
