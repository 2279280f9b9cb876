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
// An idle playback takes its current page's stack again (nothing for an active one).
void reload_inactive_playback(uint16_t p);
// After a multi-console item sync: idle empty playbacks take a stack their page now holds, and
// idle loaded ones whose page slot emptied are unloaded (global ones keep page 1's).
void sync_playbacks_to_pages();
// After the page or stack stores change: every idle playback whose stack is not its current
// page's takes that page's stack.
void reload_changed_inactive_playbacks();
