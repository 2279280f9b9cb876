#pragma once
// What patching asks of the media-server client and the network node list: registering a media
// server entry for patched media heads, choosing which entry the next registration fills, and
// finding the own media server's node. The client and the node list sit above the show model;
// the calls go through the show hooks (core/show/show_hooks.h) and give nothing while those are
// not connected.
#include <cstdint>

// The entry index registered, -1 when none is free (or no client is connected).
int32_t add_media_server_entry(uint16_t type, const char* name, uint32_t count, uint32_t first_head, uint32_t option);
void select_media_server_entry(int32_t index);
// 1 when the entry's server answers.
int media_server_check_connection(int32_t index);
void media_server_request_refresh(int32_t index);
void set_media_server_entry_address(int32_t index, uint32_t address, bool enable);
// The number of known network nodes whose name contains text (case ignored); the address of the
// first in address. The node list belongs to the DMX network layer, whose finder the program's
// wiring installs; until then no node is known.
using NetworkNodeFinder = uint32_t (*)(const char* text, uint32_t* address);
void set_network_node_finder(NetworkNodeFinder finder);
uint32_t find_network_node_by_name(const char* text, uint32_t* address);
