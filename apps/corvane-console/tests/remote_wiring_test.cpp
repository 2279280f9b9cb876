// The console's step command "K/..." goes out as OSC: the program's wiring joins the step texts to
// the OSC output, and oscdump on a loopback port prints the message.
#include <gtest/gtest.h>

#include "apps/corvane-console/console_wiring.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/tests/peer_tools.h"
#include "core/platform/socket.h"
#include "core/programmer/step_commands.h"
#include "core/remote/osc_output.h"
#include "core/remote/tests/osc_dump.h"

namespace {

TEST(RemoteWiring, StepOscCommandReachesOscDump) {
    if (!program_available("oscdump")) GTEST_SKIP() << "oscdump (liblo-tools) not installed";
    const uint16_t port = free_udp_port();
    use_loopback_osc_settings(port);
    connect_console_program();
    OscDump dump(port);

    EXPECT_EQ(run_step_macro_text(0, "K/pb/1,0.5,go"), 1);
    EXPECT_EQ(dump.line(1000), "/pb/1 fs 0.500000 \"go\"");
    EXPECT_EQ(run_step_macro_text(0, "K/pb/1 50"), 0);
    EXPECT_EQ(run_step_macro_text(0, "K/pb/2,2"), 1);
    EXPECT_EQ(dump.line(1000), "/pb/2 i 2");   // nothing came out in between

    close_osc_socket();
    reset_subsystem_hooks();
    reset_setup_values();
}

}  // namespace
