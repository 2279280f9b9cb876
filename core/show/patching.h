#pragma once
// Writing head types into the slot table and taking them out again: free-address searches, the
// extra DMX addresses of a head, DMX output off and on, moves, renumbering and repatching from the
// patch window's typed text, and unpatching.
#include <cstdint>

#include "core/heads/personality.h"

struct ChannelSlot;
struct Cue;

struct PatchAddressState {
    uint32_t next_address;
    int32_t step;
    bool relative;
    bool universe_relative;
    uint32_t current_universe;  // 0-based
};
extern PatchAddressState patch_address_state;

int patch_personality_at(uint32_t start, uint32_t head_number, Personality* p, const char* text);
// 0 for a missing head type or one without channels, else patch_personality_at.
int patch_personality_checked(uint32_t start, uint32_t head_number, Personality* p, const char* text);
int link_head_channels(uint32_t ch);
int link_all_head_channels();
int check_head_fits(uint32_t start, const Personality* p);
uint32_t find_free_address(uint32_t ch, const Personality* p);
uint32_t find_free_channels(uint32_t n, uint32_t start);
int link_extra_address(ChannelSlot* head, uint32_t old_address, uint32_t address, uint32_t index);
int unlink_extra_address(ChannelSlot* head, uint32_t address, uint32_t index);
int refresh_all_extra_address_links();
int refresh_extra_address_links(uint32_t ch);
int refresh_extra_address_links_of_head(uint32_t ch);
int set_extra_addresses_from_text(uint32_t head_start, const char* text);
int enable_head_output(uint32_t ch);
// Count channels from start marked replaceable (no DMX output until a report places the head
// again) or unmarked; the engine gets the change.
void set_channels_replaceable(uint32_t start, uint32_t count, bool replaceable);
// A visualiser re-sends the patch of universe u (0-based, low 7 bits): every head that starts in it
// loses its DMX output (replaceable) until a patch message places it again.
void mark_universe_heads_replaceable(uint32_t universe);
int move_head_from_text(ChannelSlot* head, bool text_given);
int set_extra_address_from_text(ChannelSlot* head, uint32_t index, bool text_given);
int set_head_number_from_text(ChannelSlot* head, bool text_given);
int repatch_head_from_text();
uint32_t find_head_by_type_and_number(const Personality* p, uint32_t head_number, uint16_t part_number);
int channel_unused_in_programming(uint32_t ch);
void remove_channel_from_programming(uint32_t ch);
int compact_cue_entries(Cue* cue);
void clear_channel_slot(uint32_t ch);
int unpatch_head(uint32_t ch, bool force);
int set_personality_names_from_file(Personality* p, const char* file_name);

// Moving and copying heads (head_moves.h).
#include "core/show/head_moves.h"
