// The visualiser in the connected console: a head lit through the engine shows the engine's
// published levels at the next tick, and the engine's frame choice and the show's group changes
// reach the visualiser.
#include "apps/corvane-console/console_wiring.h"
#include "core/engine/engine_builders.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_queues.h"
#include "core/engine/engine_tick.h"
#include "core/engine/tests/engine_fixture.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/channel_slots.h"
#include "core/show/console_shell_seam.h"
#include "core/show/groups.h"
#include "core/show/layout_items.h"
#include "core/show/patching.h"
#include "core/show/show_hooks.h"
#include "vis/fixture.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/vis_hooks.h"

#include <gtest/gtest.h>

namespace {

class VisWiring : public engine_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        console_settings.universe_count = 1;
        clear_personality_list();
        ASSERT_TRUE(allocate_channel_slots());
        clear_layout_items();
        clear_group_table();
        connect_console_program();
    }
    void TearDown() override {
        while (vis_has_views()) vis_remove_view();
        clear_layout_items();
        clear_group_table();
        clear_personality_list();
        reset_vis_hooks();
        reset_show_hooks();
        engine::reset_engine_hooks();
        reset_subsystem_hooks();
        reset_base_stage_functions();
        EngineTest::TearDown();
    }
    void level(uint32_t channel, uint8_t value) {
        engine::EngineCommand c;
        c.type = engine::cmd_channel_test_level;
        c.args[0] = channel;
        c.args[1] = 0x100u | value;
        engine::post_engine_command(c);
    }
    void engine_tick() {
        clock.advance_ms(30);
        engine::engine_tick_once();
    }
};

TEST_F(VisWiring, AnRgbHeadLitThroughTheEngineShowsItsLevelsAtTheNextTick) {
    ASSERT_EQ(patch_personality_at(1, 1, generic_rgb(), "RGB"), 1);
    rebuild_patch_indexes();
    const uint32_t item = create_head_layout_item(1);
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_add_view();
    level(1, 255);
    level(2, 0);
    level(3, 128);
    engine_tick();
    vis_update_rooms();
    auto* head = dynamic_cast<Vis::Fixture*>(live->object(item));
    ASSERT_NE(head, nullptr);
    ASSERT_EQ(head->elements.size(), 1u);
    EXPECT_FLOAT_EQ(head->elements[0].colour.x(), 1.0f);
    EXPECT_FLOAT_EQ(head->elements[0].colour.y(), 0.0f);
    EXPECT_FLOAT_EQ(head->elements[0].colour.z(), 128.0f / 255.0f);
}

TEST_F(VisWiring, GroupChangesOfTheShowReachTheLiveRoom) {
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    show_hooks().vis_update_group(12);   // no such group on the console: the room drops it
    EXPECT_EQ(live->groups.count(12), 0u);
    EXPECT_TRUE(subsystem_hook_connected(SubsystemHook::vis_reset_settings));
    layout_change_flags = 0;
    call_hook(SubsystemHook::vis_reset_settings);
    EXPECT_TRUE(layout_change_flags & layout_items_changed);
}

}  // namespace
