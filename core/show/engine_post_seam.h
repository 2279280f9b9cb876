#pragma once
// The patch changes the engine learns of that need more of the show model than a channel range:
// the extra-address and virtual-dimmer links, the whole patch and a group copy. Each builds its
// payload from the show's tables and queues it on the engine's command queue, through the
// engine's builders (core/engine/engine_builders.h, engine_stack_copy.h) where those read what the
// show holds. Plain channel ranges, cues and curves go to those builders directly. 1 when queued.
#include <cstdint>

// Engine command 46: the (channel, extra-address link) pairs of the channels of the range whose
// slot carries the extra-address mark, patched or not; the engine drops the links of the others.
int engine_post_channel_links(uint32_t first, uint32_t count);
// Engine command 49: the (channel, virtual-dimmer link) pairs of every patched channel that has
// one, the partners whose level scales each; the engine replaces its list. 0 when the list cannot
// be allocated or queued.
int engine_post_channel_pairs(uint16_t spare);
// The whole patch: every unbroken run of patched channels as a channel range, then every user
// curve n as dimmer curve n + 3 and curve n + 19, the numbers start-up gives them.
int send_patch_to_engine();
// Every channel cleared in the engine, before a new show's patch is sent: what the show before
// left on a channel goes, and a channel no head holds now goes out as 0.
int clear_all_channels_in_engine();
// Hands the engine its own copy of a group's members (after an automatic grid was built); 0 for
// no group.
int engine_post_group(uint32_t group, uint32_t unused);
