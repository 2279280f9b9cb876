/*
 * Keeps a ring of snapshots of the programmer: its channels, selection, stepping state, times and
 * FX. An edit is announced before it changes anything, and the first announcement captures the
 * state to return to. Undo and redo swap the present state with the stored one, so a single ring
 * serves both directions. Snapshots hold channel numbers and wave ids instead of pointers, and a
 * restore looks these up again and leaves out what is no longer there.
 */
#include "core/programmer/undo.h"

#include <vector>

#include "core/engine/fx_layout.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/shell_state.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/fx_apply.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/show/fx_table.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"

// When false, no snapshots are taken, and undo, redo and reselect do nothing.
bool undo_enabled = true;

namespace {

// One programmer channel by number, so that a channel unpatched after the capture is found missing
// on restore.
struct SavedChannel {
    uint32_t channel;
    uint32_t flags;
    uint8_t value;
    uint16_t reference;
    uint16_t fade, delay;
};

struct SavedSelected {
    uint32_t channel;
    uint32_t flags;
};

// The programmer FX as they were: copies owned by the snapshot, with the ids of their waves (a
// wave deleted since is not followed through a stale pointer).
struct SavedFx {
    Cue holder{};
    std::vector<uint16_t> wave_ids;
    SavedFx() = default;
    SavedFx(const SavedFx&) = delete;
    SavedFx& operator=(const SavedFx&) = delete;
    // The FX list hangs from a plain pointer in holder, so the source is blanked after the move;
    // otherwise both destructors would free the same list.
    SavedFx(SavedFx&& o) noexcept : holder(o.holder), wave_ids(std::move(o.wave_ids)) { o.holder = Cue{}; }
    SavedFx& operator=(SavedFx&& o) noexcept {
        if (this != &o) {
            // The list held so far is freed before its pointer is overwritten. The self-move check
            // above keeps this from destroying the list about to be kept.
            clear_fx_list(&holder);
            holder = o.holder;
            wave_ids = std::move(o.wave_ids);
            o.holder = Cue{};
        }
        return *this;
    }
    ~SavedFx() { clear_fx_list(&holder); }
};

// The selection-side words that belong to programming; the head pointers kept as channel numbers.
struct SavedSelectionWords {
    // A copy of the whole state, pointers included. A restore ignores the two head pointers in it
    // and uses the channel numbers below.
    SelectionState words{};
    uint32_t stepped_head = 0, last_stepped_head = 0;
};

struct Snapshot {
    std::vector<SavedChannel> channels;   // programmer list order
    std::vector<SavedSelected> selected;  // the selection's channels, in selection order
    uint16_t times[14] = {};
    SavedFx fx;
    SavedSelectionWords selection;
};

// write is the slot for the next snapshot. The undo_count slots before it hold older states and
// the redo_count slots from it onwards hold undone ones, wrapping round the ring; together they
// never exceed undo_ring_size.
struct UndoRing {
    Snapshot states[undo_ring_size];
    int write = 0;
    int undo_count = 0;
    int redo_count = 0;
};
UndoRing ring;
// Set while a restore runs, so the clearing and selecting it does cannot push snapshots of their
// own.
bool restoring = false;

// Relies on the order of the fields in Cue: a field added within this run would shift the times
// that are saved and restored.
uint16_t* cue_times(Cue& c) { return &c.int_in_delay; }   // the 14 consecutive time words

bool patched(const ChannelSlot* s) { return s && s->personality; }

ChannelSlot* patched_slot(uint32_t ch) {
    ChannelSlot* s = ch ? slot_of(ch) : nullptr;
    return patched(s) ? s : nullptr;
}

void capture_fx(SavedFx& out) {
    if (!programmer_cue || !programmer_cue->fx_list) return;
    copy_fx_list(programmer_cue, &out.holder, false, false);
    // wave_ids runs parallel to the list, one entry for each FX, with 0 for an FX without a wave.
    for (const FxInstance* f = out.holder.fx_list; f; f = f->next) out.wave_ids.push_back(f->wave ? f->wave->id : 0);
}

// Reads the live state without changing it. Channels and selection are saved in list order, so
// that restoring them one by one rebuilds the same order. Without a programmer cue the times stay
// 0 and the FX list stays empty.
Snapshot capture() {
    Snapshot s;
    s.channels.reserve(static_cast<size_t>(programmer_channel_count > 0 ? programmer_channel_count : 0));
    for (ChannelSlot* c = programmer_list_first(); c; c = c->next_in_programmer)
        s.channels.push_back({c->channel, c->selection_flags, c->value, c->programmer_half, c->fade_time, c->second_fade_time});
    for (const ChannelSlot* c = selected_head_list.first; c; c = c->next_selected) s.selected.push_back({c->channel, c->selection_flags});
    if (programmer_cue)
        for (int i = 0; i < 14; ++i) s.times[i] = cue_times(*programmer_cue)[i];
    capture_fx(s.fx);
    s.selection.words = selection_state;
    // Channel 0 stands for no head, and patched_slot turns it back into null.
    s.selection.stepped_head = selection_state.stepped_head ? selection_state.stepped_head->channel : 0;
    s.selection.last_stepped_head = selection_state.last_stepped_head ? selection_state.last_stepped_head->channel : 0;
    return s;
}

void restore_selection(const Snapshot& s) {
    // select_head is called just for channels with head_offset 0, once per head rather than for
    // each saved channel.
    for (const SavedSelected& c : s.selected)
        if (const ChannelSlot* slot = patched_slot(c.channel); slot && slot->head_offset == 0) select_head(c.channel);
    // Which heads were outside the current step, as the snapshot held it.
    for (const SavedSelected& c : s.selected)
        if (ChannelSlot* slot = patched_slot(c.channel); slot && (slot->selection_flags & SEL_SELECTED))
            slot->selection_flags = (slot->selection_flags & ~prog_out_of_step) | (c.flags & prog_out_of_step);
}

void restore_programmer_channels(const Snapshot& s) {
    for (const SavedChannel& c : s.channels) {
        ChannelSlot* slot = patched_slot(c.channel);
        if (!slot) continue;   // unpatched since: stays out
        insert_programmer_channel(c.channel);
        const uint32_t selection_bits = SEL_SELECTED | SEL_PATCHED_LIST | prog_out_of_step;
        // The selection bits stay as restore_selection has just set them, the other flags come
        // from the snapshot, and the channel is marked as in the programmer whatever was saved.
        slot->selection_flags = (slot->selection_flags & selection_bits) | (c.flags & ~selection_bits) | prog_in_programmer;
        slot->value = c.value;
        slot->programmer_half = c.reference;
        slot->fade_time = c.fade;
        slot->second_fade_time = c.delay;
        // The value was written straight into the slot, so the recalculation has to be asked for
        // here.
        mark_channel_for_recalc(c.channel);
    }
}

// The fields are copied one at a time rather than by assigning the whole struct, because the saved
// head pointers may be stale; a head unpatched since the capture becomes null.
void restore_selection_words(const SavedSelectionWords& w) {
    SelectionState& st = selection_state;
    const SelectionState& from = w.words;
    st.stepping_active = from.stepping_active;
    st.stepped_head = patched_slot(w.stepped_head);
    st.last_stepped_head = patched_slot(w.last_stepped_head);
    st.odd_even_index = from.odd_even_index;
    st.odd_even_modulus = from.odd_even_modulus;
    st.odd_even_resume = from.odd_even_resume;
    st.odd_even_block = from.odd_even_block;
    st.odd_even_by_group = from.odd_even_by_group;
    st.pair_index = from.pair_index;
    st.highlight_state = from.highlight_state;
    for (uint32_t i = 0; i < element_flag_count; ++i) st.element_subselection[i] = from.element_subselection[i];
    st.element_subselection_active = from.element_subselection_active;
    st.group_selection_active = from.group_selection_active;
    st.selected_group = from.selected_group;
    st.group_order_counter = from.group_order_counter;
    select_check_pending = true;
}

// Copies of the saved FX join the programmer, each channel pointing at its FX again.
void restore_fx(const SavedFx& saved) {
    if (!programmer_cue) return;
    size_t index = 0;
    // index advances together with f, also past a skipped FX, so each id stays paired with its own
    // FX.
    for (const FxInstance* f = saved.holder.fx_list; f; f = f->next, ++index) {
        if (programmer_cue->fx_count >= max_programmer_fx) break;
        const uint16_t id = index < saved.wave_ids.size() ? saved.wave_ids[index] : 0;
        FxWave* wave = id ? find_wave(id) : nullptr;
        // An id of 0 means the FX never had a wave, and it is restored with null. Only a wave that
        // can no longer be found drops the FX.
        if (id && !wave) continue;   // its wave was deleted since
        FxInstance* copy = copy_fx_onto_patched_heads(f, wave);
        if (!copy) break;
        append_programmer_fx(copy);
    }
}

void restore_lamps() {
    const SelectionState& st = selection_state;
    set_key_lamp(lamp_highlight, st.highlight_state == 1 ? 1 : st.highlight_state == 2 ? 4 : 0);
    set_key_lamp(lamp_odd_even, st.odd_even_index != 0 ? 1 : 0);
    // The single lamp gives way to odd/even: it lights only while stepping with no odd/even
    // pattern chosen.
    set_key_lamp(lamp_single, st.stepping_active && st.odd_even_index == 0 ? 1 : 0);
}

// The programmer is cleared as CLEAR does (without its message, fade or snapshot), then the
// snapshot's selection, channels, stepping and highlight, times and FX come back.
void restore(const Snapshot& s) {
    restoring = true;
    clear_programmer(0, true);
    // The selection comes before the channels, whose restore keeps the selection bits it finds.
    // The selection words follow, so that whatever the select_head calls changed in
    // selection_state is overwritten.
    restore_selection(s);
    restore_programmer_channels(s);
    restore_selection_words(s.selection);
    if (programmer_cue)
        for (int i = 0; i < 14; ++i) cue_times(*programmer_cue)[i] = s.times[i];
    restore_fx(s.fx);
    restore_lamps();
    restoring = false;
    // Closes the edit that was open, so the next change after an undo takes its own snapshot.
    programmer_edit_pending = false;
    request_programmer_update(0);
}

void finish(const char* message) {
    post_command_line_message(message, false);
    rebuild_channel_order(false);
    request_all_windows_redraw();
}

}  // namespace

// Call this before changing the programmer, since the snapshot is taken from the present state.
// Further calls do nothing until end_programmer_edit, so one edit made of many small changes costs
// one undo step.
void note_programmer_edit() {
    if (restoring || programmer_edit_pending) return;
    programmer_edit_pending = true;
    push_undo_state();
}

int push_undo_state() {
    if (!undo_enabled || restoring) return 0;
    // In a full ring this overwrites the oldest state, and undo_count stays at its limit.
    ring.states[ring.write] = capture();
    ring.write = (ring.write + 1) % undo_ring_size;
    if (ring.undo_count < undo_ring_size) ++ring.undo_count;
    // A new edit leaves the undone line, so the states ahead of write can no longer be redone.
    ring.redo_count = 0;
    return 1;
}

void end_programmer_edit() { programmer_edit_pending = false; }

// Closes an edit still open, so that the coming change gets an undo step of its own instead of
// joining the earlier one.
void begin_own_programmer_edit() {
    end_programmer_edit();
    note_programmer_edit();
}

// With A and B stored in slots 0 and 1 and C live, undo restores B, puts C into slot 1 and moves
// write from 2 to 1. Redo then takes C from slot 1, leaves B there and moves write back to 2.
void undo_programmer(bool redo) {
    if (!undo_enabled) return;
    if (redo) {
        if (ring.redo_count == 0) {
            post_command_line_message("Redone all", false);
            return;
        }
        const int index = ring.write;
        // Captured before the restore replaces the live state, and stored only afterwards, because
        // the slot is still being read until then.
        Snapshot current = capture();
        restore(ring.states[index]);
        ring.states[index] = std::move(current);
        ring.write = (index + 1) % undo_ring_size;
        ++ring.undo_count;
        --ring.redo_count;
        finish("Redone");
        return;
    }
    if (ring.undo_count == 0) {
        post_command_line_message("Undone all", false);
        return;
    }
    // Adding the ring size first keeps the index from going negative when write is 0.
    const int index = (ring.write + undo_ring_size - 1) % undo_ring_size;
    Snapshot current = capture();
    restore(ring.states[index]);
    ring.states[index] = std::move(current);
    ring.write = index;
    --ring.undo_count;
    ++ring.redo_count;
    finish("Undone");
}

void clear_undo_ring() {
    // Assigning an empty snapshot frees the FX list that the old one owned.
    for (Snapshot& s : ring.states) s = Snapshot{};
    ring.write = ring.undo_count = ring.redo_count = 0;
}

int reselect_from_undo() {
    if (!undo_enabled || ring.undo_count == 0) return 0;
    // The newest snapshot that held a selection; when none did, the oldest one (an empty selection).
    const Snapshot* chosen = nullptr;
    for (int k = 1; k <= ring.undo_count; ++k) {
        // k counts back from the newest state, and undo_count is at least 1 here, so chosen is
        // always set.
        chosen = &ring.states[(ring.write + undo_ring_size - k) % undo_ring_size];
        if (!chosen->selected.empty()) break;
    }
    // The whole selection is checked before anything is deselected, so a refusal leaves the
    // current selection as it was.
    for (const SavedSelected& c : chosen->selected)
        if (!patched_slot(c.channel)) return 0;   // a head unpatched since: the selection is not taken
    deselect_all_heads();
    // Only the heads are taken from the snapshot; the ring and its counts do not move, so undo
    // continues from the same place.
    for (const SavedSelected& c : chosen->selected)
        if (const ChannelSlot* s = slot_of(c.channel); s && s->head_offset == 0) select_head(c.channel);
    return 1;
}

int undo_depth() { return ring.undo_count; }
int redo_depth() { return ring.redo_count; }
