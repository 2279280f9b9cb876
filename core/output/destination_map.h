#pragma once
// Where a datagram for a multicast group really goes. Production leaves the map empty, so every
// group is its own destination; a test points a group at a loopback address and port instead, so
// the protocols that only ever speak to groups (Pathport, Keldnet) can be checked without
// multicast.
#include <cstdint>

struct GroupDestination {
    uint32_t address;   // network byte order
    uint16_t port;
};

// A target address of 0 removes the entry; a port of 0 keeps the protocol's port.
void set_group_destination(uint32_t group, uint32_t target, uint16_t port = 0);
void clear_group_destinations();
// The target set for the group, or the group itself on the protocol's port.
GroupDestination group_destination(uint32_t group, uint16_t port);
