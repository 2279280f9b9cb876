#include "core/programmer/undo.h"

#include <vector>

#include "core/input/command_line_messages.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/show/selection.h"

bool undo_enabled = true;

namespace {

struct SavedChannel {
    uint32_t channel;
    uint32_t flags;
    uint8_t value;
    uint16_t reference;
    uint16_t fade, delay;
};

struct Snapshot {
    std::vector<SavedChannel> channels;   // programmer list order
    std::vector<uint32_t> selected;       // the selection's channels, in selection order
    uint16_t times[14] = {};
};

struct UndoRing {
    Snapshot states[undo_ring_size];
    int write = 0;
    int undo_count = 0;
    int redo_count = 0;
};
UndoRing ring;
bool restoring = false;

uint16_t* cue_times(Cue& c) { return &c.int_in_delay; }   // the 14 consecutive time words

Snapshot capture() {
    Snapshot s;
    s.channels.reserve(static_cast<size_t>(programmer_channel_count > 0 ? programmer_channel_count : 0));
    for (ChannelSlot* c = programmer_list_first(); c; c = c->next_in_programmer)
        s.channels.push_back({c->channel, c->selection_flags, c->value, c->programmer_half, c->fade_time, c->second_fade_time});
    for (const ChannelSlot* c = selected_head_first; c; c = c->next_selected) s.selected.push_back(c->channel);
    if (programmer_cue)
        for (int i = 0; i < 14; ++i) s.times[i] = cue_times(*programmer_cue)[i];
    return s;
}

void restore(const Snapshot& s) {
    restoring = true;
    while (ChannelSlot* s = programmer_list_first()) remove_channel_from_programmer(s->channel, 0);
    // The selection as it was, without the heads unpatched since.
    deselect_all_heads();
    for (uint32_t ch : s.selected)
        if (const ChannelSlot* slot = slot_of(ch); slot && slot->personality && slot->head_offset == 0) select_head(ch);
    for (const SavedChannel& c : s.channels) {
        ChannelSlot* slot = slot_of(c.channel);
        if (!slot || !slot->personality) continue;   // unpatched since: stays out
        insert_programmer_channel(c.channel);
        const uint32_t selection_bits = SEL_SELECTED | SEL_PATCHED_LIST | prog_out_of_step;
        slot->selection_flags = (slot->selection_flags & selection_bits) | (c.flags & ~selection_bits) | prog_in_programmer;
        slot->value = c.value;
        slot->programmer_half = c.reference;
        slot->fade_time = c.fade;
        slot->second_fade_time = c.delay;
        mark_channel_for_recalc(c.channel);
    }
    if (programmer_cue)
        for (int i = 0; i < 14; ++i) cue_times(*programmer_cue)[i] = s.times[i];
    restoring = false;
    programmer_edit_pending = false;
    request_programmer_update(0);
}

}  // namespace

void note_programmer_edit() {
    if (restoring || programmer_edit_pending) return;
    programmer_edit_pending = true;
    push_undo_state();
}

int push_undo_state() {
    if (!undo_enabled) return 0;
    ring.states[ring.write] = capture();
    ring.write = (ring.write + 1) % undo_ring_size;
    if (ring.undo_count < undo_ring_size) ++ring.undo_count;
    ring.redo_count = 0;
    return 1;
}

void end_programmer_edit() { programmer_edit_pending = false; }

void undo_programmer(bool redo) {
    if (!undo_enabled) return;
    if (redo) {
        if (ring.redo_count == 0) {
            post_command_line_message("Redone all", false);
            return;
        }
        const int index = ring.write;
        Snapshot current = capture();
        restore(ring.states[index]);
        ring.states[index] = std::move(current);
        ring.write = (index + 1) % undo_ring_size;
        ++ring.undo_count;
        --ring.redo_count;
        post_command_line_message("Redone", false);
        return;
    }
    if (ring.undo_count == 0) {
        post_command_line_message("Undone all", false);
        return;
    }
    const int index = (ring.write + undo_ring_size - 1) % undo_ring_size;
    Snapshot current = capture();
    restore(ring.states[index]);
    ring.states[index] = std::move(current);
    ring.write = index;
    --ring.undo_count;
    ++ring.redo_count;
    post_command_line_message("Undone", false);
}

void clear_undo_ring() { ring = UndoRing{}; }

int reselect_from_undo() {
    if (!undo_enabled || ring.undo_count == 0) return 0;
    // The newest snapshot that held a selection; when none did, the oldest one (an empty selection).
    const Snapshot* chosen = nullptr;
    for (int k = 1; k <= ring.undo_count; ++k) {
        chosen = &ring.states[(ring.write + undo_ring_size - k) % undo_ring_size];
        if (!chosen->selected.empty()) break;
    }
    for (uint32_t ch : chosen->selected) {
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) return 0;   // a head unpatched since: the selection is not taken
    }
    deselect_all_heads();
    for (uint32_t ch : chosen->selected)
        if (const ChannelSlot* s = slot_of(ch); s && s->head_offset == 0) select_head(ch);
    return 1;
}

int undo_depth() { return ring.undo_count; }
int redo_depth() { return ring.redo_count; }
