#pragma once
// The stand-alone server's network identity: the interface it works on, chosen automatically at
// start-up or by the operator from a list of the machine's interfaces. The choice moves
// everything on the network at once: the own address, mask and broadcast address of the DMX
// protocols, the address kept in the status file and the interface the CITP announcements and
// stream frames leave from.
#include "core/platform/network_interfaces.h"

#include <cstdint>
#include <vector>

// The machine's interface entries as the lists below read them: host_interface_addresses, unless
// a test hands a table of its own (null restores the host's).
std::vector<InterfaceAddress> listed_interfaces();
void set_interface_lister(std::vector<InterfaceAddress> (*lister)());
// Makes address and mask (network byte order) the server's interface, then tells the follower.
void take_server_interface(uint32_t address, uint32_t mask);
// What moves with the interface beyond this file (the DMX input's sockets); null for nothing.
void set_server_interface_follower(void (*follower)(uint32_t address));
// The active address (network byte order), 0 before one is taken.
uint32_t server_interface_address();
// Its broadcast address (address OR NOT mask), where the DMX outputs send.
uint32_t server_broadcast_address();
// The automatic choice among the interfaces that are up (choose_default_interface), taken.
void choose_server_interface(const std::vector<InterfaceAddress>& interfaces);
