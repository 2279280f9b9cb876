// The automatic choice of the interface: 2.x before 10.x before the last usable entry, never a
// down interface, 0.0.0.0 or 127.0.0.1, and 127.0.0.1 / 255.0.0.0 when nothing else is there.
#include "core/platform/network_interfaces.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

// Builds one list entry from dotted text. inet_addr gives both words in network byte order, the
// same form the expected values are compared in.
InterfaceAddress entry(const char* address, const char* mask, bool up = true) {
    InterfaceAddress a;
    a.address = inet_addr(address);
    a.mask = inet_addr(mask);
    a.up = up;
    return a;
}

TEST(DefaultInterface, PrefersTwoThenTenThenTheLastUsableEntry) {
    struct Case {
        std::vector<InterfaceAddress> interfaces;
        const char* address;
        const char* mask;
    };
    const std::vector<Case> cases = {
        {{}, "127.0.0.1", "255.0.0.0"},
        {{entry("127.0.0.1", "255.0.0.0"), entry("0.0.0.0", "0.0.0.0")}, "127.0.0.1", "255.0.0.0"},
        {{entry("127.0.0.1", "255.0.0.0"), entry("127.10.0.1", "255.255.255.0")}, "127.10.0.1", "255.255.255.0"},
        {{entry("192.168.1.4", "255.255.255.0"), entry("10.1.2.3", "255.0.0.0"), entry("172.16.0.2", "255.255.0.0")},
         "10.1.2.3", "255.0.0.0"},
        {{entry("2.0.0.9", "255.0.0.0"), entry("10.1.2.3", "255.0.0.0"), entry("2.0.0.7", "255.0.0.0")}, "2.0.0.7", "255.0.0.0"},
        {{entry("192.168.1.4", "255.255.255.0"), entry("172.16.0.2", "255.255.0.0")}, "172.16.0.2", "255.255.0.0"},
        {{entry("192.168.1.4", "255.255.255.0"), entry("2.0.0.5", "255.0.0.0", false)}, "192.168.1.4", "255.255.255.0"},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const InterfaceAddress chosen = default_interface_of(cases[k].interfaces);
        EXPECT_EQ(chosen.address, inet_addr(cases[k].address)) << k;
        // Checked apart from the address, so a mask taken from another entry fails too.
        EXPECT_EQ(chosen.mask, inet_addr(cases[k].mask)) << k;
    }
}

}  // namespace
