#pragma once
// Heads another system reports by head file (an RDM device, a visualiser, an imported patch
// list): the file's head type patched at the reported channel when the channel counts agree. A
// generic dimmer reported with more channels becomes that many single dimmers; any other count
// that differs patches nothing.
#include <cstdint>

#include "core/heads/personality.h"

// The last visualiser personality name no library head matched (the head editor offers it).
extern char last_unmatched_vis_personality[128];

// 1 when a head was patched; 0 when the head file does not load (logged), the counts differ
// ("Mismatch on channel count"), the head is there already, or for the dimmers of a wider report.
int patch_mapped_head(uint32_t head_number, uint32_t channel, const char* head_file, uint32_t channel_count,
                      const char* display_name, uint16_t part);
// The same for a head type already found (the count check and the dimmers as above).
int patch_mapped_type(Personality* p, uint32_t head_number, uint32_t channel, uint32_t channel_count,
                      const char* display_name, uint16_t part);
// The same with the next free head number, no name and no part.
int patch_head_file_at(uint32_t channel, const char* head_file, uint32_t channel_count);
// One head of type p at the channel: 0 when that very head is there already or it does not fit.
// A head of that type, number and part patched elsewhere moves here (1) when the room is free or
// holds only replaceable heads, except in the visualiser patch mode that asks for no moves.
int place_mapped_head(Personality* p, uint32_t head_number, uint32_t channel, uint32_t channel_count,
                      const char* display_name, uint16_t part);
