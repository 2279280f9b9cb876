/*
 * Reads which keys are down when a command key is pressed and turns them into the record options
 * in command_state, record_mode and record_cue_only, or into one attribute mask for the programmer
 * calls. The options are stored, so record_attribute_allowed and record_prompt_kind answer later
 * without asking whether the keys are still held. The two uses combine keys differently: for a
 * record, attribute keys held together add up, while a chord takes the first match in a fixed
 * order.
 */
#include "core/programmer/held_key_record.h"

#include "core/engine/engine_builders.h"
#include "core/heads/attributes.h"
#include "core/input/command_keys.h"
#include "core/input/command_line_messages.h"
#include "core/input/key_codes.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/active_values.h"
#include "core/programmer/fx_lists.h"
#include "core/programmer/programmer.h"
#include "core/programmer/programmer_snapshot.h"
#include "core/programmer/record_cues.h"

namespace {

// words[0] holds attributes 0 to 31 and words[1] the next 32, so bit 8 of words[1] becomes bit 40
// here and a plain shift by the attribute number finds it.
uint64_t bits_of(const AttributeMask& m) { return uint64_t(m.words[1]) << 32 | m.words[0]; }

struct HeldGroup {
    uint32_t key;
    const AttributeMask* mask;
    uint16_t group;
};
const HeldGroup held_groups[] = {
    {key_intensity, &intensity_attribute_mask, attribute_type_intensity},
    {key_position, &position_attribute_mask, attribute_type_position},
    {key_colour, &colour_attribute_mask, attribute_type_colour},
    {key_beam, &beam_attribute_mask, attribute_type_beam},
};

constexpr uint32_t key_plus = '+', key_minus = '-', key_slash = '/', key_star = '*';

}  // namespace

int apply_held_keys_to_record(bool copying) {
    CommandState& c = command_state;
    bool any = false;
    for (const HeldGroup& g : held_groups) any = any || key_held(g.key);
    // With no attribute key down the stored mask, groups and restricted flag stay as they were;
    // with one down the old mask is dropped first, so the new one holds just the keys held now.
    if (any) {
        c.record_attribute_mask = 0;
        c.record_attribute_groups = 0;
        for (const HeldGroup& g : held_groups)
            if (key_held(g.key)) {
                c.record_attribute_mask |= bits_of(*g.mask);
                c.record_attribute_groups |= g.group;
            }
        c.record_attribute_restricted = 1;
    }
    // One chain, so + wins over -, then /, then THRU. Star and FX are tested on their own and can
    // join any of them; star comes later, so with COPY its copy_kind 3 replaces the 6 set by +.
    if (key_held(key_plus)) {
        record_mode = 1;
        record_cue_only = false;
        if (copying) c.copy_kind = 6;
        clear_message();
    } else if (key_held(key_minus)) {
        record_mode = 2;
        record_cue_only = false;
        clear_message();
    } else if (key_held(key_slash)) {
        record_mode = 1;
        record_cue_only = true;
        clear_message();
    } else if (key_held(key_thru)) {
        // What every playback and the programmer put out comes into the programmer to record.
        engine::engine_post_snapshot_request(0xFFFF, 1, 0);
        clear_message();
    }
    if (key_held(key_star)) {
        c.copy_kind = 3;
        clear_message();
    }
    if (key_held(key_fx)) c.record_fx_only = 1;
    return 1;
}

uint64_t held_chord_attribute_mask() {
    if (key_held(key_position)) return bits_of(position_attribute_mask);
    if (key_held(key_colour)) return bits_of(colour_attribute_mask);
    if (key_held(key_beam)) return bits_of(beam_attribute_mask);
    if (key_held(key_all) || key_held(key_intensity)) return bits_of(intensity_attribute_mask);
    if (key_held(key_star)) return bits_of(all_attributes_mask);
    // The soft keys beside the encoders stand for the attributes the front window gives them.
    uint64_t mask = 0;
    // Unlike the keys above, soft keys held together add up. An answer outside 0 to 63 is dropped,
    // since it has no bit in the mask.
    for (int i = 0; i < 8; ++i) {
        if (!key_held(key_soft_l1 + uint32_t(i))) continue;
        const int attribute = call_hook(SubsystemHook::window_soft_key_attribute, i);
        if (attribute >= 0 && attribute < 64) mask |= uint64_t(1) << attribute;
    }
    return mask;
}

int activate_fx_in_programmer() {
    return engine::engine_post_snapshot_request(0xFFFF, snapshot_fx_only, 0);
}

int remove_held_attributes() {
    if (key_held(key_fx)) return release_fx_of_selected_heads();
    return remove_attributes_from_programmer(held_chord_attribute_mask());
}

int activate_held_attributes() {
    if (key_held(key_fx)) return activate_fx_in_programmer();
    const uint64_t mask = held_chord_attribute_mask();
    // An empty mask returns 0 before the programmer is touched.
    return mask ? make_selected_heads_active(mask) : 0;
}

int harden_held_attributes() {
    if (key_held(key_fx)) return 0;
    const uint64_t mask = held_chord_attribute_mask();
    return mask ? make_selected_heads_hard_values(mask) : 0;
}

bool record_attribute_allowed(uint32_t attribute) {
    // FX held at the command: only the FX go, no channel.
    if (command_state.record_fx_only) return false;
    if (!command_state.record_attribute_restricted) return true;
    // The range test must come first, because shifting a 64-bit value by 64 or more is undefined.
    return attribute < 64 && ((command_state.record_attribute_mask >> attribute) & 1) != 0;
}

// For example, record_mode 1 with cue only gives 5.
int record_prompt_kind() { return int(record_mode) | (record_cue_only ? 4 : 0); }

void end_record_command() {
    record_mode = 0;
    record_cue_only = false;
}
