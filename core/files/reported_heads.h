#pragma once
// Heads that visualisers report by their own fixture names: the name is mapped onto a library
// head file (fixture_catalogues.h) and that head type patched, or moved, at the reported channel
// (mapped_heads.h). A name the library does not know is logged and shown as an error.
#include <cstdint>

// A Wyg patch: true when the name maps to a library head, whatever the patch then does. A name
// that maps to none is remembered in last_unmatched_vis_personality.
bool patch_visualiser_personality(uint32_t head_number, uint32_t channel, uint32_t channel_count, const char* name,
                                  uint16_t part);
// A Capture patch by manufacturer and fixture name; nothing for an empty one. True when patched
// or moved.
bool patch_capture_personality(uint32_t head_number, uint32_t channel, uint32_t channel_count, const char* manufacturer,
                               const char* name);
