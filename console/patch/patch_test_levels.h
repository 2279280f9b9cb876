#pragma once
// The PATCH window's channel test and head test: the tested channels get the test level in the
// engine's output after all other levels, every pass, until the test stops.
#include <cstdint>

// Encoder button 402: starts the test on the cursor's channel (Channels view) or head (Heads and
// DMX views), or stops it when it runs. 1.
int toggle_patch_test(uint16_t view);
int start_channel_test(uint32_t ch);
int start_head_test(uint32_t ch);
void stop_patch_test();
bool patch_test_running();
// The test level 0-255 and the channels under test, posted to the engine again.
uint8_t patch_test_level();
void set_patch_test_level(uint8_t level);
void refresh_patch_test_levels();
// Around a patch change the test is taken off the output and put back afterwards.
void suspend_patch_window_test();
void resume_patch_window_test();
