#pragma once
// The loaded head types, ids 1 to 99 (1 = the generic dimmer), kept in one list sorted by id.
#include <cstdint>

#include "core/heads/personality.h"

extern Personality* personality_list;
// The patch window's current head type (used by morphing); never evicted while it is current.
extern Personality* current_personality;

constexpr uint16_t max_personality_id = 99;
// The most channels one head type may have: it is patched into a single universe.
constexpr uint16_t head_channel_cap = 512;

int register_personality(const char* file_name, uint16_t* id, uint16_t channel_count, bool strict, Personality** out);
int release_unused_personality(Personality* p, bool announce);
int remove_personality_parts(Personality* p, bool announce);
int remove_personality(Personality* p, bool announce);
int unlink_personality(Personality* p, bool announce);
uint16_t next_free_personality_id();
Personality* find_personality_by_file(const char* text);
Personality* find_personality_by_id(uint16_t id);
// Frees every head type (a new show, tests).
void clear_personality_list();

// A head type in use: patched heads, the current head type, or another type's additional head.
bool personality_in_use(const Personality* p, const Personality* ignoring_owner = nullptr);

const char* personality_file_name(const Personality* p);
bool personality_is_bitmap(const Personality* p);
bool personality_is_generic_dimmer(const Personality* p);
