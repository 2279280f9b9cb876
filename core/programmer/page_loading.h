#pragma once
// Loading a page's stack into a playback, and the reload after a release. GUI thread.
#include <cstdint>

// The page's stack (or page 1's for a global playback) becomes the loaded stack and a copy goes
// to the engine; nothing changes when that stack is loaded from that page already.
void load_page_stack_into_playback(uint16_t p, uint16_t page);
// After a release: the stack of the page takes the playback's slot once its timed release ended.
void reload_playback_from_page(uint16_t p, uint16_t page);
// After a show load or a playback setup change: every playback is emptied and takes the stack
// the current page of its group assigns, so GO plays what the pages hold.
void reload_all_playback_pages();
