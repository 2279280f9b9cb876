// Patching through the connected console makes the new heads' automatic palettes, and unpatching
// takes the heads out of them again.
#include "apps/corvane-console/show_wiring.h"
#include "core/engine/engine_command.h"
#include "core/engine/engine_queues.h"
#include "core/heads/personality_registry.h"
#include "core/input/shell_state.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_seam.h"
#include "core/programmer/tests/test_head_types.h"
#include "core/show/channel_slots.h"
#include "core/show/group_seam.h"
#include "core/show/patch_window.h"
#include "core/show/patching.h"
#include "core/show/show_hooks.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Entries = std::vector<std::pair<uint32_t, int>>;

Entries entries_of(const char* name) {
    Entries e;
    Palette** slot = find_palette_by_name(name, 0, 2);
    for (uint32_t i = 0; slot && i < (*slot)->entry_count; ++i)
        e.emplace_back((*slot)->entries[i].channel, (*slot)->entries[i].level);
    return e;
}

// No engine runs here: the patch blocks handed to it are freed by the test.
void drop_engine_commands() {
    for (engine::EngineCommand c;;) {
        engine::take_engine_command(c);
        if (c.type == 0) break;
        if (c.type == engine::cmd_channel_patch || c.type == engine::cmd_channel_clear)
            std::free(engine::get_pointer<void>(c, 1));
    }
}

std::vector<std::string> position_names() {
    std::vector<std::string> n;
    for (const Palette* p : palette_tables[1])
        if (p) n.push_back(p->name);
    return n;
}

TEST(PaletteWiring, PatchedHeadsGetTheirAutomaticPalettesOnceAndLeaveThemWhenUnpatched) {
    console_settings = ConsoleSettings{};
    console_settings.universe_count = 1;
    clear_personality_list();
    ASSERT_TRUE(allocate_channel_slots());
    clear_palette_tables();
    connect_show_to_console();
    current_personality = make_test_head_type("Spot", {0, 4, 5});
    patch_window_options.auto_palettes = 8;   // positions

    ASSERT_EQ(patch_heads(2, 1, 0, 1, false, nullptr), 4u);
    const std::vector<std::string> names = {"centre", "far left", "far right", "far up", "far down",
                                            "left", "right", "up", "down"};
    EXPECT_EQ(position_names(), names);
    EXPECT_EQ(entries_of("far right"), (Entries{{2, 255}, {3, 128}, {5, 255}, {6, 128}}));
    for (const Palette* p : palette_tables[2]) EXPECT_EQ(p, nullptr);   // no colour asked for

    // A second run over the same heads adds nothing.
    const Entries before = entries_of("up");
    for (uint32_t head : {1u, 4u}) show_hooks().create_head_auto_palettes(head, 8);
    EXPECT_EQ(position_names(), names);
    EXPECT_EQ(entries_of("up"), before);

    ASSERT_EQ(unpatch_head(1, true), 1);
    EXPECT_EQ(entries_of("far right"), (Entries{{5, 255}, {6, 128}}));

    drop_engine_commands();
    patch_window_options.auto_palettes = 0;
    clear_palette_tables();
    reset_show_hooks();
    reset_channel_slots();
    clear_personality_list();
}

// A head patched where an unpatched one left room in the palettes joins them in place; the
// palettes it joins are announced all the same, so the peer consoles and the show's changed mark
// follow.
TEST(PaletteWiring, PalettesAHeadJoinsInPlaceAreAnnounced) {
    console_settings = ConsoleSettings{};
    console_settings.universe_count = 1;
    clear_personality_list();
    ASSERT_TRUE(allocate_channel_slots());
    clear_palette_tables();
    connect_show_to_console();
    static std::vector<uint16_t> announced;
    playback_hooks().palette_changed = [](uint16_t id) { announced.push_back(id); return 1; };
    current_personality = make_test_head_type("Spot", {0, 4, 5});
    patch_window_options.auto_palettes = 8;   // positions
    ASSERT_EQ(patch_heads(2, 1, 0, 1, false, nullptr), 4u);
    ASSERT_EQ(unpatch_head(1, true), 1);
    Palette** far_right = find_palette_by_name("far right", 0, 2);
    ASSERT_NE(far_right, nullptr);
    const Palette* before = *far_right;
    announced.clear();

    ASSERT_EQ(patch_heads(1, 7, 0, 3, false, nullptr), 7u);
    EXPECT_EQ(*far_right, before) << "the head joined in place";
    EXPECT_EQ(entries_of("far right"), (Entries{{5, 255}, {6, 128}, {8, 255}, {9, 128}}));
    const uint16_t id = uint16_t((*far_right)->id & 0x7fff);
    EXPECT_NE(std::find(announced.begin(), announced.end(), id), announced.end());

    drop_engine_commands();
    reset_playback_hooks();
    patch_window_options.auto_palettes = 0;
    clear_palette_tables();
    reset_show_hooks();
    reset_channel_slots();
    clear_personality_list();
}

}  // namespace

namespace {

// The outputs plan asks through the show model what a palette recorded for a channel, and the
// layout what length a head type's description gives.
TEST(ShowWiring, PaletteLevelsAndLengthTextsReachTheShowModel) {
    clear_palette_tables();
    connect_show_to_console();
    Palette* p = new_palette(2);
    p->id = 0x2003;
    p->entries[0] = {4, 120, 0, 0};
    p->entries[1] = {9, 0, 0, 0};
    palette_tables[1][2] = p;
    const ShowHooks& h = show_hooks();
    ASSERT_NE(h.palette_channel_level, nullptr);
    EXPECT_EQ(h.palette_channel_level(4, 0x8000 | 0x2003), 120);
    EXPECT_EQ(h.palette_channel_level(9, 0x8000 | 0x2003), 0);   // recorded at 0
    EXPECT_EQ(h.palette_channel_level(5, 0x8000 | 0x2003), -1);  // not in the palette
    EXPECT_EQ(h.palette_channel_level(4, 0x8000 | 0x2004), -1);  // no such palette
    ASSERT_NE(h.parse_length_metres, nullptr);
    EXPECT_FLOAT_EQ(h.parse_length_metres("1.5cm"), 0.015f);
    EXPECT_FLOAT_EQ(h.parse_length_metres("250"), 0.25f);
    clear_palette_tables();
    reset_show_hooks();
}

}  // namespace
