#pragma once
// The console's reaction to a failing and returning mains supply, the end of remote control of
// another console, and the diagnostic words service staff type in the setup window.
#include <cstdint>

void handle_power_fail();
void handle_power_restored();
int stop_remote_control();
// 1 when the typed command line was a diagnostic word (and has been acted on).
int run_diagnostic_word();

// Debug logging switches; 8 logs the panel LEDs.
extern uint32_t debug_flags;
// SETUP's pending step while the power-fail question is open: its answer saves and shuts down.
constexpr int power_fail_dialog_state = 5;
constexpr uint32_t power_fail_delay_ticks = 7999;
constexpr uint32_t fast_power_fail_delay_ticks = 333;
