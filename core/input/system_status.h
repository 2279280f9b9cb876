#pragma once
// The text of the setup window's "System status" view, item by item.
#include <cstdint>

constexpr int system_status_item_count = 210;

// What the status view reads from other subsystems; each returns 0 (or leaves the text empty)
// until its owner installs it.
struct SystemStatusSources {
    int (*active_playbacks)() = nullptr;
    int (*patched_channels)() = nullptr;
    int (*parameters)() = nullptr;
    int (*heads)() = nullptr;
    int (*used_count)(int item) = nullptr;            // items 23 to 35
    int (*highest_universe)() = nullptr;
    int (*network_state)() = nullptr;                  // 0 none, 1 master, 2 slave, 4 disabled
    int (*sync_failure_code)() = nullptr;              // 1 to 10, 0 none
    bool (*slave_synced)() = nullptr;
    bool (*connected_to_master)() = nullptr;
    int (*console_control_mode)() = nullptr;
    const char* (*show_name)() = nullptr;
    // The show saves' status texts: 16 last saved, 17 last auto backup, 18 last archived.
    const char* (*save_status_text)(int item) = nullptr;
    // Items whose whole text another subsystem builds (links, consoles, USB devices, Art-Net
    // nodes, trackers, modules); dst holds 256 bytes.
    void (*other_value)(int item, char* dst) = nullptr;
};
void set_system_status_sources(const SystemStatusSources& sources);

// Today's sunrise and sunset, seconds since 1970; written by the sunrise calculation.
extern int32_t sunrise_time;
extern int32_t sunset_time;

// what 0: the item's label; 1: its value; dst holds at least 256 bytes. Returns 1.
int format_system_status(int item, int what, char* dst);
