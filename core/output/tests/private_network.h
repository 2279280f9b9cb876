#pragma once
// Tests that open real sockets run in a network namespace of their own: only a loopback
// interface (127.0.0.1/8), so nothing reaches a real network and parallel tests cannot meet.
#include <string>

// Moves the calling process into a new network namespace and brings up its loopback interface.
// False (with the reason) when that is not possible here, for example without root.
bool enter_private_network(std::string& why);

#define REQUIRE_PRIVATE_NETWORK()                                          \
    do {                                                                   \
        std::string why_;                                                  \
        if (!enter_private_network(why_)) GTEST_SKIP() << why_;            \
    } while (0)
