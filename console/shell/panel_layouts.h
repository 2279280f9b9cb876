#pragma once
// The controls each panel mode draws around the console windows: keys, faders, encoders, labels
// and frames, placed from the window area, the panel size and the soft-button rows.

// Empties the item table and appends the mode's items; a mode above 18 leaves it empty.
void build_panel_items(int mode);
