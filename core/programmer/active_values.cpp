/*
 * Edits which channels are active in the programmer and whether their values are hard, choosing
 * channels by attribute mask and usually by the head selection. Most edits run between
 * begin_own_programmer_edit and finish, which closes the edit and reports it. Input capture takes
 * several calls: request_input_capture posts two engine requests and raises input_capture_pending,
 * the value receiver fills capture_values, and the state receiver stores values and states
 * together. grab_input_to_programmer then copies them into the selected channels and lowers the
 * flag.
 */
#include "core/programmer/active_values.h"

#include <algorithm>
#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_input_stats.h"
#include "core/heads/attributes.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/attribute_filter.h"
#include "core/programmer/copy_heads.h"
#include "core/programmer/palettes.h"
#include "core/programmer/undo.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/show/channel_slots.h"
#include "core/show/subselection.h"

bool input_capture_pending = false;

namespace {

// Captured input per channel (index channel - 1); channels never stored read as no input.
std::vector<uint8_t> captured_values, captured_states;
// The values of a capture waiting for its input check.
std::vector<uint8_t> capture_values;

// Shifting a 64-bit value by 64 or more is undefined, so such attributes give an empty mask, which
// remove_attributes_from_programmer turns down before it opens an edit.
uint64_t one_attribute(uint32_t attribute) { return attribute < 64 ? uint64_t(1) << attribute : 0; }

// Joins the two 32-bit words, the second as the high half: attribute 33 is bit 1 of words[1]. An
// attribute whose type has no mask gives an empty set.
uint64_t attribute_group(uint32_t attribute) {
    const AttributeMask* m = attribute_type_mask(attribute_type_of(attribute));
    return m ? uint64_t(m->words[1]) << 32 | m->words[0] : 0;
}

bool selected(const ChannelSlot& s) { return (s.selection_flags & SEL_SELECTED) != 0; }
bool outside_step(const ChannelSlot& s) { return (s.selection_flags & prog_out_of_step) != 0; }

// Closes the edit that the caller opened with begin_own_programmer_edit, so it must run once for
// each begin.
void finish(const char* message) {
    end_programmer_edit();
    post_command_line_message(message, false);
    call_hook(SubsystemHook::mark_all_windows_dirty);
    request_programmer_update(0);
}

// Clears the timed and recorded flags before activating; activate_head_channels_of_type skips this
// step and calls activate_programmer_channel directly.
void make_active(ChannelSlot& s) {
    s.selection_flags &= ~(prog_timed | prog_recorded);
    activate_programmer_channel(s.channel);
}

uint8_t captured_state(uint32_t ch) {
    return ch >= 1 && ch <= captured_states.size() ? captured_states[ch - 1] : input_state_none;
}

// A fine byte follows its coarse channel's input.
bool has_input(const ChannelSlot& s) {
    if (!(s.patch_flags & patch_fine)) return captured_state(s.channel) != input_state_none;
    const Personality* p = s.personality;
    // The attribute is checked against 64 before it indexes the map.
    if (!p || s.attribute >= 64 || p->coarse_channel_of[s.attribute] == no_channel_index) return false;
    // Steps back to the head's start, then out to the coarse channel: fine channel 104 at offset 3
    // with its coarse channel at offset 2 looks up 104 - 3 + 2 = 103.
    return captured_state(s.channel - s.head_offset + p->coarse_channel_of[s.attribute]) != input_state_none;
}

}  // namespace

int remove_channel_from_programmer_fx(uint32_t channel) {
    ChannelSlot* s = slot_of(channel);
    if (!s || !(s->selection_flags & prog_fx_driven)) return 0;
    // Kept in a local because the slot's pointer is cleared before the FX is marked as changed. If
    // the FX does not give the channel up, flag and pointer stay as they were.
    FxInstance* fx = s->programmer_fx;
    if (!remove_channel_from_fx(channel, fx)) return 0;
    s->selection_flags &= ~prog_fx_driven;
    s->programmer_fx = nullptr;
    mark_programmer_fx_changed(fx);
    return 1;
}

void remove_selected_heads_fx() {
    // Only the entry at offset 0 acts, so a head is handled once even when its other channels are
    // in the list too.
    for (const ChannelSlot* h = selected_head_list.first; h; h = h->next_selected)
        if (h->head_offset == 0 && h->personality) remove_head_fx_from_programmer(h->channel);
}

int remove_attributes_from_programmer(uint64_t mask) {
    if (!mask) return 0;
    begin_own_programmer_edit();
    // Without a selection the removal covers the whole patch, limited by the mask alone.
    const bool with_selection = selected_head_list.first != nullptr;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        if (!attribute_in(mask, s->attribute)) continue;
        if (with_selection && (!selected(*s) || outside_step(*s) || !channel_in_element_selection(s->channel))) continue;
        if (s->selection_flags & prog_in_programmer) remove_channel_from_programmer(s->channel, 0);
        // Runs even when the channel was not in the programmer: being driven by an FX is a
        // separate flag, which the call tests itself.
        remove_channel_from_programmer_fx(s->channel);
    }
    finish(with_selection ? "Removed attributes for selected channels from programmer" : "Removed attributes from programmer");
    return 1;
}

int remove_attribute_from_programmer(uint32_t attribute) { return remove_attributes_from_programmer(one_attribute(attribute)); }

int make_selected_heads_active(uint64_t mask) {
    if (!selected_head_list.first) {
        post_command_line_message("No heads selected", true);
        return 0;
    }
    begin_own_programmer_edit();
    for (ChannelSlot* h = selected_head_list.first; h; h = h->next_selected) {
        if (h->head_offset != 0 || !h->personality || outside_step(*h) || !channel_in_element_selection(h->channel))
            continue;
        uint32_t vdim = 0;
        const uint32_t n = h->personality->channel_count;
        for (uint32_t i = 0; i < n; ++i) {
            ChannelSlot* s = slot_of(h->channel + i);
            if (!s) break;
            // Remembers the last link met on the head, so the virtual dimmer is handled once,
            // after the loop.
            if (s->vdim_link) vdim = s->vdim_link;
            if (attribute_in(mask, s->attribute)) make_active(*s);
        }
        // The virtual dimmer stands in for intensity only when the mask holds attribute 0 and the
        // head has no coarse channel for it. A head with a real dimmer was already served by the
        // loop.
        ChannelSlot* v = slot_of(vdim);
        if (v && v->personality && attribute_in(mask, 0) && h->personality->coarse_channel_of[0] == no_channel_index)
            make_active(*v);
    }
    finish("Selected heads made active");
    return 1;
}

int activate_attribute(uint32_t attribute) { return make_selected_heads_active(one_attribute(attribute)); }

void activate_head_channels_of_type(uint32_t channel, uint32_t type) {
    const uint64_t mask = palette_type_attributes(int(type));
    const uint32_t start = head_base_channel(channel);
    const uint32_t count = head_channel_count(start);
    for (uint32_t k = 0; k < count; ++k) {
        const ChannelSlot* c = slot_of(start + k);
        if (!c || !c->personality) continue;
        if (attribute_in(mask, c->attribute)) activate_programmer_channel(c->channel);
        // Intensity also follows the link of the attribute 16 channel, whether or not the mask
        // holds 16. Only the low six bits are compared, so attribute 80 matches too.
        if (type == 1 && (c->attribute & 63) == 16 && c->vdim_link) activate_programmer_channel(c->vdim_link);
    }
    programmer_update_pending = true;
}

// Clearing programmer_half makes a value hard; the value itself is not touched. Unlike activation,
// an empty selection is no error here but means every channel in the programmer.
int make_selected_heads_hard_values(uint64_t mask) {
    begin_own_programmer_edit();
    if (selected_head_list.first) {
        for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected)
            if (!outside_step(*s) && (s->element == 0 || channel_in_element_selection(s->channel)) &&
                attribute_in(mask, s->attribute) && (s->selection_flags & prog_in_programmer))
                s->programmer_half = 0;
        finish("Selected heads made hard values");
    } else {
        // Membership in this list replaces the prog_in_programmer test of the branch above.
        for (ChannelSlot* s = programmer_list_first(); s; s = s->next_in_programmer)
            if (attribute_in(mask, s->attribute)) s->programmer_half = 0;
        finish("All active heads made hard values");
    }
    return 1;
}

int make_attribute_hard_values(uint32_t attribute) { return make_selected_heads_hard_values(one_attribute(attribute)); }

int remove_attribute_group_from_programmer(uint32_t attribute) {
    return remove_attributes_from_programmer(attribute_group(attribute));
}
int activate_attribute_group(uint32_t attribute) { return make_selected_heads_active(attribute_group(attribute)); }
int make_attribute_group_hard_values(uint32_t attribute) {
    return make_selected_heads_hard_values(attribute_group(attribute));
}

void store_captured_input(uint32_t first_channel, const uint8_t* values, const uint8_t* states, uint32_t count) {
    const uint32_t n = patch_channel_count();
    // A changed patch size discards everything stored before, so old input is not read under a new
    // channel count.
    if (captured_values.size() != n) {
        captured_values.assign(n, 0);
        captured_states.assign(n, input_state_none);
    }
    for (uint32_t i = 0; i < count && values && states; ++i) {
        const uint32_t ch = first_channel + i;
        // Tested per channel, so a block running past the end keeps its valid part: with n = 512,
        // first channel 510 and count 5, channels 510 to 512 are stored.
        if (ch < 1 || ch > n) continue;
        captured_values[ch - 1] = values[i];
        captured_states[ch - 1] = states[i];
    }
}

void grab_input_to_programmer() {
    if (!input_capture_pending) return;
    begin_own_programmer_edit();
    for (ChannelSlot* s = selected_head_list.first; s; s = s->next_selected) {
        if (outside_step(*s) || !channel_in_element_selection(s->channel)) continue;
        if (programmer_filter_on && !attribute_bit_test(s->attribute, &programmer_attribute_filter.filter)) continue;
        if (!has_input(*s)) continue;
        make_active(*s);
        s->programmer_half = 0;
        // A fine channel takes its own captured byte here, although its coarse channel decided
        // whether there is input.
        s->value = captured_values[s->channel - 1];
    }
    end_programmer_edit();
    request_programmer_update(0);
    post_command_line_message("Grabbed input to programmer", false);
    // Further calls return at the top until another request raises the flag.
    input_capture_pending = false;
}

int request_input_capture() {
    const uint32_t n = patch_channel_count();
    if (!n) return 0;
    // Starting from zeros keeps values of an earlier capture from standing in for channels that
    // get no answer this time.
    capture_values.assign(n, 0);
    // The check starts from zeros and marks every channel seen at full or at zero over its steps.
    const std::vector<uint8_t> zeros(n, 0);
    if (!engine::engine_post_read_dmx_input(0, n, input_capture_request)) return 0;
    if (!engine::engine_post_dmx_test_buffer(0, n, zeros.data(), n, uint16_t(engine::dmx_test_input_check | engine::dmx_test_restart),
                                             input_capture_request))
        return 0;
    // Raised only once both requests were accepted; the early returns leave the flag as it was.
    input_capture_pending = true;
    post_command_line_message("Capturing input to programmer for selected heads.", false);
    return 1;
}

void receive_captured_input_values(uint32_t first_channel, const uint8_t* values, uint32_t count) {
    for (uint32_t i = 0; values && i < count; ++i) {
        const uint32_t ch = first_channel + i;
        // Bounded by the size set at the request, so before the first request the vector is empty
        // and nothing is kept.
        if (ch >= 1 && ch <= capture_values.size()) capture_values[ch - 1] = values[i];
    }
}

void receive_captured_input_states(const uint8_t* states, uint32_t count) {
    if (!input_capture_pending || capture_values.empty()) return;
    // The smaller count bounds both arrays: 512 states against 500 waiting values store 500
    // channels.
    const uint32_t n = std::min<uint32_t>(count, uint32_t(capture_values.size()));
    store_captured_input(1, capture_values.data(), states, n);
}
