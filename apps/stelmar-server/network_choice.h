#pragma once
// The stand-alone server's network identity: the interface it works on, chosen automatically at
// start-up or by the operator from a list of the machine's interfaces. The choice moves
// everything on the network at once: the own address, mask and broadcast address of the DMX
// protocols, the address kept in the status file and the interface the CITP announcements and
// stream frames leave from.
#include "core/platform/network_interfaces.h"

#include <cstdint>
#include <vector>

// Makes this file the network identity the interface choice reads and writes
// (network_identity_hooks): the active address and take_server_interface.
void connect_server_network_identity();
// Makes address and mask (network byte order) the server's interface, then tells the follower.
void take_server_interface(uint32_t address, uint32_t mask);
// What moves with the interface beyond this file (the DMX input's sockets); null for nothing.
void set_server_interface_follower(void (*follower)(uint32_t address));
// The active address (network byte order), 0 before one is taken.
uint32_t server_interface_address();
// Its broadcast address (address OR NOT mask), where the DMX outputs send.
uint32_t server_broadcast_address();
