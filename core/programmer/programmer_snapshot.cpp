#include "core/programmer/programmer_snapshot.h"

#include "core/engine/cue_layout.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"

void snapshot_into_programmer(const void* snapshot, uint16_t flags) {
    const auto* cue = static_cast<const Cue*>(snapshot);
    if (!cue) return;
    log_printf("Snapshot programmer");
    const bool fx_only = (flags & snapshot_fx_only) != 0;
    for (uint32_t i = 0; !fx_only && cue->entries && i < cue->entry_count; ++i) {
        const CueEntry& e = cue->entries[i];
        ChannelSlot* s = slot_of(e.channel);
        if (!s || !s->personality) continue;   // unpatched since the engine looked
        activate_programmer_channel(e.channel);
        s->value = e.level;
        s->programmer_half = e.reference;
    }
    request_programmer_update(0);
    call_hook(SubsystemHook::mark_all_windows_dirty);
    log_printf("Done snapshot into programmer");
    if (fx_only)
        post_command_line_message("Active FX completed", false);
    else if (command_mode & mode_record)
        post_command_line_message("REC Snapshot - select playback or window item", false);
    else
        post_command_line_message("Snapshot completed", false);
}
