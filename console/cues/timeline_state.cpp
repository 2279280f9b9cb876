#include "console/cues/timeline_state.h"

TimelineState timeline_state;

void reset_timeline_state() { timeline_state = TimelineState{}; }
