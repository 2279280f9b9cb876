#pragma once
// The stand-alone server has no console settings: its pixel-map output goes to the network of
// the host's first non-loopback interface (loopback alone when it has none).
#include "core/platform/network_interfaces.h"

#include <vector>

// The interface the pixel maps are sent on; a zero address when the host has none.
InterfaceAddress pixel_map_interface(const std::vector<InterfaceAddress>& interfaces);
// Takes that network as the Art-Net network and opens the Art-Net socket; false when none opens.
bool open_pixel_map_network();
