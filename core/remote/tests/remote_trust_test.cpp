// Whom the remote inputs obey: nobody until an address is set up, then exactly those addresses.
#include "core/remote/remote_trust.h"

#include <gtest/gtest.h>

#include "core/input/setup_options.h"
#include "core/platform/socket.h"

namespace {

// Sets addresses through the setup values and asks after each change whether a source is obeyed.
// Both the numeric settings and the free-text list grant trust, and with nothing configured
// address 0 is refused too.
TEST(RemoteTrust, OnlyConfiguredAddressesAreObeyed) {
    reset_setup_values();
    const uint32_t a = make_ipv4(127, 10, 0, 2), b = make_ipv4(127, 10, 0, 3), c = make_ipv4(127, 10, 0, 4);
    EXPECT_FALSE(remote_source_trusted(a)) << "off until set up";
    EXPECT_FALSE(remote_source_trusted(0));

    set_setup_value(opt_playback_sync_ip, a);
    EXPECT_TRUE(remote_source_trusted(a));
    EXPECT_FALSE(remote_source_trusted(b));

    // The list mixes comma, space and semicolon, and its unusable entries must not spoil the good
    // ones.
    set_setup_text_value(177, "127.10.0.9, 127.10.0.3;bogus 300.1.1.1");
    EXPECT_TRUE(remote_source_trusted(b));
    EXPECT_FALSE(remote_source_trusted(c));
    set_setup_text_value(177, "127.10.0.33");
    EXPECT_FALSE(remote_source_trusted(b)) << "a longer address is another address";

    set_setup_value(opt_osc_tx_ip, c);
    EXPECT_TRUE(remote_source_trusted(c)) << "the OSC target is a configured peer";
    reset_setup_values();
}

}  // namespace
