/*
 * Keeps two engine playbacks in step with the level and parked mark stored in the channel slots.
 * The setters change those slot fields first and then call a send function, which rebuilds the
 * whole list, posts it, and activates or releases its engine slot as the list fills or empties.
 * Both lists read the same level field, and the parked mark decides which of them a channel
 * belongs to. Allocation must have succeeded before anything is sent; until then sending does
 * nothing.
 */
#include "core/programmer/park.h"

#include <algorithm>
#include <cstdio>

#include "core/engine/control_surface.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_stack_copy.h"
#include "core/heads/attributes.h"
#include "core/input/command_line_messages.h"
#include "core/input/window_ids.h"
#include "core/programmer/engine_push.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/show/channel_slots.h"
#include "core/show/show_link_seam.h"

OverrideList* preset_list = nullptr;
CueStack* preset_stack = nullptr;
bool preset_slot_active = false;
OverrideList* park_list = nullptr;
CueStack* park_stack = nullptr;
bool park_slot_active = false;

namespace {

bool parked(const ChannelSlot& s) { return (s.selection_flags & prog_parked) != 0; }

CueStack* new_list_stack(const char* name, uint16_t number) {
    CueStack* s = new_cue_stack(number);
    if (!s) return nullptr;
    s->stack_flags = 0x2010;   // "Fader controls HTP chans", "Halt at last step", as the programmer's stack
    std::snprintf(s->name, sizeof s->name, "%s", name);
    return s;
}

// Rebuilds a list from the patch and hands it to its slot, activating or releasing the slot.
void send_list(OverrideList* list, CueStack* stack, bool& active, uint16_t slot, uint16_t level, uint16_t order,
               bool want_parked) {
    if (!list || !stack) return;
    list->count = 0;
    // A parked channel is listed even at level 0, because being held at zero is a real state. An
    // unparked one is listed only above 0, since a preset level of 0 means no preset. The list has
    // room for the whole patch, which this loop relies on as it checks no capacity.
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && parked(*s) == want_parked && (want_parked || s->park_level))
            list->entries[list->count++] = {s->channel, s->park_level, 0, 0};
    if (list->count) {
        stack->override_list = list;
        stack->current_step = 0;
        post_channel_list(slot, list);
        // An active slot only gets the new list; activation, and with it the level argument, is
        // posted just on the change from empty to filled.
        if (!active) {
            engine::engine_post_activate_playback(slot, level, 0, 0, 0, level, 256, 256, order, 0);
            active = true;
        }
    } else {
        stack->override_list = nullptr;
        if (active) engine::engine_post_release_playback(slot, 0, 0);
        active = false;
    }
}

// The stack only borrows the list, so the link is cut before the stack is freed and the list is
// released by its own call. Null pointers are reset through the references, which makes a second
// call harmless.
void free_list_stack(CueStack*& stack, OverrideList*& list) {
    if (stack) {
        stack->override_list = nullptr;
        free_cue_stack(stack);
    }
    free_override_list(list);
    stack = nullptr;
    list = nullptr;
}

}  // namespace

bool allocate_preset_and_park_lists() {
    free_preset_and_park_lists();
    const uint32_t n = patch_channel_count();
    preset_list = new_override_list(n);
    park_list = new_override_list(n);
    preset_stack = new_list_stack("Preset stack", programmer_stack_number);
    park_stack = new_list_stack("Park stack", park_stack_number);
    // If one of the four allocations fails, the others are given back, so callers find either a
    // complete set or none.
    if (!preset_list || !park_list || !preset_stack || !park_stack) {
        free_preset_and_park_lists();
        return false;
    }
    preset_list->count = park_list->count = 0;
    engine::engine_post_load_stack(preset_engine_slot, preset_stack, engine::EngineStackOptions{}, preset_engine_order, 0);
    engine::engine_post_load_stack(park_engine_slot, park_stack, engine::EngineStackOptions{}, park_engine_order, 0);
    return true;
}

void free_preset_and_park_lists() {
    free_list_stack(preset_stack, preset_list);
    free_list_stack(park_stack, park_list);
    // With the flags cleared, the first filled list after a new allocation activates its slot
    // again.
    preset_slot_active = park_slot_active = false;
}

void send_preset_channels_to_engine() {
    send_list(preset_list, preset_stack, preset_slot_active, preset_engine_slot, engine::control_surface().preset_master_level,
              preset_engine_order, false);
}

void send_park_list_to_engine() {
    // At full (256): a lower level would scale the frozen values down.
    send_list(park_list, park_stack, park_slot_active, park_engine_slot, 256, park_engine_order, true);
}

// The park list goes first, so a newly parked channel enters it before it drops out of the preset
// list.
void send_parked_channels_to_engine_now() {
    send_park_list_to_engine();
    send_preset_channels_to_engine();
}

// Parked channels are skipped because their frozen value sits in the same field and would be
// overwritten.
void set_selected_heads_preset_level(uint32_t attribute, uint8_t level) {
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->personality && s->attribute == attribute && !(s->patch_flags & patch_fine) && !parked(*s))
            s->park_level = level;
    send_preset_channels_to_engine();
}

void adjust_selected_heads_preset_level(uint32_t attribute, int step) {
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
        if (s->personality && s->attribute == attribute && !(s->patch_flags & patch_fine) && !parked(*s))
            s->park_level = uint8_t(std::clamp(int(s->park_level) + step, 0, 255));
    send_preset_channels_to_engine();
}

// Only an unparked intensity channel takes the level; any other patched channel keeps its own and
// still returns 1.
int set_channel_preset_level(uint32_t channel, uint8_t level) {
    ChannelSlot* s = slot_of(channel);
    if (!s || !s->personality) return 0;
    if (attribute_type_of(s->attribute) == attribute_type_intensity && !parked(*s)) s->park_level = level;
    send_preset_channels_to_engine();
    request_window_redraw(window_intensity);
    return 1;
}

int park_selected_heads(bool park) {
    if (!selected_head_list.first) return 0;
    const bool programmer_empty = programmer_list_first() == nullptr;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (!s->personality) continue;
        if (!park) {
            // The level must go with the mark, or the channel would turn up in the preset list at
            // its old frozen value.
            s->park_level = 0;
            s->selection_flags &= ~prog_parked;
        } else if (programmer_empty) {
            s->selection_flags |= prog_parked;
            // Keeps the high byte of the 16-bit readback: 0x8040 parks at 0x80, which is 128.
            s->park_level = uint8_t(channel_readback_values(s->channel) >> 8);
        } else if (s->selection_flags & prog_in_programmer) {
            s->selection_flags |= prog_parked;
            s->park_level = s->value;
        }
        mark_channel_for_recalc(s->channel);
    }
    show_message(park ? "Parked selected heads" : "Unparked selected heads", false);
    send_parked_channels_to_engine_now();
    return 1;
}
