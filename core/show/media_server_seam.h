#pragma once
// What patching asks of the media-server client and the network node list: registering a media
// server entry for patched media heads, choosing which entry the next registration fills, and
// finding the own media server's node. The client owns all of it; until it is wired these are
// recording stand-ins that tests read.
#include <cstdint>
#include <string>
#include <vector>

struct MediaServerEntryRequest {
    uint16_t type;
    std::string name;
    uint32_t count;
    uint32_t first_head;
    uint32_t option;
    int32_t index;  // the entry it filled
};

struct MediaServerSeamState {
    std::vector<MediaServerEntryRequest> entries;
    int32_t chosen_entry = -1;        // the entry the next registration fills, -1 the next free one
    std::vector<std::string> nodes;   // known network node names
    std::vector<uint32_t> node_addresses;
    bool answers = false;             // entries answer a connection check
    uint32_t refreshes = 0;
    uint32_t entry_address = 0;
    bool entry_enabled = false;
};
extern MediaServerSeamState media_server_seam;
void clear_media_server_seam();

// The entry index registered, -1 when none is free.
int32_t add_media_server_entry(uint16_t type, const char* name, uint32_t count, uint32_t first_head, uint32_t option);
void select_media_server_entry(int32_t index);
int media_server_check_connection(int32_t index);
void media_server_request_refresh(int32_t index);
void set_media_server_entry_address(int32_t index, uint32_t address, bool enable);
// The number of known network nodes whose name contains text (case ignored); the address of the
// first in address. The node list belongs to the DMX network layer, which installs its finder;
// until then the seam's own node names answer.
using NetworkNodeFinder = uint32_t (*)(const char* text, uint32_t* address);
void set_network_node_finder(NetworkNodeFinder finder);
uint32_t find_network_node_by_name(const char* text, uint32_t* address);
