#pragma once
// The legends and lamps of the playbacks on the panels and wings. So far only the wing section
// positions of a Wexley pair have theirs built here; the playbacks' own legends come later.
#include <cstdint>

// Playback p, 0-201 (10 + 24 x wing + position for the wing playbacks).
void update_playback_legend(uint32_t playback);
void update_all_playback_legends();
