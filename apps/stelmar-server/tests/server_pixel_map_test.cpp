// The pixel maps go to the broadcast address of the interface the server has taken.
#include "apps/stelmar-server/network_choice.h"
#include "apps/stelmar-server/server_pixel_map.h"
#include "core/output/artnet.h"
#include "core/platform/socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace {

TEST(PixelMapNetwork, OpensOnTheServersInterfaceOnly) {
    int socket = create_socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(socket, 0);
    take_server_interface(0, 0);
    EXPECT_FALSE(open_pixel_map_network(socket));
    EXPECT_EQ(pixel_map_source_address(), 0u);
    take_server_interface(inet_addr("10.1.2.3"), inet_addr("255.255.0.0"));
    EXPECT_FALSE(open_pixel_map_network(0));
    ASSERT_TRUE(open_pixel_map_network(socket));
    EXPECT_EQ(pixel_map_source_address(), inet_addr("10.1.2.3"));
    EXPECT_EQ(artnet_state.broadcast_address, inet_addr("10.1.255.255"));
    // This state is global: the socket leaves it before being closed.
    artnet_state.socket = 0;
    take_server_interface(0, 0);
    close_socket(socket);
}

}  // namespace
