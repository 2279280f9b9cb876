#pragma once
// The stand-alone server has no console settings: its pixel-map output goes to the network of
// the host's first non-loopback interface (loopback alone when it has none), as directed
// broadcast through the server's own Art-Net socket.
#include "core/platform/network_interfaces.h"

#include <cstdint>
#include <vector>

// The interface the pixel maps are sent on; a zero address when the host has none.
InterfaceAddress pixel_map_interface(const std::vector<InterfaceAddress>& interfaces);
// Takes that network as the Art-Net network and sends through socket (bound to UDP 6454);
// false when the host has no IPv4 interface or there is no socket.
bool open_pixel_map_network(int socket);
// The address the pixel maps are sent from, once the network is open; 0 before.
uint32_t pixel_map_source_address();
