#pragma once
// Relocating what a playback holds: a page slot's stack moved or copied to another slot, and a
// running playback's whole state handed to another playback (also used by the page change to let
// a released stack fade out on a free playback). GUI thread.
#include <cstdint>

// 1 done; 0 refused, with the reason on the command line.
int move_playback(uint16_t source_page, uint16_t source, uint16_t destination_page, uint16_t destination);
int copy_playback(uint16_t source_page, uint16_t source, uint16_t destination_page, uint16_t destination);
// 1 when the source could be moved (or copied: a free stack number exists); else 0 with the
// reason on the command line. Asked before a full destination is emptied for it.
int playback_source_ready(uint16_t source_page, uint16_t source, bool move);
// The destination takes the source's stack, step, timing and engine slot; its own fader, test and
// flash levels stay. The source is left empty and inactive, keeping its loaded page.
void transfer_playback(uint16_t source, uint16_t destination);
// The highest-numbered playback (201 down to 0) with no stack and not running, other than
// except; 0xFFFF when there is none.
uint16_t highest_free_playback(uint16_t except);
