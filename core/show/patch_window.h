#pragma once
// Patching from the patch window: one head of any layout, a series of heads at a start address
// with a channel step, and the typed patch command ("5@2-1", "10>20@1", theatre syntax).
#include <cstdint>

#include "core/heads/personality.h"

// The patch window's message text ("Patched %i %s") and its one-number-per-head choice.
extern char patch_window_message[200];
extern bool patch_one_number_per_head;
// The pixel-map grid whose heads the pixel-map grid window patches: pixel-map heads are named
// "PixMap<grid>" after it, which ties them to that grid.
extern uint32_t current_pixmap_grid;

int patch_head(uint32_t start, uint32_t head_number, Personality* p);
int patch_head_and_notify(uint32_t start, Personality* p, uint32_t head_number);
// The same for a virtual dimmer: no layout item of its own.
int patch_virtual_dimmer_head(uint32_t start, Personality* p, uint32_t head_number);
// Tells the engine, the Capture link and the panel about a head patched at start; a caller that
// names, inverts or swaps the head's channels after patch_head calls it once they are set.
void notify_head_patched(uint32_t start, Personality* p);
// Patches n heads of the current head type; the start of the last head, 0 when it (or its extra
// addresses) failed or the series ran out of room. Running out of room still rebuilds the indexes,
// and the heads that went in stay.
uint32_t patch_heads(uint32_t n, uint32_t start, uint32_t step, uint32_t first_number, bool search_free,
                     const char* extra_text);
// As patch_heads, with the count, numbers and address read from the command line.
uint32_t patch_heads_from_text(uint32_t default_channel, uint32_t default_universe);
// Loads the head file of that name, makes it current and patches n heads from the address
// (channel 1 of the universe when no channel is given, channel 1 when neither).
uint32_t patch_heads_by_file(const char* name, uint32_t n, uint32_t universe, uint32_t channel, uint32_t first_number);
// The own media server in the first universe without output; the head number used, 0 on failure.
uint32_t patch_stelmar_server(int32_t entry);
// n pixel-map heads (at most 8) from the newest pixel-map head file; the head number, 0 on failure.
uint32_t patch_pixel_map_heads(uint32_t n, uint32_t number, int32_t entry);
