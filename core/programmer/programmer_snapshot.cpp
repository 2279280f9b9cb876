#include "core/programmer/programmer_snapshot.h"

#include "core/engine/cue_layout.h"
#include "core/engine/fx_layout.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/show/fx_table.h"

namespace {

// The running FX of the snapshot join the programmer's, each channel leaving the programmer FX
// that drove it first.
void take_snapshot_fx(const Cue& snapshot) {
    if (!programmer_cue) return;
    uint16_t seen = 0;
    for (const FxInstance* f = snapshot.fx_list; f && seen < snapshot.fx_count; f = f->next, ++seen)
        if (!(f->layout_flags & fx_on_groups) && f->channels)
            for (uint32_t i = 0; i < f->channel_count; ++i)
                if (const ChannelSlot* s = slot_of(f->channels[i].channel); s && (s->selection_flags & prog_fx_driven))
                    release_channel_fx(s->channel);
    seen = 0;
    for (const FxInstance* f = snapshot.fx_list; f && seen < snapshot.fx_count; f = f->next, ++seen) {
        if (programmer_cue->fx_count >= max_programmer_fx) break;
        // The engine's copy runs its own copy of the wave: the programmer takes the show's.
        FxWave* wave = f->wave ? find_wave(f->wave->id) : nullptr;
        if (f->wave && !wave) continue;   // deleted since the engine looked
        FxInstance* copy = copy_fx_onto_patched_heads(f, wave);
        if (!copy) break;
        copy->options &= uint16_t(~fx_handed_over);
        append_programmer_fx(copy);
    }
}

}  // namespace

void snapshot_into_programmer(const void* snapshot, uint16_t flags) {
    const auto* cue = static_cast<const Cue*>(snapshot);
    if (!cue) return;
    log_printf("Snapshot programmer");
    const bool fx_only = (flags & snapshot_fx_only) != 0;
    // The active FX alone: a cue of the FX kept to the selected heads, and no values.
    Cue only{};
    if (fx_only) copy_fx_list(const_cast<Cue*>(cue), &only, false, true);
    const Cue& from = fx_only ? only : *cue;
    for (uint32_t i = 0; from.entries && i < from.entry_count; ++i) {
        const CueEntry& e = from.entries[i];
        ChannelSlot* s = slot_of(e.channel);
        if (!s || !s->personality) continue;   // unpatched since the engine looked
        activate_programmer_channel(e.channel);
        s->value = e.level;
        s->programmer_half = e.reference;
    }
    take_snapshot_fx(from);
    request_programmer_update(0);
    call_hook(SubsystemHook::mark_all_windows_dirty);
    log_printf("Done snapshot into programmer");
    if (fx_only) {
        clear_fx_list(&only);
        post_command_line_message("Active FX completed", false);
    } else if (command_mode & mode_record) {
        post_command_line_message("REC Snapshot - select playback or window item", false);
    } else {
        post_command_line_message("Snapshot completed", false);
    }
}
