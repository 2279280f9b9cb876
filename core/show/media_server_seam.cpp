#include "core/show/media_server_seam.h"

#include <cstring>
#include <strings.h>

MediaServerSeamState media_server_seam;

void clear_media_server_seam() { media_server_seam = MediaServerSeamState{}; }

int32_t add_media_server_entry(uint16_t type, const char* name, uint32_t count, uint32_t first_head, uint32_t option) {
    MediaServerSeamState& s = media_server_seam;
    const int32_t index = s.chosen_entry >= 0 ? s.chosen_entry : static_cast<int32_t>(s.entries.size());
    s.chosen_entry = -1;
    s.entries.push_back({type, name ? name : "", count, first_head, option, index});
    return index;
}

void select_media_server_entry(int32_t index) { media_server_seam.chosen_entry = index; }
int media_server_check_connection(int32_t) { return media_server_seam.answers ? 1 : 0; }
void media_server_request_refresh(int32_t) { ++media_server_seam.refreshes; }

void set_media_server_entry_address(int32_t, uint32_t address, bool enable) {
    media_server_seam.entry_address = address;
    media_server_seam.entry_enabled = enable;
}

namespace {

uint32_t find_recorded_node(const char* text, uint32_t* address) {
    uint32_t found = 0;
    for (size_t i = 0; text && i < media_server_seam.nodes.size(); ++i)
        if (strcasestr(media_server_seam.nodes[i].c_str(), text)) {
            if (found++ == 0 && address && i < media_server_seam.node_addresses.size())
                *address = media_server_seam.node_addresses[i];
        }
    return found;
}

NetworkNodeFinder node_finder = &find_recorded_node;

}  // namespace

void set_network_node_finder(NetworkNodeFinder finder) { node_finder = finder ? finder : &find_recorded_node; }

uint32_t find_network_node_by_name(const char* text, uint32_t* address) { return node_finder(text, address); }
