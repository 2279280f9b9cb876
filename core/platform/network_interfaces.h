#pragma once
// The host's IPv4 interface addresses (address and mask in network byte order).
#include <cstdint>
#include <vector>

struct InterfaceAddress {
    uint32_t address = 0;
    uint32_t mask = 0;
    char name[16] = "";   // the interface's name, for binding a socket to it
    bool up = true;
};

std::vector<InterfaceAddress> host_interface_addresses();
// The interface a stand-alone program works on when nobody chose one: of the entries of
// interfaces that are up, other than 0.0.0.0 and 127.0.0.1, the last one whose first octet is 2,
// else the last whose first octet is 10, else the last of all; 127.0.0.1 / 255.0.0.0 when none.
InterfaceAddress default_interface_of(const std::vector<InterfaceAddress>& interfaces);
// 1 when some interface has an address entry with exactly this address and this mask, else 0.
int interface_has_address(uint32_t address, uint32_t mask);
// Name of the interface holding the address (any mask); false when no interface holds it.
bool find_interface_for_address(uint32_t address, char (&name)[16]);
// Ties a protocol socket to the interface holding own (network byte order), as every protocol
// socket of the console is, so it hears only the network the console is on: false when no
// interface holds own; a binding the system refuses is logged and the socket stays usable.
bool bind_socket_to_own_interface(int socket, uint32_t own, const char* protocol);
