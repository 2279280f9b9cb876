#pragma once
// Testing a cue or a cue stack: it plays on a free playback at a test level without being put on
// any page (a tested cue through a temporary stack of its own). GUI thread.
#include <cstdint>

// Test levels are 0-256 (0 not tested, 256 full).
uint16_t get_cue_test_level(uint32_t cue);
bool get_cue_test_playback(uint32_t cue, int* playback);
uint16_t get_stack_test_level(uint32_t stack);
bool get_stack_test_playback(uint32_t stack, int* playback);

// 1 on success; level 0 stops the test. A retest ends a running test and starts it again.
int test_cue(uint32_t cue, uint16_t level, bool retest);
int test_cue_stack(uint32_t stack, uint16_t level, bool retest);
// The keypad's commands: the typed per cent on the command line, or start at full / stop.
int toggle_test_cue(uint32_t cue, bool retest);
int toggle_test_cue_stack(uint32_t stack, bool retest);
// Called when a playback lets its stack go.
int stop_stack_cue_test(uint32_t stack);
int stop_stack_test(uint32_t stack);

// The playback a test takes: no stack and no release running; 46-57 first while the second
// wing's mode word is 0, then 201 down to 0. -1 when none is free.
int find_free_test_playback();
// Forgets every test (show load and reset).
void reset_test_state();

// playback_state flags of a testing playback (the windows label it "Cue Store" / "Stack Store").
constexpr uint32_t playback_tests_cue = 0x1;
constexpr uint32_t playback_tests_stack = 0x2;
uint32_t playback_test_flags(uint16_t p);
