#pragma once
// The texts pixel-map heads show: show texts 1 to 1000, numbered page × 256 + image. A head
// chooses one with two channels per text attribute; the BEAM and MEDIA windows store the typed
// command line there.
#include <cstdint>

struct ChannelSlot;

// The text a pixel-map head's channels choose for a text attribute (Gobo3 28: the channels at
// offsets 19 and 20, FX2 15: 23 and 24; their programmer values), page × 256 + image. -1 for
// another attribute, another head type or channels outside the head.
int32_t pixel_map_text_slot(const ChannelSlot* head, uint32_t attribute);
// A copy of text becomes the text of slot, the old one freed, and the change goes to the linked
// consoles. 0, with the slot unchanged, for a slot outside 1-1000 or when no copy could be made.
int store_media_text(int32_t slot, const char* text);
// SET of the typed command line as slot's text: "Text Page 0 Image 0 always blank" for slot 0,
// "Stored text" and the command mode cleared when stored. 1 when stored.
int store_typed_media_text(int32_t slot);
// The slot's text, null for none or a slot outside 1-1000.
const char* media_text(int32_t slot);
