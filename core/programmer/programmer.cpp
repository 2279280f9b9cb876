/*
 * Holds the channels an operator has set by hand, in a sorted list threaded through the channel
 * slot table, and turns them into posts for the engine. Edits change slots and flags and mostly
 * leave programmer_update_pending set; refresh_programmer_after_tick and request_programmer_update
 * then call send_programmer_to_engine, at most a fixed number of times per tick unless a fade is
 * asked for. A send rebuilds one cue for values that fade and one override list for values that
 * apply at once, then posts them to the programmer slot, or in blind to the visualiser's preview
 * slot. allocate_programmer has to succeed first, because sends return early without the cue,
 * stack and list.
 */
#include "core/programmer/programmer.h"
#include "core/programmer/highlight.h"
#include "core/programmer/park.h"

#include <cstdlib>
#include <cstring>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_clock.h"
#include "core/heads/attributes.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/programmer/fx_lists.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/panel_channel_values.h"
#include "core/engine/engine_stack_copy.h"
#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/input/window_ids.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/undo.h"
#include "core/input/shell_state.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/show/show_link_seam.h"
#include "core/show/vis_settings_seam.h"

// Null until allocate_programmer succeeds and again after free_programmer. The cue carries fading
// channel values and the programmer's FX.
Cue* programmer_cue = nullptr;
CueStack* programmer_stack = nullptr;
// Rebuilt in place by each send and sized for allocated_channels entries. The engine is given
// copies of it, never this block, through post_output_list.
OverrideList* programmer_output_list = nullptr;
// Singly linked through next_in_programmer and sorted by order_position, then by channel number.
// Members carry prog_in_programmer; the list and that flag have to change together.
ProgrammerChannelList programmer_channel_list{};
int32_t programmer_channel_count = 0;
bool programmer_update_pending = false;
bool programmer_edit_pending = false;
// Engine tick at which the longest timed edit so far ends. It only moves later until
// reset_programmer_channels puts it back to 0.
uint32_t programmer_fade_end_tick = 0;
bool programmer_fade_pending = false;
bool programmer_fx_changed = false;
bool programmer_slot_active = false;
bool blind_mode = false;
ProgrammerSyncFlags programmer_sync_flags{};

namespace {

// FX option bit: changed since the other consoles had it (fx_handed_over is the lists' own).

// The slot table the list was built in; a reallocated or emptied table leaves the list behind.
const ChannelSlot* list_table = nullptr;
// Compared along with the table pointer, since a reallocated table can land at the same address as
// the old one.
uint32_t list_generation = 0;
// The tick of the latest counted send, with throttle_count holding the requests made in that tick.
uint32_t throttle_tick = 0;
int32_t throttle_count = 0;
// Set by a send in blind and used up by the first send after it, which then has the hidden
// channels recalculated.
bool blind_was_active = false;
// The channel count the lists were sized for; a patch grown since is cut to it until reallocated.
uint32_t allocated_channels = 0;

uint32_t now() { return engine::engine_tick.load(); }

// Drops the list without walking it when the slot table has changed, because its pointers lead
// into the old table. Functions that read or change the list call this before they touch head or
// tail.
void check_list_table() {
    if (list_table == channel_slot_table && list_generation == channel_slot_generation) return;
    programmer_channel_list = {};
    programmer_channel_count = 0;
    list_table = channel_slot_table;
    list_generation = channel_slot_generation;
}

bool patched(const ChannelSlot* s) { return s && s->personality; }

// The low byte a 16-bit channel's entry carries: its fine channel's programmer value, as a cue
// entry's fine byte comes from the fine channel's entry.
uint8_t programmer_fine_byte(const ChannelSlot& s) {
    // A fine channel that is not in the programmer gives 0, whatever its slot still holds. A
    // fine_link of 0 means there is none.
    const ChannelSlot* fine = s.fine_link ? slot_of(s.fine_link) : nullptr;
    return patched(fine) && (fine->selection_flags & prog_in_programmer) ? fine->value : 0;
}

// Channel 105 with head_offset 4 belongs to a head that starts at 101.
uint32_t head_start_of(const ChannelSlot& s) { return s.channel - s.head_offset; }

// Decides whether two channels of a head enter the programmer together, by the activate_chans_head
// option. With option 3, two classes of 0x20 match, but two of 0x10 do not. Under an option
// outside 1 to 4 a channel brings in no others; callers handle the identical channel or attribute
// before asking.
bool classes_activate(uint32_t a, uint32_t b) {
    switch (programmer_options.activate_chans_head) {
    case 1: return true;
    case 2: return a == b;
    case 3: return a == b && a != 0x10;
    case 4: return a == 0x20 && b == 0x20;
    default: return false;
    }
}

// Walks from the head because the list has no back links. The flags are cleared even if the slot
// is not found in the list, so a stray prog_in_programmer does not survive.
void unlink_programmer_channel(ChannelSlot* s) {
    ChannelSlot* prev = nullptr;
    for (ChannelSlot* n = programmer_channel_list.head; n; prev = n, n = n->next_in_programmer) {
        if (n != s) continue;
        (prev ? prev->next_in_programmer : programmer_channel_list.head) = s->next_in_programmer;
        // Removing the last member makes its predecessor the tail, or null when it was the sole
        // member; insert_programmer_channel appends through this pointer.
        if (programmer_channel_list.tail == s) programmer_channel_list.tail = prev;
        s->next_in_programmer = nullptr;
        --programmer_channel_count;
        break;
    }
    programmer_sync_flags.channels_changed = true;
    s->selection_flags &= ~(prog_in_programmer | prog_timed | prog_recorded);
}

// The end tick never moves back, so a short fade cannot cut off a longer one. At tick 1000, fade
// 50 and delay 20 give 1070; a later edit ending at 1030 leaves 1070 in place.
void raise_fade(uint16_t fade, uint16_t delay) {
    const uint32_t end = now() + fade + delay;
    if (end > programmer_fade_end_tick) programmer_fade_end_tick = end;
    programmer_fade_pending = true;
}

// One malloc block, as the engine frees it.
OverrideList* copy_list_for_engine(const OverrideList& list) {
    // Rounds the header up to a multiple of 8 so that the entries behind it are aligned: a header
    // of 12 bytes would put them at offset 16.
    const size_t head = (sizeof(OverrideList) + 7) & ~size_t(7);
    auto* block = static_cast<uint8_t*>(std::malloc(head + sizeof(CueEntry) * (list.count ? list.count : 1)));
    if (!block) return nullptr;
    auto* copy = reinterpret_cast<OverrideList*>(block);
    copy->count = list.count;
    copy->entries = reinterpret_cast<CueEntry*>(block + head);
    if (list.count) std::memcpy(copy->entries, list.entries, sizeof(CueEntry) * list.count);
    return copy;
}

// Posts a copy, so the next send can rebuild the list while the engine still uses this one. The
// copy belongs to the engine once the post is accepted; if it is refused, it is freed here.
void post_output_list(uint16_t slot) {
    OverrideList* copy = copy_list_for_engine(*programmer_output_list);
    if (copy && !engine::engine_post_channel_list(slot, copy)) std::free(copy);
}

uint16_t programmer_level() { return static_cast<uint16_t>(engine::programmer_level()); }

// The release is posted only while the slot is active, so repeated sends of an empty programmer do
// not post it again.
void release_programmer_slot(int fade) {
    if (programmer_slot_active) {
        engine::engine_post_release_playback(programmer_engine_slot, static_cast<uint16_t>(fade), 0);
        set_key_lamp(programmer_lamp, 0);
    }
    programmer_slot_active = false;
    request_window_redraw(window_programmer);
}

// The visualiser's preview of the programmer on slot 208: what BLIND hides from the output the
// visualiser can still show.
void post_vis_source() {
    engine::engine_post_vis_source(vis_settings.source_state, vis_settings.source_flags);
    send_sync_status_to_links();
}

// Source 1 is the one blind_takes_preview switches to. Source 4 is also fed by sends outside
// blind.
bool preview_source(uint16_t mode) { return mode == 1 || mode == 4; }

// The source goes back to the output only when BLIND chose it; a source the operator chose stays.
bool source_chosen_by_blind() {
    return (vis_settings.source_flags & vis_preview_by_blind) && vis_settings.saved_source_state == 0;
}

void end_preview() {
    engine::engine_post_release_playback(preview_engine_slot, 0, 0);
    // Has to come before the flags are cleared, since source_chosen_by_blind reads
    // vis_preview_by_blind.
    if (source_chosen_by_blind()) vis_settings.source_state = 0;
    vis_settings.source_flags &= uint16_t(~(vis_preview_running | vis_preview_by_blind));
    post_vis_source();
}

// Brings the preview slot in line with the programmer's content. The first send with content loads
// and activates the slot, later ones replace its cue and list, and an empty programmer releases
// and resets it.
void send_preview(bool something) {
    VisSettings& v = vis_settings;
    if (something) {
        if (v.source_flags & vis_preview_running) {
            engine::engine_post_cue_with_fx(preview_engine_slot, programmer_cue, 0);
            engine::engine_post_playback_control(preview_engine_slot, 0, 2, 0);
            post_output_list(preview_engine_slot);
        } else {
            v.source_flags |= vis_preview_running;
            post_vis_source();
            // The stack, cue and list are posted before the activation, so the slot has its
            // content when it starts.
            engine::engine_post_load_stack(preview_engine_slot, programmer_stack, engine::EngineStackOptions{},
                                           programmer_engine_order, 0);
            engine::engine_post_cue_with_fx(preview_engine_slot, programmer_cue, 0);
            post_output_list(preview_engine_slot);
            const uint16_t level = programmer_level();
            engine::engine_post_activate_playback(preview_engine_slot, level, 0, 0, 0, level, 256, 256,
                                                  programmer_engine_order, 0);
        }
        return;
    }
    if (v.source_flags & vis_preview_running) {
        engine::engine_post_release_playback(preview_engine_slot, 0, 0);
        engine::engine_post_reset_playback(preview_engine_slot);
        v.source_flags &= uint16_t(~vis_preview_running);
        post_vis_source();
    }
    if (source_chosen_by_blind()) v.source_state = 0;
}

// BLIND on with a visualiser attached: a programmer source is remembered, or with the visualiser
// option's bit 2 the source is switched to the blind programmer. False when the visualiser shows
// something else, which leaves the preview alone.
bool blind_takes_preview() {
    VisSettings& v = vis_settings;
    const bool preview_clear = !(v.source_flags & (vis_preview_running | vis_preview_by_blind));
    if (preview_source(v.source_state)) {
        // Saved only before a preview begins. After blind has switched the source to 1,
        // vis_preview_by_blind is set, so the next send does not store that 1 over the 0 that
        // source_chosen_by_blind looks for.
        if (preview_clear) v.saved_source_state = v.source_state;
        return true;
    }
    // A value of 4 in the mask is bit 2 of the option. The source is left alone if it is not 0 or
    // if a preview is already marked.
    if (v.source_state == 0 && (console_settings.visualiser & 4) && preview_clear) {
        v.saved_source_state = 0;
        v.source_state = 1;
        v.source_flags |= vis_preview_by_blind;
        post_vis_source();
        return true;
    }
    return false;
}

// HIGHLIGHT entries of the selected heads' marked channels (the marks come from the highlight
// code): the head type's highlight and lowlight values, or full and dark defaults.
uint32_t add_highlight_entries(OverrideList& out, uint32_t capacity) {
    // Set when the head type gives a value, which is then in the low byte: 0x180 means 128, while
    // 0x080 means no value is given. This keeps a defined 0 apart from an absent one.
    constexpr uint16_t defined = 0x100;
    uint32_t o = 0;
    for (ChannelSlot* s = selected_head_list.first; s && o < capacity; s = s->next_selected) {
        if (!s->personality) continue;
        // Stays -1 when the channel needs no entry, as 0 is a real output value.
        int value = -1;
        if (s->selection_flags & prog_highlight_mark) {
            // A defined highlight value wins. Without one, a channel with a defined locate value
            // gets no entry, and of the rest those of intensity type go to 255 and others to 0.
            if (s->high_light & defined) value = s->high_light & 0xff;
            else if (!(s->locate_value & defined)) value = attribute_type_of(s->attribute & 63) == attribute_type_intensity ? 255 : 0;
        } else if (s->selection_flags & prog_lowlight_mark) {
            if (s->low_light & defined) {
                value = s->low_light & 0xff;
                // A head with a single channel takes its lowlight from its programmer value
                // instead of the head type. Outside the programmer it is 0. In highlight state 2,
                // values up to 128 are moved well away from where they were: 40 becomes 64 and 100
                // becomes 0. Otherwise the value is halved, so 200 becomes 100.
                if (s->attribute == 0 && head_channel_count(s->channel) == 1) {
                    if (!(s->selection_flags & prog_in_programmer)) value = 0;
                    else if (selection_state.highlight_state == 2 && s->value <= 128) value = s->value < 65 ? 64 : 0;
                    else value = s->value / 2;
                }
            } else if (s->attribute == 0) {
                value = 255;
            }
        }
        if (value >= 0) out.entries[o++] = {s->channel, static_cast<uint8_t>(value), 0, 0};
    }
    return o;
}

}  // namespace

// Start a walk of the list here rather than at programmer_channel_list.head, so that a list from a
// replaced slot table is dropped first.
ChannelSlot* programmer_list_first() {
    check_list_table();
    return programmer_channel_list.head;
}

bool channel_is_rgb(const ChannelSlot& s) { return s.personality && (s.personality->options & person_rgb_mixing); }

// Builds the cue, the one-step stack and the output list for the current patch size, then loads
// the stack on the programmer slot. The old programmer is freed first, so after a false return
// there is none. Call it again when the patch has grown, as the lists keep the size given here.
bool allocate_programmer() {
    free_programmer();
    const uint32_t n = patch_channel_count();
    if (n == 0) {
        log_printf("Programmer not allocated: the patch has no channels");
        return false;
    }
    programmer_cue = new_cue(programmer_cue_number, n, n);
    programmer_stack = new_cue_stack(1);
    CueStep* step = programmer_stack ? new_cue_steps(1) : nullptr;
    programmer_output_list = new_override_list(n);
    if (!programmer_cue || !programmer_stack || !step || !programmer_output_list) {
        log_printf("Programmer not allocated: out of memory for %u channels", n);
        // The step is not attached to the stack yet, so free_programmer would not reach it.
        if (step) free_cue_steps(step, 1);
        free_programmer();
        return false;
    }
    std::strcpy(programmer_cue->name, "Prog scene");
    programmer_cue->entry_count = 0;
    programmer_cue->channel_time_count = 0;
    std::strcpy(programmer_stack->name, "Prog stack");
    programmer_stack->number = programmer_stack_number;
    programmer_stack->stack_flags = 8208;
    programmer_stack->steps = step;
    programmer_stack->step_count = 1;
    std::strcpy(step[0].text, "Prog cue");
    // Ties the stack's single step to programmer_cue by number.
    step[0].cue_number = programmer_cue_number;
    step[0].step_flags = 0x600;
    step[0].cue_id = 1;
    programmer_output_list->count = 0;
    // From here on this is the limit for entries written by a send. It is the allocated size, not
    // the patch's later channel count.
    allocated_channels = n;
    reset_programmer_channels();
    // A refused load is logged and allocation goes on; it does not make the function return false.
    if (!engine::engine_post_load_stack(programmer_engine_slot, programmer_stack, engine::EngineStackOptions{},
                                        programmer_engine_order, 0))
        log_printf("Programmer stack not loaded on engine slot %u", programmer_engine_slot);
    if (!allocate_preset_and_park_lists()) {
        log_printf("Programmer not allocated: out of memory for the preset and park lists");
        free_programmer();
        return false;
    }
    set_key_lamp(programmer_lamp, 0);
    return true;
}

// Also runs at the start of allocate_programmer and on its failure paths, so it has to cope with a
// partly built programmer. The channel list and slot flags are left as they are;
// reset_programmer_channels clears those.
void free_programmer() {
    free_preset_and_park_lists();
    free_cue(programmer_cue);
    if (programmer_stack) {
        programmer_stack->override_list = nullptr;   // the output list is freed on its own
        free_cue_steps(programmer_stack->steps, programmer_stack->step_count);
        free_cue_stack(programmer_stack);
    }
    free_override_list(programmer_output_list);
    programmer_cue = nullptr;
    programmer_stack = nullptr;
    programmer_output_list = nullptr;
    programmer_slot_active = false;
    allocated_channels = 0;
}

// Goes through the whole slot table instead of the list, so that channels flagged without being
// linked are cleared too. Channel numbers start at 1, and without a table the loop does not run.
void reset_programmer_channels() {
    const uint32_t n = channel_slot_table ? patch_channel_count() : 0;
    for (uint32_t ch = 1; ch <= n; ++ch) {
        channel_slot_table[ch].next_in_programmer = nullptr;
        channel_slot_table[ch].selection_flags &= ~prog_in_programmer;
    }
    programmer_channel_list = {};
    programmer_channel_count = 0;
    // Adopts the current table as the list's own, so the next check_list_table finds them in step.
    list_table = channel_slot_table;
    list_generation = channel_slot_generation;
    programmer_update_pending = programmer_fade_pending = programmer_edit_pending = false;
    programmer_fade_end_tick = 0;
    throttle_tick = 0;
    throttle_count = 0;
}

// Adds the channel at its sorted place and starts it from its readback values. A channel already
// in the list keeps its place and value, but its tracking step and sync flags are still handled
// below.
void insert_programmer_channel(uint32_t ch) {
    check_list_table();
    ChannelSlot* s = slot_of(ch);
    if (!s) return;
    if (!(s->selection_flags & prog_in_programmer)) {
        ProgrammerChannelList& l = programmer_channel_list;
        const uint32_t pos = s->order_position;
        // The channel number breaks ties, so channels with the same order_position still have one
        // fixed order.
        auto before = [&](const ChannelSlot* n) {   // n sorts after the new channel
            return n->order_position > pos || (n->order_position == pos && n->channel > s->channel);
        };
        if (!l.head) {
            l.head = l.tail = s;
            s->next_in_programmer = nullptr;
        } else if (!before(l.tail)) {
            // Testing the tail first makes adding channels in ascending order cheap, with no walk
            // through the list.
            l.tail->next_in_programmer = s;
            s->next_in_programmer = nullptr;
            l.tail = s;
        } else if (before(l.head)) {
            s->next_in_programmer = l.head;
            l.head = s;
        } else {
            // The new channel belongs strictly between head and tail. With positions 2, 5 and 9
            // and a new 7, the walk stops at 5 and links the new one between 5 and 9.
            ChannelSlot* n = l.head;
            while (n->next_in_programmer && !before(n->next_in_programmer)) n = n->next_in_programmer;
            s->next_in_programmer = n->next_in_programmer;
            n->next_in_programmer = s;
        }
        // Bits 8 to 15 hold the value and bits 16 to 31 the half word: 0x0003C800 gives value 200
        // and half 3.
        const uint32_t rb = channel_readback_values(ch);
        s->value = static_cast<uint8_t>(rb >> 8);
        s->programmer_half = static_cast<uint16_t>(rb >> 16);
        s->selection_flags = (s->selection_flags & ~prog_recorded) | prog_in_programmer;
        mark_channel_for_recalc(ch);
        ++programmer_channel_count;
    }
    if (programmer_options.programmer_tracking && (s->selection_flags & prog_fx_driven) && s->programmer_fx)
        s->programmer_fx->options &= static_cast<uint16_t>(~0x40);
    programmer_sync_flags.channels_changed = programmer_sync_flags.values_changed = true;
}

// Inserts the channel and, if it belongs to element 1 while element sub-selection is active, the
// channels of the same attribute in the head's other elements.
void activate_programmer_channel(uint32_t ch) {
    insert_programmer_channel(ch);
    ChannelSlot* s = slot_of(ch);
    if (!patched(s) || s->element != 1 || !selection_state.element_subselection_active ||
        (s->patch_flags & attr_no_element_link))
        return;
    // Elements already in the programmer are skipped and keep their own values. The recursion goes
    // one level deep, because the channels it is called for have an element above 1 and return at
    // the test above.
    const uint32_t start = head_start_of(*s);
    const uint32_t count = head_channel_count(ch);
    for (uint32_t k = 0; k < count; ++k) {
        ChannelSlot* o = slot_of(start + k);
        if (!o || o == s || o->attribute != s->attribute || o->element <= 1 || (o->selection_flags & prog_in_programmer))
            continue;
        activate_programmer_channel(o->channel);
        // Replaces the readback value that the insertion has just put there with that of element
        // 1.
        o->value = s->value;
        o->programmer_half = s->programmer_half;
    }
}

// The class rule gives the same answer with the two channels swapped. A channel goes with itself
// under any option setting.
bool activates_with_channel(uint32_t other, uint32_t ch) {
    if (other == ch) return true;
    const ChannelSlot* a = slot_of(other);
    const ChannelSlot* b = slot_of(ch);
    if (!a || !b) return false;
    return classes_activate(a->patch_flags & attr_class_mask, b->patch_flags & attr_class_mask);
}

// The same rule with an attribute in place of the second channel, for a caller that has no channel
// of that attribute at hand.
bool activates_with_attribute(uint32_t ch, uint32_t attribute) {
    const ChannelSlot* s = slot_of(ch);
    if (!patched(s)) return false;
    if (s->attribute == attribute) return true;
    return classes_activate(s->patch_flags & attr_class_mask, attribute_class_bits(attribute));
}

// Activates the channel together with those of its head that go with it, then gives the value to
// this channel alone. It returns 1 even for an unpatched channel, where just the pending and sync
// flags are raised.
int set_channel_programmer_value(uint32_t ch, uint8_t value, const ProgrammerTimes* times) {
    ChannelSlot* s = slot_of(ch);
    if (patched(s)) {
        // Comes before the first change, because the start of an edit saves the undo state and has
        // to find the old values.
        note_programmer_edit();
        const uint32_t start = head_start_of(*s);
        const uint32_t count = head_channel_count(ch);
        for (uint32_t k = 0; k < count; ++k) {
            ChannelSlot* c = slot_of(start + k);
            if (!c || !activates_with_channel(c->channel, ch)) continue;
            // Drops the time marks of the companions as well, so that they do not go on fading
            // with times from an earlier edit.
            c->selection_flags &= ~(prog_timed | prog_recorded);
            activate_programmer_channel(c->channel);
        }
        // Written after the activation, which fills both fields from readback when the channel is
        // new to the list.
        s->programmer_half = 0;
        s->value = value;
        mark_channel_for_recalc(ch);
        if (times_given(times)) {
            s->selection_flags |= prog_timed | prog_own_times;
            s->fade_time = times->fade_time;
            // This field holds the delay; the send puts it first in the cue's time entry.
            s->second_fade_time = times->delay;
            raise_fade(times->fade_time, times->delay);
        }
    }
    // Nothing is posted here. The next refresh_programmer_after_tick sends the change, so a run of
    // edits can go out in one send.
    programmer_update_pending = true;
    programmer_sync_flags.display_changed = programmer_sync_flags.values_changed = true;
    return 1;
}

void adjust_channel_programmer_value(uint32_t ch, int32_t step) {
    const ChannelSlot* s = slot_of(ch);
    if (!patched(s)) return;
    // Worked out in 32 bits and clamped before the cast: 250 plus 10 gives 255, where a plain cast
    // of 260 would wrap to 4.
    int32_t v = s->value + step;
    set_channel_programmer_value(ch, static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v), nullptr);
}

// Takes one channel out and clears its times. It does not set programmer_update_pending, so the
// caller has to see to the send. The result is 0 for an unknown channel, otherwise that of
// mark_channel_for_recalc.
int remove_channel_from_programmer(uint32_t ch, int deselect) {
    check_list_table();
    ChannelSlot* s = slot_of(ch);
    if (!s) return 0;
    if (s->selection_flags & prog_in_programmer) {
        note_programmer_edit();
        unlink_programmer_channel(s);
    }
    // Channels without this class bit keep their last value in the slot after they leave.
    if (s->patch_flags & attr_intensity_like) {
        s->value = 0;
        s->programmer_half = 0;
    }
    s->fade_time = s->second_fade_time = 0;
    s->selection_flags &= prog_removal_keep;
    // While the FX editor shows a wave the channel leaves the programmer's FX with its value.
    if (call_hook(SubsystemHook::fx_editor_wave_shown)) remove_programmer_fx_channel(ch);
    // The mask above has already been applied, so deselect takes effect only if SEL_SELECTED is
    // among the bits of prog_removal_keep.
    if (deselect && (s->selection_flags & SEL_SELECTED)) deselect_head(ch);
    return mark_channel_for_recalc(ch);
}

// Needs a channel with head_offset 0 and does nothing for another one; callers that hold some
// other channel have to find the start first.
void remove_head_from_programmer(uint32_t ch, int deselect) {
    const ChannelSlot* s = slot_of(ch);
    if (!patched(s) || s->head_offset != 0) return;
    // The count is the whole head's: from one of its later parts it ends where the head ends.
    const uint32_t end = head_part_base_channel(ch) + head_channel_count(ch);
    // With a head based at 101 and 20 channels the end is 121, so a call for 111 removes 111 to
    // 120.
    for (uint32_t c = ch; c < end; ++c) remove_channel_from_programmer(c, deselect);
    // The linked channel is found through vdim_link, not through the head's channel range, so the
    // loop above does not cover it.
    if (s->attribute == 16 && s->vdim_link) remove_channel_from_programmer(s->vdim_link, deselect);
    send_capture_select(static_cast<int32_t>(s->head_number));
}

void remove_head_elements_from_programmer(uint32_t ch) {
    const ChannelSlot* s = slot_of(ch);
    if (patched(s) && personality_is_multi_element(s->personality)) {
        // From the whole head's first channel: its main part may come after its elements.
        const uint32_t start = head_part_base_channel(ch);
        const uint32_t count = head_channel_count(ch);
        for (uint32_t k = 0; k < count; ++k) {
            const ChannelSlot* e = slot_of(start + k);
            if (patched(e) && e->channel == head_part_base_channel(e->channel) && e->head_offset == 0)
                remove_head_from_programmer(e->channel, 0);
        }
    } else if (s) {
        // A head without multiple elements may be named by any of its channels, so its start is
        // worked out for remove_head_from_programmer.
        remove_head_from_programmer(head_start_of(*s), 0);
    }
    programmer_update_pending = true;
}

void remove_group_from_programmer(uint32_t group) {
    // Group numbers start at 1. A number out of range or an empty table entry gives null, and the
    // loop then does not run.
    const Group* g = group >= 1 && group <= max_groups ? group_table[group] : nullptr;
    for (uint32_t i = 0; g && i < g->member_count; ++i) remove_channel_from_programmer(g->members[i], 0);
}

namespace {
// Looks up attribute 0 in the head type: start 101 with index 3 gives channel 104. A result of 0
// means no such channel, which cannot be mistaken for one because numbering starts at 1.
uint32_t intensity_channel_of_head(uint32_t start) {
    const ChannelSlot* s = slot_of(start);
    if (!patched(s)) return 0;
    const uint16_t k = s->personality->coarse_channel_of[0];
    return k != no_channel_index && valid_channel(start + k) ? start + k : 0;
}
}  // namespace

// Members are taken as head starts, and heads without an intensity channel are passed over. The
// values go out with the next send.
void set_group_intensity(uint32_t group, uint8_t value, const ProgrammerTimes* times) {
    const Group* g = group >= 1 && group <= max_groups ? group_table[group] : nullptr;
    for (uint32_t i = 0; g && i < g->member_count; ++i)
        if (uint32_t ch = intensity_channel_of_head(g->members[i])) set_channel_programmer_value(ch, value, times);
}

// Sets to 0 the intensities of heads that are not selected, which leaves the selected ones
// standing alone. The channels stay in the programmer with value 0, and intensities outside it are
// not touched.
void zero_programmer_intensities() {
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!s->personality || s->head_offset != 0 || (s->selection_flags & SEL_SELECTED)) continue;
        const uint32_t count = head_channel_count(s->channel);
        for (uint32_t k = 0; k < count; ++k) {
            ChannelSlot* c = slot_of(s->channel + k);
            if (!c || c->attribute != 0) continue;
            if (c->selection_flags & prog_in_programmer) set_channel_programmer_value(c->channel, 0, nullptr);
            // Ends at the head's first channel of attribute 0, whether or not that one was in the
            // programmer.
            break;
        }
    }
    request_programmer_update(0);
    request_data_windows_redraw();
    programmer_sync_flags.values_changed = true;
}

// Sends now, or leaves the update pending once max_sends_per_tick sends have gone out in this
// engine tick. With a limit of 2, the third request in a tick waits. A request with a fade goes
// through regardless, since the pending flag could not carry its fade time, but it still counts.
void request_programmer_update(int fade) {
    const uint32_t tick = now();
    if (fade || tick != throttle_tick || throttle_count < max_sends_per_tick) {
        send_programmer_to_engine(fade);
        programmer_update_pending = false;
        if (tick != throttle_tick) {
            throttle_tick = tick;
            throttle_count = 1;
        } else {
            ++throttle_count;
        }
    } else {
        programmer_update_pending = true;
        ++throttle_count;
    }
}

void refresh_programmer_after_tick() {
    // Waits until the end tick is clearly past: with an end of 1070 this first holds at tick 1072.
    // The send that follows finds the fade over and moves the timed channels from the cue to the
    // output list.
    const bool fade_over = programmer_fade_pending && programmer_fade_end_tick + 1 < now();
    if (fade_over) programmer_fade_pending = false;
    if (fade_over || programmer_update_pending) {
        // Set first so that the request settles it: a send clears the flag and a refusal keeps it.
        programmer_update_pending = true;
        request_programmer_update(0);
        playback_hooks().mark_shown_grids_changed();
    }
    // Changed FX go out with the whole programmer cue, so that new instances start and edited
    // ones restart; a send the throttle refused stays pending for the next pass.
    if (programmer_fx_changed && programmer_cue) {
        programmer_fx_changed = false;
        programmer_update_pending = true;
        request_programmer_update(0);
    }
}

// Copies the setup option to the three places that use it: the programmer options, the cue's FX
// block bit and the stack's option word. The stack update and the cue are then posted, so a
// running programmer follows the change.
void send_programmer_fx_override_to_engine() {
    constexpr uint32_t cue_blocks_fx = 0x1;
    constexpr uint32_t stack_values_override_fx = 0x800;   // option word B
    const bool on = (setup_value(opt_programmer_overrides_fx) & 1) != 0;
    programmer_options.programmer_overrides_fx = on ? 1 : 0;
    // The option is already stored by now, so it is kept even when there is no programmer to
    // update.
    if (!programmer_cue || !programmer_stack) return;
    programmer_cue->cue_options = on ? programmer_cue->cue_options | cue_blocks_fx : programmer_cue->cue_options & ~cue_blocks_fx;
    programmer_stack->option_word_7 = on ? programmer_stack->option_word_7 | stack_values_override_fx
                                         : programmer_stack->option_word_7 & ~stack_values_override_fx;
    // The slot was loaded with plain options; only the second word follows the stack.
    engine::EngineStackOptions options;
    options.option_b = programmer_stack->option_word_7;
    if (!engine::engine_post_stack_update(programmer_engine_slot, programmer_stack, options, 0))
        log_printf("Programmer stack not updated on engine slot %u", programmer_engine_slot);
    // The cue copy carries its block-FX bit.
    send_programmer_to_engine(0);
}

// Sorts the channels into the output list and the cue, then posts the result according to blind,
// the preview and whether the slot is running. A nonzero fade applies to the values and FX and
// also to the release of an emptied programmer. Entries beyond the allocated size are left out.
void send_programmer_to_engine(int fade) {
    if (!programmer_cue || !programmer_output_list || !programmer_stack) return;
    check_list_table();
    // Read once, so that a fade ending during the loop cannot split the channels between two
    // rules.
    const bool fade_running = now() < programmer_fade_end_tick;
    refresh_panel_channel_values();
    // The marks have to be current before add_highlight_entries and the loop below read them.
    compute_highlight_marks();
    // The edit gesture is marked by its first change (which saves the undo state), not by sends.
    const uint32_t capacity = allocated_channels;
    const uint16_t highlight_mode = console_settings.highlight_mode;
    OverrideList& out = *programmer_output_list;
    Cue& cue = *programmer_cue;
    uint32_t o = 0, e = 0;
    bool any_times = false;
    // Highlight entries come first in the list, and the loop adds programmer values behind them.
    if (selection_state.highlight_state != 0 && highlight_mode != 0) o = add_highlight_entries(out, capacity);
    for (ChannelSlot* s = programmer_channel_list.head; s; s = s->next_in_programmer) {
        if (!s->personality) continue;
        const uint32_t marks = s->selection_flags & (prog_highlight_mark | prog_lowlight_mark);
        // Channels with a mark are left to add_highlight_entries, so their programmer values do
        // not compete with the highlight.
        if (highlight_mode != 0 && marks) continue;
        if (highlight_mode == 0 && (s->selection_flags & prog_highlight_mark)) {
            if (o < capacity) out.entries[o++] = {s->channel, 0, 0, 0};
            continue;
        }
        const CueEntry entry{s->channel, s->value, programmer_fine_byte(*s), s->programmer_half};
        // Three ways out: a timed channel goes to the cue while the fade runs, other channels go
        // to the cue if this send has a fade and they do not snap, and the rest go to the output
        // list at once.
        if ((s->selection_flags & prog_timed) && fade_running) {
            if (e >= capacity) continue;
            cue.entries[e] = entry;
            // Clears what an earlier send left at this index. Times and entries are matched by
            // index, so a channel without its own times still needs a blank one.
            cue.channel_times[e] = CueTimeEntry{};
            if (s->selection_flags & prog_own_times) {
                cue.channel_times[e] = {s->second_fade_time, s->fade_time, (s->selection_flags & prog_fade_type_mask) | 1};
                any_times = true;
            }
            ++e;
        } else if (fade && !(s->patch_flags & attr_snap)) {
            if (e >= capacity) continue;
            cue.entries[e] = entry;
            cue.channel_times[e] = {0, static_cast<uint16_t>(fade), (s->selection_flags & prog_fade_type_mask) | 1};
            any_times = true;
            ++e;
        } else {
            // Without this, a later timed edit of another channel would make fade_running true
            // again and put this settled channel back into the cue with its old times.
            s->selection_flags &= ~prog_timed;
            if (o < capacity) out.entries[o++] = entry;
        }
    }
    out.count = o;
    cue.entry_count = e;
    // The time table covers either every entry or none, as it is matched to the entries by index.
    cue.channel_time_count = any_times ? e : 0;
    programmer_stack->override_list = o ? programmer_output_list : nullptr;
    // The FX fade in and out over the same time as the values.
    if (fade)
        for (FxInstance* fx = cue.fx_list; fx; fx = fx->next) {
            fx->fade_in = fx->fade_out = static_cast<uint16_t>(fade);
            fx->options &= static_cast<uint16_t>(~0x30);
        }
    // Has to follow the entries, times and counts set above, from which the cue's longest times
    // are found.
    if (e) recalc_cue_max_times(&cue);
    programmer_stack->current_step = 1;
    // FX alone are enough to keep the slot running, even with no channel in the programmer.
    const bool something = o || e || cue.fx_list;

    VisSettings& vis = vis_settings;
    // The cue and list are still built in blind, but the programmer slot is released. The lamp
    // then shows whether the programmer holds anything, not whether it is on the output.
    if (blind_mode) {
        blind_was_active = true;
        if (programmer_slot_active)
            engine::engine_post_release_playback(programmer_engine_slot, static_cast<uint16_t>(fade), 0);
        set_key_lamp(programmer_lamp, something ? 1 : 0);
        programmer_slot_active = false;
        request_window_redraw(window_programmer);
        if ((vis.source_flags & vis_attached) && blind_takes_preview()) send_preview(something);
        return;
    }
    // Outside blind, a preview is ended if the source is 0 or 1 or if blind chose it. A source of
    // 4 that the operator chose keeps its preview.
    if ((vis.source_flags & (vis_preview_running | vis_preview_by_blind)) &&
        (vis.source_state <= 1 || source_chosen_by_blind()))
        end_preview();
    // The first send after blind has the channels it carries recalculated, because their values
    // were kept from the output until now.
    if (blind_was_active) {
        blind_was_active = false;
        for (uint32_t i = 0; i < o; ++i) mark_channel_for_recalc(out.entries[i].channel);
        for (uint32_t i = 0; i < e; ++i) mark_channel_for_recalc(cue.entries[i].channel);
    }
    engine::follow_programmer_levels();
    if (!something) {
        // With source 4 the preview follows the programmer outside blind too, so it ends when the
        // programmer is empty.
        if ((vis.source_flags & vis_preview_running) && vis.source_state == 4) end_preview();
        release_programmer_slot(fade);
        return;
    }
    engine::engine_post_cue_with_fx(programmer_engine_slot, programmer_cue, 0);
    // A running slot just gets its new content. A stopped one gets its list before the activation,
    // so that it does not start without the immediate values.
    if (programmer_slot_active) {
        engine::engine_post_playback_control(programmer_engine_slot, 0, 2, 0);
        post_output_list(programmer_engine_slot);
    } else {
        const uint16_t level = programmer_level();
        post_output_list(programmer_engine_slot);
        engine::engine_post_activate_playback(programmer_engine_slot, level, 0, 0, 0, level, 256, 256,
                                              programmer_engine_order, 0);
        set_key_lamp(programmer_lamp, 1);
    }
    programmer_slot_active = true;
    request_window_redraw(window_programmer);
    if ((vis.source_flags & vis_attached) && vis.source_state == 4) send_preview(true);
}

// Marks one effect, or the programmer's whole FX list when given null. Nothing is posted here;
// refresh_programmer_after_tick sees programmer_fx_changed and sends the cue.
void mark_programmer_fx_changed(FxInstance* fx) {
    if (fx) {
        fx->options = static_cast<uint16_t>(fx->options & ~fx_handed_over);
        fx->state |= fx_state_changed;
    } else if (programmer_cue) {
        for (FxInstance* f = programmer_cue->fx_list; f; f = f->next) {
            f->options = static_cast<uint16_t>(f->options & ~fx_handed_over);
            f->state |= fx_state_changed;
        }
    }
    programmer_fx_changed = true;
}

// Reports whether an effect has changed since the last call and clears the marks as it reads them,
// so a second call in a row returns false.
bool take_programmer_fx_sync_marks() {
    bool any = false;
    for (FxInstance* f = programmer_cue ? programmer_cue->fx_list : nullptr; f; f = f->next) {
        any = any || (f->state & fx_state_changed);
        // Done for each effect even after a change has been found; stopping early would leave
        // marks behind for the next call.
        f->state = static_cast<uint16_t>(f->state & ~fx_state_changed);
    }
    return any;
}

void copy_default_times_to_cue(Cue* cue) {
    if (!cue) return;
    uint16_t* times = &cue->int_in_delay;   // the ten group time words in cue order
    // Relies on the ten 16-bit time words lying next to each other in Cue from int_in_delay on, in
    // the order of default_times. A change to either layout has to be made in both.
    for (int i = 0; i < 10; ++i) times[i] = programmer_options.default_times[i];
    cue->fx_in_fade = programmer_options.default_fx_in_fade;
    cue->fx_out_fade = programmer_options.default_fx_out_fade;
    cue->fx_in_delay = programmer_options.default_fx_in_delay;
    cue->fx_out_delay = programmer_options.default_fx_out_delay;
}

void copy_default_times_to_programmer() { copy_default_times_to_cue(programmer_cue); }

// True when there are no channels and no FX. The list and the FX are tested first because that is
// cheap; the walk over the patched channels follows only if both are empty.
bool programmer_is_clear() {
    check_list_table();
    if (programmer_channel_count != 0 || (programmer_cue && programmer_cue->fx_list)) return false;
    // The bit is what the show model reads; a channel carrying it counts even outside the list.
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->selection_flags & prog_in_programmer) return false;
    return true;
}
