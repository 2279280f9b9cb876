#pragma once
// Pages 0-500, each assigning a cue stack to every playback, and the current pages.
#include <cstdint>

struct CueStack;

constexpr int playback_count = 202;
constexpr uint16_t max_page_number = 500;

struct Page {
    CueStack* stacks[playback_count];
    uint32_t playback_words[playback_count];
    uint16_t fader_levels[playback_count];
    uint16_t flags;
    uint32_t first_word;
    uint32_t change_count;
    char name[16];
    uint32_t icon_id;   // 0: none; stays with the page number when its contents move or go
};

extern Page page_table[max_page_number + 1];
constexpr int current_page_count = 17;
extern uint16_t current_pages[current_page_count];
extern uint16_t extra_button_mode;
extern uint16_t extra_button_pages[9];
// The page the next page change takes instead of the one asked for (0: none).
extern uint16_t next_page_preset;

// A page is programmed when it has a name or any playback holds a stack.
bool page_is_programmed(const Page& page);
// Empties every page (change counters 1) and sets every current page to 1.
void clear_page_table();
// Clears every reference to the stack from the pages.
void remove_stack_from_pages(const CueStack* stack);
