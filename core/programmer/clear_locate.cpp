/*
 * Empties the programmer to different depths and brings heads to their locate values.
 * clear_programmer saves an undo state, takes one of three paths (the whole patch, the selected
 * heads, or the programmer's channels) and then runs a shared ending that resets the fan, the
 * group selection and the key modifiers. Locating goes from a head's first channel through the
 * channels that pass the filters, and puts each into the programmer. The programmer and selection
 * lists are threaded through the channel slots themselves, so unlinking a slot also affects a walk
 * in progress.
 */
#include "core/programmer/clear_locate.h"

#include <cstdio>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/heads/attributes.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/window_ids.h"
#include "core/input/status_line.h"
#include "core/programmer/active_values.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/patch_tests.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/undo.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"
#include "core/show/subselection.h"

LocateFilters locate_filters;
// Decides where a plain clear leaves channels that are not intensity: 0 returns them to their
// default on heads without an intensity channel, 1 on every head, and other values leave them
// where they are.
uint16_t unused_channels_return_to_defaults = 0;

namespace {

constexpr uint32_t never_located = 0x20000000;
constexpr uint32_t cleared_mark = 0x1000000;   // changed for the multi-console sync
constexpr uint32_t was_selected = 0x1000;
// The masks differ in bit 0, which just the full clear drops. Both keep was_selected (0x1000), so
// that mark can be set before they are applied, and both drop the own time and fade type bits
// (0xf0040) along with the times.
constexpr uint32_t keep_on_full_clear = 0xf360f490, keep_on_clear = 0xf360f491;

bool patched(const ChannelSlot* s) { return s && s->personality; }
bool intensity_like(const ChannelSlot& s) { return (s.patch_flags & attr_intensity_like) != 0; }
bool has_intensity(const Personality* p) { return p && p->coarse_channel_of[0] != no_channel_index; }

void reset_programming_state() {
    SelectionState& st = selection_state;
    if (st.stepping_active) set_head_stepping(0);
    // Bit 2 of the highlight mode lets highlight stay on through a clear.
    if (st.highlight_state && !(console_settings.highlight_mode & 4)) set_highlight(0);
    st.element_subselection_active = 0;
    st.odd_even_index = st.odd_even_modulus = st.odd_even_resume = st.odd_even_block = st.odd_even_by_group = 0;
    st.pair_index = 0;
    // No cue is included any more, and a record after a clear takes the whole programmer again.
    update_pending.cue = update_pending.cue_stack = 0;
    // 65535 stands for no playback and no step, as 0 is a valid index for both.
    update_pending.stack_playback = update_pending.step = 65535;
    last_record_position = RecordPosition{};
    set_fan_mode(false);
    call_hook(SubsystemHook::vis_clear_focus_line);
    set_key_lamp(included_cue_lamp, 0);
    for (const int window : {window_patch, window_outputs, 23})
        call_hook(SubsystemHook::post_window_message, window, message_command, command_cancel);
}

// The group selection in force is remembered for recall; without one the remembered one goes.
void remember_group_selection() {
    const SelectionState& st = selection_state;
    last_clear_group_selection.group_selection_active = st.group_selection_active != 0;
    last_clear_group_selection.selected_group = st.group_selection_active ? st.selected_group : 0;
}

// Unlinks every programmer channel and empties the programmer and selection lists.
void empty_lists() {
    // Walking the patch instead of the two lists also reaches slots whose links or flags are out
    // of step with the lists.
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        s->next_in_programmer = nullptr;
        s->next_selected = nullptr;
        s->selection_flags &= ~(prog_in_programmer | SEL_SELECTED);
    }
    programmer_channel_list = ProgrammerChannelList{};
    selected_head_list.first = selected_head_list.last = nullptr;
    programmer_channel_count = 0;
}

void remove_from_list(ChannelSlot* s) {
    (void)programmer_list_first();   // a list left behind by a reallocated table is dropped first
    // The link points at whichever pointer leads to the slot, so the head of the list needs no
    // case of its own.
    ChannelSlot** link = &programmer_channel_list.head;
    ChannelSlot* previous = nullptr;
    while (*link && *link != s) previous = *link, link = &(*link)->next_in_programmer;
    // A slot that is not in the list leaves the list and the count as they are.
    if (!*link) return;
    *link = s->next_in_programmer;
    // When the last slot goes its predecessor becomes the tail, or null if it was the sole one.
    if (programmer_channel_list.tail == s) programmer_channel_list.tail = previous;
    s->next_in_programmer = nullptr;
    --programmer_channel_count;
}

void locate_channel(ChannelSlot& s) {
    activate_programmer_channel(s.channel);
    s.selection_flags &= ~(prog_timed | prog_recorded);
    mark_channel_for_recalc(s.channel);
    // Bit 8 says that a locate value exists: 0x180 sets 128, while 0x080 leaves the channel at its
    // present value, though still in the programmer.
    if (s.locate_value & 0x100) {
        s.value = uint8_t(s.locate_value);
        s.programmer_half = 0;
    }
}

}  // namespace

void clear_programmer(int mode, bool quiet) {
    // CLEAR on an empty programmer cancels the command state.
    if (!quiet && programmer_channel_count == 0 && !(programmer_cue && programmer_cue->fx_list)) cancel_all();
    programmer_sync_flags.values_changed = false;
    // Saved before the first change to FX or channels, so that undo brings back the whole
    // programmer.
    push_undo_state();
    // An exact compare: with a further mode bit set, the FX of the whole programmer go, not just
    // those of the selected heads.
    if (mode == clear_selected) remove_selected_heads_fx();
    else clear_programmer_fx();
    // Release and defaults cover the whole patch, so either of them overrides the selected bit.
    const bool selected_only = (mode & clear_selected) && !(mode & (clear_release_all | clear_to_defaults));
    if (!(mode & clear_selected)) reset_programming_state();
    // The selection is noted on each head's first channel before the paths below drop
    // SEL_SELECTED. The group selection is likewise remembered before it is zeroed further down.
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->head_offset == 0)
            s->selection_flags = (s->selection_flags & ~was_selected) | ((s->selection_flags & SEL_SELECTED) ? was_selected : 0);
    remember_group_selection();

    if ((mode & clear_release_all) || patch_test_state.channel_test || patch_test_state.head_test)
        stop_all_patch_tests();

    if (mode & (clear_release_all | clear_to_defaults)) {
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
            s->value = 0;
            s->programmer_half = 0;
            s->fade_time = s->second_fade_time = 0;
            s->selection_flags &= keep_on_full_clear;
            // Bit 8 marks a default as present: 0x17f gives 127, and without the bit the 0 set
            // above stays.
            if ((mode & clear_to_defaults) && (s->default_value & 0x100)) s->value = uint8_t(s->default_value);
            s->selection_flags |= cleared_mark;
        }
        empty_lists();
        programmer_sync_flags.values_changed = true;
    } else if (selected_only) {
        // Removing a slot from the programmer touches next_in_programmer alone, so this walk along
        // next_selected stays intact.
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
            if (!patched(s) || (s->selection_flags & prog_out_of_step) || !channel_in_element_selection(s->channel)) continue;
            if (s->selection_flags & prog_in_programmer) remove_from_list(s);
            // Other channels keep their number in the slot although they leave the programmer.
            if (intensity_like(*s)) s->value = 0, s->programmer_half = 0;
            s->fade_time = s->second_fade_time = 0;
            s->selection_flags = (s->selection_flags & keep_on_clear & ~prog_in_programmer) | cleared_mark;
            mark_channel_for_recalc(s->channel);
        }
        // While head stepping is active the selection is kept.
        if (!selection_state.stepping_active) deselect_all_heads();
    } else {
        for (ChannelSlot* s = programmer_list_first(); s;) {
            // Read before the link is cleared below; otherwise the walk would end after one
            // channel.
            ChannelSlot* next = s->next_in_programmer;
            s->next_in_programmer = nullptr;
            s->selection_flags = (s->selection_flags & keep_on_clear & ~prog_in_programmer) | cleared_mark;
            if (intensity_like(*s)) {
                s->value = 0;
                s->programmer_half = 0;
            } else if ((unused_channels_return_to_defaults == 1 ||
                        (unused_channels_return_to_defaults == 0 && !has_intensity(s->personality))) &&
                       (s->default_value & 0x100)) {
                s->value = uint8_t(s->default_value);
            }
            s->fade_time = s->second_fade_time = 0;
            mark_channel_for_recalc(s->channel);
            s = next;
        }
        // The slots were unlinked one by one above without keeping the count or tail in step, so
        // the list and its count are reset in one go here.
        programmer_channel_list = ProgrammerChannelList{};
        programmer_channel_count = 0;
        deselect_all_heads();
    }
    programmer_fan = ProgrammerFan{};
    selection_state.group_selection_active = selection_state.selected_group = selection_state.group_order_counter = 0;
    // The next head or group fader starts a selection afresh, and leaves one made on the keys alone.
    engine::control_surface().fader_selection_started = 0;

    int fade = 0;
    if (!quiet && command_line_text[0]) {
        float seconds = 0;
        // Seconds become engine ticks, rounded down: "2" gives int(66.67) = 66. Text that is not a
        // positive number leaves the fade at 0, but the line is emptied all the same.
        if (std::sscanf(command_line_text, "%f", &seconds) == 1 && seconds > 0) fade = int(seconds * 33.3333f);
        clear_command_line();
    }
    if (programmer_cue) request_programmer_update(fade);
    // Every channel of the patch, however many universes the show runs.
    if (mode & clear_release_all) engine::engine_post_release_channels(1, patch_channel_count(), 0);
    else if (mode & clear_to_defaults) engine::engine_post_release_channels(1, patch_channel_count(), 1);
    send_capture_select(-1);
    copy_default_times_to_programmer();
    rebuild_channel_order(false);
    programmer_edit_pending = false;
    programmer_sync_flags.channels_changed = true;
    clear_key_modifiers();
    if (!quiet) show_message(selected_only ? "Cleared selected heads" : "Programmer cleared", false);
}

int passes_locate_filter(uint32_t channel, bool include_intensity) {
    const ChannelSlot* s = slot_of(channel);
    if (!patched(s) || (s->patch_flags & never_located)) return 0;
    // Intensity counts only when the caller asks for it, and the filters below cannot bring it
    // back: with the intensity filter on and include_intensity false the result is still 0.
    const int base = include_intensity || !intensity_like(*s) ? 1 : 0;
    const LocateFilters& f = locate_filters;
    // With no filter on, every type passes.
    if (!f.locate_filter_int && !f.locate_filter_pos && !f.locate_filter_col && !f.locate_filter_beam) return base;
    const uint16_t type = attribute_type_of(s->attribute & 63);
    const bool chosen = (f.locate_filter_int && type == attribute_type_intensity) ||
                        (f.locate_filter_pos && type == attribute_type_position) ||
                        (f.locate_filter_col && type == attribute_type_colour) ||
                        (f.locate_filter_beam && type == attribute_type_beam);
    return chosen ? base : 0;
}

void locate_head_channels(uint32_t first, bool include_intensity) {
    const uint32_t count = head_channel_count(first);
    for (uint32_t k = 0; k < count; ++k) {
        ChannelSlot* s = slot_of(first + k);
        if (!patched(s) || !passes_locate_filter(s->channel, include_intensity)) continue;
        // A channel outside the chosen elements leaves the programmer, unless an element
        // subselection is active; then it stays as it was.
        if (channel_in_element_selection(s->channel)) locate_channel(*s);
        else if (!selection_state.element_subselection_active) remove_channel_from_programmer(s->channel, 0);
    }
    const ChannelSlot* head = slot_of(first);
    // A head without an intensity channel of its own has its virtual dimmer located instead. The
    // filter returns 0 for a slot that is missing or unpatched, so the slot exists by the time it
    // is dereferenced.
    if (patched(head) && !has_intensity(head->personality))
        if (const uint32_t vdim = head_virtual_dimmer_channel(first); vdim && passes_locate_filter(vdim, include_intensity))
            locate_channel(*slot_of(vdim));
    programmer_sync_flags.display_changed = programmer_sync_flags.values_changed = true;
}

void locate_head(uint32_t channel, bool include_intensity) {
    const ChannelSlot* s = slot_of(channel);
    if (!patched(s)) return;
    // A channel from the middle of a head will do, as the walk starts from the head's base
    // channel.
    locate_head_channels(head_base_channel(channel), include_intensity);
    // This leaves the update pending, whereas locate_selected_heads requests it once after its
    // last head.
    programmer_update_pending = true;
}

void locate_selected_heads(bool include_intensity) {
    if (!selected_head_list.first) {
        post_command_line_message("No heads selected", true);
        return;
    }
    // One undo state covers the whole selection, and it is saved after the empty check so that a
    // refused locate adds none.
    push_undo_state();
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (patched(s) && s->head_offset == 0 && !(s->selection_flags & prog_out_of_step))
            locate_head_channels(s->channel, include_intensity);
    request_programmer_update(0);
    show_message("Heads located", false);
}
