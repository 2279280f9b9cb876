// Start-up sizes the patch and the programmer for every universe the console runs, not for the
// single universe the show model starts with.
#include "apps/corvane-console/programmer_wiring.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"
#include "core/input/core_startup.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_memory.h"
#include "core/show/channel_slots.h"

#include <cstdlib>

#include <gtest/gtest.h>

TEST(ProgrammerWiring, StartUpAllocatesThePatchForEveryUniverse) {
    connect_programmer_to_console();
    EXPECT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    EXPECT_FALSE(programmer_allocation_failed());
    EXPECT_EQ(patch_channel_count(), universe_count * 512);
    // No engine runs here: the programmer's stack copy handed to it is freed by the test.
    for (engine::EngineCommand c;;) {
        engine::take_engine_command(c);
        if (c.type == 0) break;
        if (c.type == engine::cmd_load_playback) std::free(engine::get_pointer<void>(c, 1));
    }
    free_programmer();
    reset_subsystem_hooks();
}

TEST(ProgrammerWiring, AFailedAllocationIsReportedForTheProgramToExit) {
    connect_programmer_to_console();
    fail_next_show_allocations(1);
    EXPECT_EQ(call_hook(SubsystemHook::allocate_programmer), 0);
    fail_next_show_allocations(0);
    EXPECT_TRUE(programmer_allocation_failed());
    EXPECT_NE(programmer_failure_exit_code, 0);
    free_programmer();
    reset_subsystem_hooks();
}
