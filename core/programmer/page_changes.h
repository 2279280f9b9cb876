#pragma once
// Changing and stepping pages: the main playbacks (page group 0) and each wing half (groups
// 1-16) page on their own, and the groups that follow a group change with it. An active or held
// playback keeps its stack across a page change and takes the new page's once released. GUI
// thread only.
#include <cstdint>

// The page group each group follows (0 for every group after a reset: the wing halves follow
// the main playbacks).
extern uint16_t page_group_links[17];
// Legends show the page number instead of stack names until this engine tick (0: none).
extern uint32_t page_banner_until_tick;

// Marks in a playback's wait flags for the next page change: let go of its stack, or take the new
// page's and start it. The page change clears both.
constexpr int32_t page_change_release_mark = 0x08, page_change_activate_mark = 0x10;

// Group above 16, page 0 or above 500: nothing.
void change_page(uint16_t group, uint16_t page);
// PREV PAGE and NEXT PAGE (291/293) and the wing page keys (396-399): one page down or up, or to
// the next used page when recording is off, in the playback start mode or with "Next Page
// changes to next used"; "Only one page programmed" when there is none.
void step_page(uint16_t group, uint32_t key);
void reset_page_changes();
