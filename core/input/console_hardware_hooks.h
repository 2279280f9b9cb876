#pragma once
// Calls the console hardware gives a body: each is its own function so that a hardware build can
// fill it; on this platform none has an effect and each answers as the hardware does when idle.

void notify_settings_changed_hook_a();
void notify_settings_changed_hook_b();
// Console-core start; 1.
int platform_start_hook();
// The base task's "get sys info" stage.
void platform_sys_info_hook();
// Whether a hardware monitor supplied readings, and those readings (system and processor
// temperature in whole degrees, fan speed in rpm); none here.
bool hardware_monitor_has_readings();
void hardware_monitor_readings(int* system_temperature, int* processor_temperature, int* fan_rpm);
// The backup check; 0.
int platform_time_check_hook();
// After network settings were applied; 1.
int platform_network_applied_hook();
// Whether SETUP may ask for a show name; 1.
int platform_show_prompt_allowed();
// System-status texts of the hardware: kernel, interface addresses, wireless status (empty here).
const char* platform_status_text_a();
const char* platform_status_text_c();
const char* platform_status_text_d();
