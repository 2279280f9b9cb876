#pragma once
// Morphing a patched head into the patch window's current head type: the new head is patched in
// free room, takes the old head's programming channel by channel (matched by attribute and
// element, values mapped between the two types' ranges), groups and layout place, and then moves
// to the old address once the old head is unpatched.
#include <cstdint>

#include "core/heads/personality.h"

struct ChannelSlot;

int morph_head(uint32_t ch);
// Carries the programming of one head (or run of a head) onto another channel by channel; with
// rename_fx the FX entries are re-pointed instead of copied, with to_programmer the values go into
// the programmer instead of the show. 0 when either head is missing.
int morph_programming_between_heads(const ChannelSlot* old_head, const ChannelSlot* new_head, bool rename_fx,
                                    bool to_programmer);
int morph_head_to_element_head(uint32_t ch);
// The 256-entry value map from an old channel's ranges to a new channel's.
void build_morph_value_map(const Personality* old_type, uint16_t old_channel, const Personality* new_type,
                           uint16_t new_channel, uint8_t map[256]);
// Rewrites the stored values of a channel in palettes, cues and cue-stack override lists.
void remap_morphed_channel(uint32_t ch, const uint8_t map[256], bool to_programmer);
