#include "core/files/show_export.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/files/atomic_file.h"
#include "core/files/fx_records.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/record_writer.h"
#include "core/files/show_file_hooks.h"
#include "core/files/show_save.h"
#include "core/files/structure_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"

namespace {

bool head_selected(const ChannelSlot& s) {
    const ChannelSlot* start = slot_of(s.head_start ? s.head_start : s.channel);
    return start && (start->selection_flags & SEL_SELECTED);
}

struct Selection {
    std::vector<uint32_t> channels;  // every channel of every selected head, in patch order
    std::vector<const Personality*> types;
    const char* path;
};

void write_selection(RecordWriter& w, const void* context) {
    const Selection& sel = *static_cast<const Selection*>(context);
    write_opening_sections(w, sel.path);
    show_record_printf(w, "\\ Selected heads only\r\n");
    for (const Personality* p : sel.types) {
        write_personality_record(w, p);
        show_record_printf(w, "\r\n");
    }
    for (uint32_t ch : sel.channels) {
        write_patch_channel_record(w, channel_slot_table[ch]);
        show_record_printf(w, "\r\n");
    }
    for (uint32_t n = 0; n <= max_groups; ++n) {
        const Group* g = group_table[n];
        if (!g) continue;
        std::vector<uint32_t> kept;
        for (uint32_t i = 0; i < g->member_count; ++i)
            if (std::find(sel.channels.begin(), sel.channels.end(), g->members[i]) != sel.channels.end())
                kept.push_back(g->members[i]);
        if (kept.empty()) continue;
        Group* copy = new_group(g->id, uint32_t(kept.size()));
        if (!copy) continue;
        uint32_t* members = copy->members;
        *copy = *g;
        copy->members = members;
        copy->member_count = uint32_t(kept.size());
        copy->subselection = nullptr;
        copy->subselection_count = 0;
        std::copy(kept.begin(), kept.end(), members);
        write_group_record(w, copy);
        free_group(copy);
    }
    write_all_wave_records(w);
}

}  // namespace

int export_selected_heads(const char* path, bool update_status) {
    if (start_flags.playback_only || !path) return 0;
    Selection sel{{}, {}, path};
    for (uint32_t i = 0; patched_channel_order && i < patched_channel_count; ++i) {
        const ChannelSlot& s = channel_slot_table[patched_channel_order[i]];
        if (!s.personality || !head_selected(s)) continue;
        sel.channels.push_back(s.channel);
        if (std::find(sel.types.begin(), sel.types.end(), s.personality) == sel.types.end())
            sel.types.push_back(s.personality);
    }
    if (sel.channels.empty()) {
        // The cue, stack and page selections of the store windows are not kept yet.
        show_message("No selected heads or items", true);
        return 0;
    }
    abort_autosave();
    if (!write_record_file_atomically(path, &write_selection, &sel)) {
        show_message("Can't write show file", true);
        return 0;
    }
    if (update_status) write_status_show_name(path);
    return 1;
}
