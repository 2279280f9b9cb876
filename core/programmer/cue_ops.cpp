#include "core/programmer/cue_ops.h"

#include "core/show/cue_table.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/step_timing.h"

#include <cstdio>
#include <cstring>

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
    if (old == replacement) return 1;
    cue_table[number] = replacement;
    free_cue(old);
    return 1;
}

Cue* cue_with_time_array(uint32_t number) {
    Cue* old = cue_by_number(number);
    if (!old) return nullptr;
    if (old->channel_times || old->entry_count == 0) return old;
    Cue* fresh = new_cue(old->number, old->entry_count, old->entry_count);
    if (!fresh) return nullptr;
    CueEntry* entries = fresh->entries;
    CueTimeEntry* times = fresh->channel_times;
    std::memcpy(fresh, old, sizeof(Cue));   // every header word is kept
    fresh->entries = entries;
    fresh->channel_times = times;
    fresh->channel_time_count = old->entry_count;
    std::memcpy(entries, old->entries, size_t(old->entry_count) * sizeof(CueEntry));
    // The FX instances move to the new cue; the old one must not free them.
    old->fx_list = nullptr;
    old->fx_count = 0;
    replace_cue(number, fresh);
    recalc_cue_max_times(fresh);
    return fresh;
}

void note_cue_changed(Cue* cue) {
    if (!cue) return;
    cue->flags |= cue_flag_changed | cue_flag_sync_pending;
    refresh_playback_stacks();
}

const char* playback_priority_name(uint32_t a, uint32_t b) {
    if (b & 0x8000000) return "Programmer";
    if (b & 0x4000) return (a & 0x10000000) ? "Mid" : "High";
    if (a & 0x10000000) return "Above Programmer";
    return "Normal";
}
