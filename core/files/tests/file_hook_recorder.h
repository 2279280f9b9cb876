#pragma once
// The file tests' view of what the show files call outside the file layer: recording functions in
// every hook, a tick the test can set, the console shell's flags back to a plain console, and a
// real patch of plain test head types.
#include <cstdint>
#include <string>
#include <vector>

struct FileHookCalls {
    std::vector<std::string> status_file_names;
    std::string settings_changed;   // "ab" per settings record with the network group
    std::vector<std::string> extras_archived;
    uint32_t console_status_sent = 0;
    uint32_t failed_saves_told = 0;   // autosaves that ended without a new copy
    uint32_t windows_marked = 0;
    uint32_t holdoff_ticks_while_archiving = 0;   // the panels' keep-alive hold-off left then
    bool heads_expanding = false;
    std::string usb_stick_path;
    uint32_t engine_tick = 0;   // used when tick_from_clock is false
    bool tick_from_clock = true;
};
extern FileHookCalls file_hook_calls;

// Installs the recorders and empties the record; the console runs 64 universes, the save options
// are all off and the patch is 2048 empty channels.
void reset_file_hook_recorder();

// Ticks until the panels' keep-alive time-out counts again.
uint32_t keepalive_holdoff_ticks();

// The patch sized for `channels` channels, every one empty.
void test_patch_reset(uint32_t channels);
// A head of `channels` channels of the test head type `type_id` (made on first use) from start.
void test_patch_head(uint32_t start, uint16_t channels, uint16_t type_id);
