#pragma once
// The consistency walk: a synchronised slave sends its master the change counters of its items a
// block at a time (type 31, core/net/consistency_message.h); the master resends every item whose
// counter differs and has the slaves remove what it does not hold. The master's own type-31
// messages announce a changed patch, after which its slaves fetch the show again. GUI thread only.
#include "core/net/consistency_message.h"

#include <cstdint>

extern uint32_t sync_mismatch_count;
constexpr double resync_cycle_ticks = 1999.998;   // a new walk at most every 60 s

// Sends the counters of count items of the kind from first; 1 when sent on a link.
int send_consistency_table(uint32_t count, uint16_t flags, uint16_t kind, uint32_t first);
// Whether a consistency table with these flags has a link to go to.
bool any_consistency_link(uint16_t flags);
// The receiver of type 31: a master compares a slave's counters, a slave takes its master's patch
// announcement.
void check_consistency(int link, const uint8_t* message, uint32_t length);
// One block of the walk per call on a synchronised slave; force starts a walk at once. 1 when a
// block was sent or nothing was due, 0 when a walk could not start yet.
int slave_resync_step(bool force);
void reset_consistency();
