/*
 * Changes palette names and programmer values on direct request: it renames a palette from the
 * typed text, takes the present output into the programmer, and turns the selected heads to the
 * opposite position. Grab and flip treat a channel alike: activate it, write its value, clear its
 * palette link and mark it for recalculation, with one programmer update requested at the end.
 * Grab works on the selected heads, or on the patched channels in the mask when nothing is
 * selected.
 */
#include "core/programmer/palette_tools.h"

#include "core/engine/engine_clock.h"
#include "core/heads/attributes.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/cue_ops.h"
#include "core/programmer/palettes.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/record_cues.h"
#include "core/show/channel_slots.h"
#include "core/show/subselection.h"

namespace {

constexpr uint32_t attr_pan = 4, attr_tilt = 5;

// With this option set, the other channels of a head the tool works on are activated too.
bool head_rule() { return programmer_options.activate_chans_head == 1; }

void raise_display_flags() { programmer_sync_flags.display_changed = programmer_sync_flags.values_changed = true; }

// One channel of the grab: its output level into the programmer; true when the value changed.
bool grab_channel(ChannelSlot& s, uint64_t mask, bool timed, bool with_head_rule) {
    bool changed = false;
    if (attribute_in(mask, s.attribute)) {
        // The readback is a 16-bit level and the programmer value takes its high byte: 0x80ff
        // gives 0x80.
        const uint8_t level = uint8_t(channel_readback_values(s.channel) >> 8);
        // This must be worked out before the writes below overwrite what it compares. A palette
        // link counts as a change even at an equal level, because the grab turns it into a hard
        // value.
        changed = !(s.selection_flags & prog_in_programmer) || s.value != level || s.programmer_half != 0;
        activate_programmer_channel(s.channel);
        s.value = level;
        s.programmer_half = 0;
        s.selection_flags &= ~(prog_recorded | prog_timed);
        if (timed) s.selection_flags |= prog_timed;
    } else if (with_head_rule && head_rule()) {
        activate_programmer_channel(s.channel);
        s.selection_flags &= ~(prog_timed | prog_recorded);
    }
    mark_channel_for_recalc(s.channel);
    return changed;
}

uint8_t flipped_pan(const ChannelSlot& s, bool pan_only) {
    const uint16_t range = s.personality ? s.personality->pan_range : 0;
    // In these cases the value is mirrored instead of shifted by half a turn: 200 becomes 55.
    if ((s.patch_flags & patch_fine) || pan_only || range == 0) return uint8_t(255 - s.value);
    // The DMX step of half a turn.
    const int step = 45900 / range;
    // A range of 540 gives a step of 45900 / 540 = 85, so 200 goes down to 115 and 100 goes up to
    // 185.
    return uint8_t((s.value > 128 ? s.value - step : s.value + step) & 0xff);
}

}  // namespace

int rename_palette(uint16_t id) {
    Palette** slot = palette_slot(id);
    if (!slot || !*slot) return 0;
    set_record_name((*slot)->name, command_line_text);
    palette_changed(id);
    return 1;
}

int grab_output_into_programmer(uint64_t mask, uint16_t fade) {
    if (fade) {
        // Earlier timed marks go first, so that only the channels grabbed now carry this fade.
        for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer) s->selection_flags &= ~prog_timed;
        if (Cue* c = programmer_cue) {
            c->int_in_fade = c->int_out_fade = c->pos_fade = c->colour_fade = c->beam_fade = fade;
            c->longest_fade = c->longest_total = fade;
        }
        programmer_fade_pending = true;
        // The end is kept on the engine's tick count, the clock apply_palette_to_selected_heads
        // compares it with.
        programmer_fade_end_tick = engine::engine_tick.load() + fade;
    }
    bool changed = false;
    // The head rule applies only to a selection; without one, channels outside the mask are not
    // touched.
    if (selected_head_list.first) {
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (!(s->selection_flags & prog_out_of_step) && channel_in_element_selection(s->channel))
                changed |= grab_channel(*s, mask, fade != 0, true);
    } else {
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
            if (attribute_in(mask, s->attribute)) changed |= grab_channel(*s, mask, fade != 0, false);
    }
    request_programmer_update(0);
    raise_display_flags();
    return changed ? 1 : 0;
}

void flip_selected_heads(bool pan_only) {
    for (ChannelSlot* h = selected_head_list.first; h; h = h->next_selected) {
        // Each head is handled once, from its first channel; the inner loop reaches the others by
        // offset.
        if (h->head_offset != 0 || !h->personality || (h->selection_flags & prog_out_of_step) ||
            !channel_in_element_selection(h->channel))
            continue;
        for (uint32_t i = 0; i < h->personality->channel_count; ++i) {
            ChannelSlot* s = slot_of(h->channel + i);
            if (!s) break;
            if (s->attribute == attr_pan || (s->attribute == attr_tilt && !pan_only)) {
                activate_programmer_channel(s->channel);
                s->programmer_half = 0;
                // Tilt is mirrored about the middle of its range, so 200 becomes 55.
                s->value = s->attribute == attr_pan ? flipped_pan(*s, pan_only) : uint8_t(255 - s->value);
                mark_channel_for_recalc(s->channel);
            } else if (head_rule()) {
                activate_programmer_channel(s->channel);
            }
        }
    }
    request_programmer_update(0);
}
