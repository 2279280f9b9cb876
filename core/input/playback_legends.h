#pragma once
// The wing section positions' part of the playbacks' legends: while a Wexley pair shows a page,
// its section positions show the page's items instead of their playbacks.
#include <cstdint>

// Playback p, 0-201 (10 + 24 x wing + position for the wing playbacks): 1 when its position
// showed the section's page, 0 when the playback's own legend is to be built.
int update_wing_section_legend(uint32_t playback);
void update_wing_section_legends();
