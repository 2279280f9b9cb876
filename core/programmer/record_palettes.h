#pragma once
// Recording the programmer into palettes (record, merge, remove), spreading a palette to the other
// heads of the recorded head types, and bringing cues that refer to palettes up to date.
#include <cstdint>

// The console options palette recording reads, as stored.
struct PaletteOptions {
    uint16_t recording_to_palettes = 0;   // "Recording to Palettes": 0 Only selected heads, 1 All heads in programmer
    uint16_t expand_to_same_type = 0;     // "Expand Palettes to same head type": 0 No, 1 Cols & Beams, 2 Pos, Col, Beams
};
extern PaletteOptions palette_options;
// "Recorded Palette entry COL 1" and the like after a record.
extern char palette_record_message[64];

// Records the recordable channels whose attribute is in mask into palette id; 0 for an invalid
// type, remove mode on an empty slot, or when memory runs out (the old palette then stays).
int record_palette_entry(uint16_t id, uint64_t mask, bool all_heads);
int expand_palette_to_same_head_type(uint16_t id, uint64_t mask);
// The icon a new colour palette gets: the stock colour nearest the one mixed colour of the heads
// it would record, or the stock pair nearest their two colours; 0 for more colours or none.
uint32_t mixed_colour_icon_of_selection(uint64_t mask);
// The icon a new beam palette gets: the icon of the gobo (or gobo rotation) range the first
// recorded head's gobo wheel 1, 2 or 3 stands in; 0 when none has one.
uint32_t gobo_range_icon_of_selection(uint64_t mask);
void expand_all_palettes_to_same_head_type(uint64_t mask);
// After a patch series: the palettes spread to the new heads when the expand option asks for it.
void expand_palettes_after_patch();
// The automatic palettes of one head, or of each part of a multi-part head; 0 when flags is 0.
int create_auto_palettes_for_head(uint32_t channel, uint32_t flags);
// Every entry of the cue that refers to a palette takes the palette's value; 0 when a reference
// names an empty slot (the cue is then left as it was from that entry on).
int refresh_cue_palette_values(uint16_t cue);
// After a show load: every cue's palette references take the palettes' values again (as the
// loaded palettes hold them), without announcing the cues as edits. 1.
int refresh_all_cue_palette_values();
// Heads that refer to the palette (reference word, id with bit 15) in the cue for one of their
// channels take it for all the palette holds of them: their other channels in the cue without a
// reference refer to it, those missing are added from the referring channel; then the cue takes
// the palette's values. Always 0.
int expand_palette_into_cue(uint16_t cue, uint16_t reference);
// The same in every cue (1-5000) that exists; 1.
int expand_palette_into_all_cues(uint16_t reference);
// Every palette of the intensity, position, colour and beam tables in turn, with a progress
// message for each; 1.
int expand_all_palettes();
