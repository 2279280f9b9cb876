#pragma once
// The stand-alone server's pixel-map output goes to the network of the server's interface
// (network_choice.h), as directed broadcast through the server's own Art-Net socket.
#include <cstdint>

// Sends the pixel maps through socket (bound to UDP 6454) to the broadcast address of the
// interface the server has taken; false when it has taken none or there is no socket.
bool open_pixel_map_network(int socket);
// The address the pixel maps are sent from, once the network is open; 0 before.
uint32_t pixel_map_source_address();
