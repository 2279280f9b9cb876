/*
 * Defines the window's shared state and its reset.
 */
#include "console/cues/timeline_state.h"

#include "core/show/cue_table.h"

TimelineState timeline_state;

void reset_timeline_state() {
    // Freed first, as the assignment below nulls this owning pointer.
    free_cue(timeline_state.tracked_start_cue);
    timeline_state = TimelineState{};
}
