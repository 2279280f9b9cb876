/*
 * Rebuilds the highlight and lowlight marks in the channels' selection_flags from the selection
 * state, and keeps the blind state and the key lamps in line with the console.
 * compute_highlight_marks clears the old marks first and then works in one of two ways: a non-zero
 * highlight_mode marks channels of the selected heads, mode 0 marks intensities in the programmer
 * while stepping. Blind is separate: it flips blind_mode and asks for a programmer update with an
 * optional fade.
 */
#include "core/programmer/highlight.h"

#include <cstdio>
#include <initializer_list>

#include "core/heads/attributes.h"
#include "core/input/command_keys.h"
#include "core/programmer/attribute_values.h"
#include "core/input/status_line.h"
#include "core/programmer/programmer.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"

namespace {

// The state at the last marking. It lets one more pass run after the state falls to 0, to clear
// the marks, before later calls return early.
uint16_t last_state_seen = 0;
// Bit above the 8-bit level that tells a stored value from none, so a stored level of 0 still
// counts.
constexpr uint16_t defined = 0x100;
constexpr uint32_t marks = prog_highlight_mark | prog_lowlight_mark;
constexpr int blind_lamp = 52;

bool position(const ChannelSlot& s) { return attribute_type_of(s.attribute & 63) == attribute_type_position; }
bool in_step(const ChannelSlot& head) { return !(head.selection_flags & prog_out_of_step); }

// A head's channels follow each other from head.channel, so the slot passed in must be the head's
// first one. Channels without a personality are skipped.
template <typename F>
void each_channel(ChannelSlot& head, F f) {
    const uint32_t count = head_channel_count(head.channel);
    for (uint32_t k = 0; k < count; ++k)
        if (ChannelSlot* c = slot_of(head.channel + k); c && c->personality) f(*c);
}

void highlight_head(ChannelSlot& head) {
    each_channel(head, [](ChannelSlot& c) {
        // A channel that has a locate value but no highlight value stays unmarked. Position is
        // left out, so highlighting does not mark pan or tilt.
        if (!position(c) && ((c.high_light & defined) || !(c.locate_value & defined))) c.selection_flags |= prog_highlight_mark;
    });
}

void lowlight_head(ChannelSlot& head) {
    each_channel(head, [](ChannelSlot& c) {
        // Attribute 0 is marked even when it has no lowlight value of its own.
        if (!position(c) && ((c.low_light & defined) || c.attribute == 0)) c.selection_flags |= prog_lowlight_mark;
    });
}

}  // namespace

void compute_highlight_marks() {
    const uint16_t state = selection_state.highlight_state;
    if (state == 0 && last_state_seen == 0) return;
    // Both lists are cleared, since a channel can be in one and not the other, and this comes
    // before the test for state 0 so that switching off removes the marks too.
    for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) s->selection_flags &= ~marks;
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) s->selection_flags &= ~marks;
    last_state_seen = state;
    if (state == 0) return;
    const uint16_t mode = console_settings.highlight_mode;
    const bool stepping = selection_state.stepping_active != 0;
    if (mode != 0) {
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
            if (!s->personality || s->head_offset != 0) continue;
            // State 2 lowlights the heads in step, and just while stepping. State 1 highlights
            // those in step and lowlights the rest unless bit 2 of the mode is set. Other states
            // lowlight them all.
            if (state == 2) {
                if (stepping && in_step(*s)) lowlight_head(*s);
            } else if (state == 1) {
                if (in_step(*s)) highlight_head(*s);
                else if (!(mode & 2)) lowlight_head(*s);
            } else {
                lowlight_head(*s);
            }
        }
        return;
    }
    if (!stepping) return;
    for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) {
        if (attribute_type_of(s->attribute & 63) != attribute_type_intensity) continue;
        // The out-of-step flag is read from the head's first channel: channel 105 with offset 4
        // leads to 101.
        const ChannelSlot* head = slot_of(s->channel - s->head_offset);
        const bool current = head && in_step(*head);
        if ((state == 2 && current) || (state != 2 && !current)) s->selection_flags |= prog_highlight_mark;
    }
}

void toggle_blind() {
    blind_mode = !blind_mode;
    set_key_lamp(blind_lamp, blind_mode ? 1 : 0);
    int fade = 0;
    if (command_line_text[0]) {
        float seconds = 0;
        // Seconds become update ticks at about 33.3 a second, so "2.5" gives 83. Text that is not
        // a positive number gives no fade, and the command line is cleared either way.
        if (std::sscanf(command_line_text, "%f", &seconds) == 1 && seconds > 0) fade = int(seconds * 33.3333f);
        clear_command_line();
    }
    programmer_sync_flags.channels_changed = true;
    request_programmer_update(fade);
}

void refresh_programmer_key_lamps() {
    // All of them go dark first, so at most the current mode's lamp is lit afterwards. The mask
    // below drops the other bits of command_mode before the comparison.
    for (int lamp : {lamp_move, lamp_copy, lamp_record, lamp_remove, lamp_select, lamp_set, lamp_include, lamp_undo})
        set_key_lamp(lamp, 0);
    switch (command_mode & 0x8ff) {
    case mode_record: set_key_lamp(lamp_record, 1); break;
    case mode_copy: set_key_lamp(lamp_copy, 1); break;
    case mode_move: set_key_lamp(lamp_move, 1); break;
    case mode_window: set_key_lamp(lamp_undo, 1); break;
    case mode_select: set_key_lamp(lamp_select, 1); break;
    case mode_set: set_key_lamp(lamp_set, 1); break;
    case mode_remove: set_key_lamp(lamp_remove, 1); break;
    case mode_include: set_key_lamp(lamp_include, 1); break;
    default: break;
    }
    const SelectionState& st = selection_state;
    set_key_lamp(programmer_lamp, programmer_slot_active ? 1 : 0);
    set_key_lamp(lamp_highlight, st.highlight_state ? 1 : 0);
    // SINGLE and ODD/EVEN share odd_even_index: 0 while stepping lights SINGLE, any other value
    // lights ODD/EVEN.
    set_key_lamp(lamp_single, st.stepping_active && st.odd_even_index == 0 ? 1 : 0);
    set_key_lamp(blind_lamp, blind_mode ? 1 : 0);
    set_key_lamp(fan_lamp, programmer_fan.fan_mode_on ? 1 : 0);
    set_key_lamp(lamp_odd_even, st.odd_even_index != 0 ? 1 : 0);
}
