/*
 * Answers the wings' questions about the patch: how many heads there are, where the n-th one
 * starts, whether it is in the programmer and what legend it carries. install_wing_head_hooks
 * registers a lambda for each question. The programmer and legend lambdas reject channels that are
 * not valid before they call the functions above, which index the slot table unchecked. Channel 0
 * means there is no head.
 */
#include "core/show/wing_head_pages.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"

uint32_t patched_head_in_number_order(uint32_t i) {
    if (i >= patched_head_count || !head_start_order || !channel_slot_table) return 0;
    if (patch_sort_mode == 0) return head_start_order[i];
    // The sort works on a copy, so the shared start order stays as it is. Being stable, it keeps
    // heads with equal numbers in patch order: starts 1, 20, 40 numbered 7, 3, 3 come out as 20,
    // 40, 1.
    std::vector<uint32_t> heads(head_start_order, head_start_order + patched_head_count);
    std::stable_sort(heads.begin(), heads.end(), [](uint32_t a, uint32_t b) {
        return channel_slot_table[a].head_number < channel_slot_table[b].head_number;
    });
    return heads[i];
}

bool head_has_programmer_channels(uint32_t ch) {
    const Personality* p = channel_slot_table[ch].personality;
    // A slot without a personality counts as a single channel.
    const uint32_t channels = p ? p->channel_count : 1;
    for (uint32_t j = 0; j < channels && valid_channel(ch + j); ++j)
        if (channel_slot_table[ch + j].selection_flags & SEL_IN_PROGRAMMER) return true;
    return false;
}

bool wing_head_legend_text(uint32_t ch, bool selected, char* text, size_t size) {
    const ChannelSlot& s = channel_slot_table[ch];
    if (s.text[0]) std::snprintf(text, size, "%.31s", s.text);
    else std::snprintf(text, size, "H%u", unsigned(s.head_number));
    return (s.selection_flags & (selected ? SEL_SELECTED : SEL_IN_PROGRAMMER)) != 0;
}

void install_wing_head_hooks() {
    using H = SubsystemHook;
    set_subsystem_hook(H::wing_head_count, [](const HookArgs&) { return int(patched_head_count); });
    set_subsystem_hook(H::wing_head_channel, [](const HookArgs& a) {
        return a.a >= 0 ? int(patched_head_in_number_order(uint32_t(a.a))) : 0;
    });
    set_subsystem_hook(H::wing_head_in_programmer, [](const HookArgs& a) {
        return a.a > 0 && valid_channel(uint32_t(a.a)) && head_has_programmer_channels(uint32_t(a.a)) ? 1 : 0;
    });
    set_subsystem_hook(H::wing_head_legend, [](const HookArgs& a) {
        if (a.a <= 0 || !valid_channel(uint32_t(a.a)) || !a.out || !a.out_size) return 0;
        return wing_head_legend_text(uint32_t(a.a), a.b != 0, a.out, a.out_size) ? 1 : 0;
    });
}
