#pragma once
// Control sync (message type 30): a Slave Control console tells its master which channels it
// wants to control (one head, the selection, the programmer's heads, a group, universes, every
// channel, the heads of a user or single channels); the master marks them as owned by that
// slave's link and may take them all back.
#include <cstdint>

constexpr int control_universe_count = 200;

enum ControlState : uint16_t {
    control_nothing = 0, control_one_head = 1, control_selected_heads = 2, control_programmer_heads = 3,
    control_group = 4, control_universes = 5, control_universes_b = 6, control_all = 7,
    control_changed_channels = 8, control_channels_in_use = 9, control_user_heads = 10, control_universes_c = 11,
};

// The slave's side.
extern uint16_t control_sync_state;
extern uint16_t control_universe_flags[control_universe_count];
extern uint16_t control_group_number;
// The master's side keeps the slave controlling each channel in its slot's channel_owner.
extern uint32_t controlling_console_ip;

int send_control_state(int link);
// On every open link to ip; the number of links that took it.
int send_control_state_to_ip(uint32_t ip);
int send_take_back(int link);
int take_back_all_channels();
void receive_control_state(int link, const uint8_t* message, uint32_t length);
void release_link_channels(int link);
bool link_sends_changed_channels();

void reset_control_sync();
