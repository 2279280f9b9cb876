/*
 * Passes patching's requests on to whatever is connected in the show hooks. Each function reads
 * its hook at the moment of the call, so a client connected later is used from then on; without
 * one, a call does nothing or returns -1 for an entry index and 0 otherwise.
 */
#include "core/show/media_server_seam.h"

#include "core/show/show_hooks.h"

int32_t add_media_server_entry(uint16_t type, const char* name, uint32_t count, uint32_t first_head, uint32_t option) {
    auto f = show_hooks().add_media_server_entry;
    return f ? f(type, name, count, first_head, option) : -1;
}

void select_media_server_entry(int32_t index) {
    if (auto f = show_hooks().select_media_server_entry) f(index);
}

int media_server_check_connection(int32_t index) {
    auto f = show_hooks().media_server_check_connection;
    return f ? f(index) : 0;
}

void media_server_request_refresh(int32_t index) {
    if (auto f = show_hooks().media_server_request_refresh) f(index);
}

void set_media_server_entry_address(int32_t index, uint32_t address, bool enable) {
    if (auto f = show_hooks().set_media_server_entry_address) f(index, address, enable);
}

void set_network_node_finder(NetworkNodeFinder finder) { show_hooks().find_network_node_by_name = finder; }

uint32_t find_network_node_by_name(const char* text, uint32_t* address) {
    // Without a finder or a text the address is left unwritten.
    auto f = show_hooks().find_network_node_by_name;
    return f && text ? f(text, address) : 0;
}
