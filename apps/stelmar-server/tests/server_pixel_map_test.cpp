// The network the stand-alone server's pixel maps go to: the first interface off loopback.
#include "apps/stelmar-server/server_pixel_map.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

InterfaceAddress at(const char* address, const char* mask) {
    InterfaceAddress a;
    a.address = inet_addr(address);
    a.mask = inet_addr(mask);
    return a;
}

TEST(PixelMapInterface, TheFirstInterfaceOffLoopbackIsChosen) {
    EXPECT_EQ(pixel_map_interface({at("127.0.0.1", "255.0.0.0"), at("10.1.2.3", "255.0.0.0"), at("2.0.0.9", "255.0.0.0")}).address,
              inet_addr("10.1.2.3"));
    EXPECT_EQ(pixel_map_interface({at("127.0.0.1", "255.0.0.0")}).address, inet_addr("127.0.0.1"));
    EXPECT_EQ(pixel_map_interface({}).address, 0u);
    EXPECT_FALSE(open_pixel_map_network(0));
}

}  // namespace
