/*
 * Reads the host's IPv4 addresses afresh for each query, picks a default interface from such a
 * list, and ties protocol sockets to the interface that holds the console's address. For the last,
 * the address is looked up to get a name and the socket is then bound to that name. Addresses and
 * masks stay in network byte order, so they compare directly and are converted only to look at an
 * octet.
 */
#include "core/platform/network_interfaces.h"

#include "core/input/console_log.h"
#include "core/platform/socket.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <ifaddrs.h>
#include <net/if.h>
#include <arpa/inet.h>
#include <netinet/in.h>

std::vector<InterfaceAddress> host_interface_addresses() {
    std::vector<InterfaceAddress> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return list;
    for (ifaddrs* i = all; i; i = i->ifa_next) {
        // ifa_addr is null for an interface without an address. One with several IPv4 addresses
        // gives an entry for each, all with the same flags.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        InterfaceAddress entry;
        entry.address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        if (i->ifa_netmask) entry.mask = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr;
        std::snprintf(entry.name, sizeof entry.name, "%s", i->ifa_name ? i->ifa_name : "");
        entry.up = (i->ifa_flags & IFF_UP) != 0;
        list.push_back(entry);
    }
    freeifaddrs(all);
    return list;
}

InterfaceAddress default_interface_of(const std::vector<InterfaceAddress>& interfaces) {
    const InterfaceAddress *last = nullptr, *first_choice = nullptr, *second_choice = nullptr;
    for (const InterfaceAddress& a : interfaces) {
        if (!a.up || a.address == 0 || a.address == htonl(INADDR_LOOPBACK)) continue;
        last = &a;
        const uint32_t first_octet = ntohl(a.address) >> 24;
        if (first_octet == 2) first_choice = &a;
        if (first_octet == 10) second_choice = &a;
    }
    if (const InterfaceAddress* chosen = first_choice ? first_choice : second_choice ? second_choice : last) return *chosen;
    InterfaceAddress loopback;
    loopback.address = htonl(INADDR_LOOPBACK);
    loopback.mask = htonl(0xff000000u);
    std::snprintf(loopback.name, sizeof loopback.name, "lo");
    return loopback;
}

int interface_has_address(uint32_t address, uint32_t mask) {
    for (const InterfaceAddress& a : host_interface_addresses())
        if (a.address == address && a.mask == mask) return 1;
    return 0;
}

bool find_interface_for_address(uint32_t address, char (&name)[16]) {
    if (address == 0) return false;
    for (const InterfaceAddress& a : host_interface_addresses()) {
        if (a.address != address) continue;
        std::snprintf(name, sizeof name, "%s", a.name);
        return true;
    }
    return false;
}

namespace {

// Each protocol says once per address that it stays closed: the sockets are retried every pass.
bool first_refusal(const char* protocol, uint32_t own) {
    static std::mutex lock;
    static std::map<std::string, uint32_t> refused;
    std::lock_guard<std::mutex> held(lock);
    // emplace leaves an existing entry alone, so added tells a protocol's first refusal from a
    // repeat. Only the latest address is kept: going from one address to another and back is
    // reported each time.
    auto [it, added] = refused.emplace(protocol, own);
    if (!added && it->second == own) return false;
    it->second = own;
    return true;
}

}  // namespace

bool bind_socket_to_own_interface(int socket, uint32_t own, const char* protocol) {
    char name[16];
    if (!find_interface_for_address(own, name)) {
        if (first_refusal(protocol, own))
            log_printf_plain("%s closed - no interface has the console's IP address", protocol);
        return false;
    }
    if (!bind_socket_to_interface(socket, name)) log_printf_plain("%s bind to interface %s failed", protocol, name);
    return true;
}
