/*
 * Console hardware calls for a platform without that hardware: each returns a constant, writes
 * zeros or does nothing.
 */
#include "core/input/console_hardware_hooks.h"

void notify_settings_changed_hook_a() {}
void notify_settings_changed_hook_b() {}
int platform_start_hook() { return 1; }
void platform_sys_info_hook() {}
bool hardware_monitor_has_readings() { return false; }
// All three pointers are written without a check, so none may be null, even though there are no
// readings.
void hardware_monitor_readings(int* system_temperature, int* processor_temperature, int* fan_rpm) {
    *system_temperature = *processor_temperature = *fan_rpm = 0;
}
int platform_time_check_hook() { return 0; }
int platform_network_applied_hook() { return 1; }
int platform_show_prompt_allowed() { return 1; }
const char* platform_status_text_a() { return ""; }
const char* platform_status_text_c() { return ""; }
const char* platform_status_text_d() { return ""; }
