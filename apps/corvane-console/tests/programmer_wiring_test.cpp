// Start-up sizes the patch and the programmer for every universe the console runs, not for the
// single universe the show model starts with.
#include "apps/corvane-console/programmer_wiring.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/core_startup.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/head_macros.h"
#include "core/programmer/programmer.h"
#include "core/services/record_memory.h"
#include "core/show/channel_slots.h"
#include "core/show/object_store.h"
#include "core/show/patching.h"
#include "core/show/programmer_seam.h"
#include "core/show/selection.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {
// No engine runs here: the programmer's stack copy handed to it is freed by the test.
void drain_engine_queue() {
    for (engine::EngineCommand c;;) {
        engine::take_engine_command(c);
        if (c.type == 0) break;
        if (c.type == engine::cmd_load_playback) std::free(engine::get_pointer<void>(c, 1));
    }
}
}  // namespace

TEST(ProgrammerWiring, StartUpAllocatesThePatchForEveryUniverse) {
    connect_programmer_to_console();
    EXPECT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    EXPECT_FALSE(programmer_allocation_failed());
    EXPECT_EQ(patch_channel_count(), universe_count * 512);
    drain_engine_queue();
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

// The lamp keys and the keypad's "*++" reach the head macros, and the show model's value
// conversion is the programmer's head translation.
TEST(ProgrammerWiring, LampKeysAndKeypadShortcutsRunHeadMacros) {
    connect_programmer_to_console();
    ASSERT_EQ(call_hook(SubsystemHook::allocate_programmer), 1);
    Personality* spot = generic_spot_16ch();
    Personality* rgb = generic_rgb();
    ASSERT_EQ(patch_personality_at(1, 1, spot, "Spot"), 1);
    ASSERT_EQ(patch_personality_at(30, 2, rgb, "RGB"), 1);
    rebuild_patch_indexes();
    PersonalityMacro* m = new_personality_macro(5);
    std::strcpy(m->name, "Lamp On");
    m->channel_count = 1;
    m->step_count = 2;
    const uint8_t data[] = {1, 10, 222, 0, 0};   // the shutter: 222 for a second, then 0
    std::memcpy(m->data, data, sizeof data);
    spot->macros = m;

    EXPECT_EQ(call_hook(SubsystemHook::lamp_on_off, 1), 0);
    EXPECT_EQ(channel_slot_table[2].value, 222);
    EXPECT_TRUE(channel_slot_table[2].selection_flags & prog_head_macro);
    // A macro already runs: the shortcut starts nothing.
    select_head(1);
    EXPECT_EQ(call_hook_text(SubsystemHook::run_key_macro, "Lamp On"), 0);
    reset_head_macros();
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) s->selection_flags &= ~prog_head_macro;
    EXPECT_EQ(call_hook_text(SubsystemHook::run_key_macro, "Lamp On"), 1);
    EXPECT_EQ(call_hook(SubsystemHook::run_key_macro, 10, 300, 300, 1), 0);   // no name: nothing starts

    // The RGB head's red taken from a head without RGB mixing is inverted (cyan to red).
    EXPECT_EQ(convert_channel_value(1, 30, 77), 178);

    reset_head_macros();
    spot->macros = nullptr;
    free_personality_macro(m);
    drain_engine_queue();
    free_programmer();
    reset_channel_slots();
    clear_personality_list();
    reset_subsystem_hooks();
}
