#include "core/show/engine_post_seam.h"

#include <cstring>

#include "core/show/channel_slots.h"
#include "core/show/console_shell_seam.h"
#include "core/show/groups.h"

namespace {

std::deque<EnginePost>& recorded() {
    static std::deque<EnginePost> posts;
    return posts;
}

void record_post(EnginePost&& post) {
    // Bounded so a long test or benchmark run cannot grow it without end.
    if (recorded().size() >= 256) recorded().pop_front();
    recorded().push_back(std::move(post));
}

EnginePostHook post_hook = record_post;

void post(EnginePost&& p) { post_hook(std::move(p)); }

uint32_t intensity_channel_of_head(const ChannelSlot& slot) {
    const Personality* p = slot.personality;
    if (!p || !p->channels) return 0;
    const uint32_t start = slot.channel - slot.head_offset;
    for (uint32_t k = 0; k < p->channel_count; ++k)
        if (p->channels[k].attribute == 0) return start;
    return 0;
}

EngineChannelRecord channel_record(const ChannelSlot& s) {
    EngineChannelRecord r{};
    r.channel = s.channel;
    r.patch_flags = s.patch_flags;
    r.low_level = s.low_level;
    r.high_level = s.high_level;
    r.default_value = (s.patch_flags & 0x2) ? s.default_value : 0;
    r.extra_source = s.extra_source;
    r.curve = s.curve;
    r.pair_link = s.pair_link;
    r.fine_link = s.fine_link;
    r.intensity_channel = intensity_channel_of_head(s);
    r.attribute = static_cast<uint16_t>(s.attribute);
    r.offset = s.head_offset;
    return r;
}

}  // namespace

void set_engine_post_hook(EnginePostHook hook) { post_hook = hook ? hook : record_post; }

const std::deque<EnginePost>& recorded_engine_posts() { return recorded(); }
void clear_recorded_engine_posts() { recorded().clear(); }

int engine_post_channel_range(uint32_t first, uint32_t count) {
    EnginePost p{engine_command_channel_info, {}, {}, {}};
    const uint32_t total = patch_channel_count();
    for (uint32_t ch = first; ch < first + count && ch >= 1 && ch <= total; ++ch) {
        const ChannelSlot& s = channel_slot_table[ch];
        if (s.personality) p.channels.push_back(channel_record(s));
    }
    post(std::move(p));
    return 1;
}

int engine_post_clear_channel_range(uint32_t first, uint32_t count) {
    EnginePost p{engine_command_clear_channels, {}, {}, {}};
    const uint32_t total = patch_channel_count();
    for (uint32_t ch = first; ch < first + count && ch >= 1 && ch <= total; ++ch) p.cleared.push_back(ch);
    post(std::move(p));
    return 1;
}

int engine_post_channel_links(uint32_t first, uint32_t count) {
    EnginePost p{engine_command_channel_links, {}, {}, {}};
    const uint32_t total = patch_channel_count();
    for (uint32_t ch = first; ch < first + count && ch >= 1 && ch <= total; ++ch) {
        const ChannelSlot& s = channel_slot_table[ch];
        if (s.patch_flags & patch_extra_address) p.links.emplace_back(ch, s.extra_source);
    }
    post(std::move(p));
    return 1;
}

int engine_post_vdim_links(uint32_t) {
    EnginePost p{engine_command_vdim_links, {}, {}, {}};
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality && s->vdim_link) p.links.emplace_back(s->channel, s->vdim_link);
    post(std::move(p));
    return 1;
}

int send_patch_to_engine() {
    EnginePost p{engine_command_patch, {}, {}, {}};
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched)
        if (s->personality) p.channels.push_back(channel_record(*s));
    post(std::move(p));
    return 1;
}


int engine_post_remove_cue(uint32_t cue) {
    EnginePost p{engine_command_remove_cue, {}, {}, {}};
    p.argument = cue;
    post(std::move(p));
    return 1;
}

int engine_post_group(uint32_t n, uint32_t) {
    const Group* g = group_at(n);
    if (!g) return 0;
    EnginePost p{engine_command_group, {}, {}, {}};
    p.argument = n;
    p.members.assign(g->members, g->members + g->member_count);
    std::memcpy(p.name, g->name, sizeof p.name);
    post(std::move(p));
    return 1;
}

int engine_post_dimmer_curve(uint32_t number, const uint16_t* levels) {
    EnginePost p{engine_command_dimmer_curve, {}, {}, {}};
    p.argument = number;
    p.levels.assign(levels, levels + 256);
    post(std::move(p));
    return 1;
}
