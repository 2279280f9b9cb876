#pragma once
// The patch window's tests: a head test brings one head up through the programmer (located, its
// intensity at the test level); a channel test brings one DMX channel up, a patched channel
// through the programmer at full, any other one straight in the engine's output at the test level
// under the grand master. GUI thread only.
#include <cstdint>

// The direct-test mark of ChannelSlot::selection_flags.
constexpr uint32_t prog_direct_test = 0x400;

extern uint16_t patch_test_level;   // set by the patch window; 255 at start
// "Test mode": while on, the direct channel tests of the other commands do nothing.
extern uint16_t console_test_mode;

struct PatchTestState {
    bool channel_test = false, head_test = false;
    uint32_t current = 0;
    int suspended = 0;              // 0 none, 1 channel test, 2 head test
    uint32_t direct_count = 0;      // channels carrying prog_direct_test
};
extern PatchTestState patch_test_state;

// grand master x test level / 256.
uint16_t direct_test_level();
// 0 for an unpatched channel.
int test_head(uint32_t channel);
uint32_t start_head_test(uint32_t channel);
uint32_t start_channel_test(uint32_t channel);
uint32_t stop_patch_test();
uint32_t move_patch_test(uint32_t channel);
uint32_t end_patch_test_at(uint32_t channel);
// Around patch changes.
void suspend_patch_test();
void resume_patch_test();
// 1 when switched on; 0 when switched off or in Test mode.
int toggle_channel_test(uint32_t channel, uint16_t level);
// 0 in Test mode.
int set_channel_test(uint32_t channel, uint16_t level);
int stop_all_patch_tests();
bool channels_under_direct_test();
// After the test level or the grand master changed.
void refresh_channel_test_levels();
