#include "core/programmer/show_patch_hooks.h"

#include "core/engine/engine_fx_copy.h"
#include "core/heads/attributes.h"
#include "core/programmer/step_timing.h"
#include "core/show/channel_slots.h"
#include "core/show/groups.h"

namespace {

int patched_channel_class(uint32_t ch) {
    if (!valid_channel(ch) || !channel_slot_table[ch].personality) return -1;
    return int(attribute_class_bits(channel_slot_table[ch].attribute));
}

const uint32_t* group_head_starts(uint16_t number, uint32_t* count) {
    const Group* g = group_at(number);
    if (count) *count = g ? g->member_count : 0;
    return g ? g->members : nullptr;
}

}  // namespace

void install_show_patch_hooks() {
    step_timing_hooks().channel_attribute_class = &patched_channel_class;
    engine::fx_copy_show_hooks().group_heads = &group_head_starts;
}
