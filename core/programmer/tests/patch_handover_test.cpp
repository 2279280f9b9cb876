#include <vector>

#include "core/engine/engine_builders.h"
#include "core/engine/engine_command.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/patch_handover.h"
#include "core/programmer/programmer.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/show_patch_hooks.h"
#include "core/programmer/step_timing.h"
#include "core/programmer/engine_fx_copy.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/programmer/cue_stack_edit.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/object_store.h"
#include "core/show/patching.h"
#include "core/show/engine_post_seam.h"
#include "core/show/programmer_seam.h"

namespace {

using namespace engine;

class PatchHandover : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        dimmer = make_type("Dim", {0});
        rgb = make_type("RGB", {16, 17, 18}, person_rgb_mixing);
    }
    Personality *dimmer = nullptr, *rgb = nullptr;
};

TEST_F(PatchHandover, FullPatchGoesToTheEngineAsRunsOfChannels) {
    for (uint32_t ch = 1; ch <= 12; ++ch) patch(ch, ch, dimmer);
    patch(20, 20, dimmer);
    patch(21, 21, dimmer);
    install_engine_patch_handover();
    take_commands();
    send_patch_to_engine();
    const auto cmds = take_commands();
    std::vector<std::vector<uint32_t>> runs;
    for (const auto& t : cmds)
        if (t.command.type == cmd_channel_patch) {
            runs.emplace_back();
            for (const CueEntry& e : t.entries) runs.back().push_back(e.channel);
        }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].size(), 12u);
    EXPECT_EQ(runs[0].front(), 1u);
    EXPECT_EQ(runs[1], std::vector<uint32_t>({20, 21}));

    // A single patched channel reaches the engine the same way.
    engine::engine_post_channel_range(20, 2);
    EXPECT_EQ(count_of(take_commands(), cmd_channel_patch), 1);
}

TEST_F(PatchHandover, HeadNumberRangeEndsAtTheNextHeadType) {
    for (uint32_t h = 5; h <= 8; ++h) patch(h, h, dimmer);
    for (uint32_t h = 9; h <= 12; ++h) patch(h * 3, h, rgb);
    EXPECT_EQ(find_head_number_range_end(5), 8u);
    EXPECT_EQ(find_head_number_range_end(9), 12u);
    EXPECT_EQ(find_head_number_range_end(3), 3u);   // no such head
    EXPECT_EQ(find_head_channel_by_number(10), 30u);
}

TEST_F(PatchHandover, SpecialCuesOverrideAndHeadsWithoutLowlightGetBlue) {
    patch(1, 1, rgb);
    patch(10, 2, make_type("CMY", {16, 17, 18}));
    patch(20, 3, dimmer);
    rgb->channels[0].lowlight = 0x100 | 7;   // the head type names one lowlight value
    refresh_head_attribute_info(0);
    EXPECT_EQ(at(1).low_light, 0x107);
    EXPECT_EQ(at(3).low_light & 0x100, 0);   // the head has one: no default colour
    EXPECT_EQ(at(10).low_light, 0x1ff);
    EXPECT_EQ(at(11).low_light, 0x1ff);
    EXPECT_EQ(at(12).low_light, 0x100);

    Cue* c = new_cue(9, 1, 0);
    c->entries[0] = {20, 99, 0, 0};
    cue_table[9] = c;
    show_settings.lowlight_cue = 9;
    refresh_head_attribute_info(0);
    EXPECT_EQ(at(20).low_light, 0x100 | 99);
}

TEST_F(PatchHandover, PixelMapHeadTakesItsGridNumberAsSpecialValues) {
    ASSERT_EQ(patch_personality_at(1, 1, dimmer, "PixMap 7"), 1);
    patch(5, 2, dimmer);
    patch(6, 3, dimmer);
    rebuild_patch_indexes();
    at(1).patch_flags |= 0x10000;   // the pixel-map attribute bits
    grid_table[7] = new_grid(7, 2, 2, 2);
    refresh_head_attribute_info(0);
    EXPECT_EQ(at(1).locate_value, 0x107);
    EXPECT_EQ(at(1).default_value, 0x107);
    EXPECT_EQ(at(1).high_light, 0x107);
    EXPECT_EQ(at(1).low_light, 0x107);

    // Without grid 7 the largest group's automatic grid stands in.
    clear_grid_table();
    Group* small = new_group(1, 1);
    small->members[0] = 5;
    group_table[1] = small;
    Group* big = new_group(3, 2);
    big->members[0] = 5, big->members[1] = 6;
    group_table[3] = big;
    refresh_head_attribute_info(0);
    EXPECT_EQ(at(1).locate_value, 0x100 | 103);
}

// Patch a dimmer and an RGB head, set levels, record a cue into a stack: what the engine is
// handed for the programmer and what the stack's cue holds. Playing the stack through the
// engine follows once the playback control is merged.
TEST_F(PatchHandover, DimmerAndRgbHeadFromProgrammerIntoAStack) {
    install_engine_patch_handover();
    patch(1, 1, dimmer);
    patch(2, 2, rgb);
    send_patch_to_engine();
    EXPECT_EQ(count_of(take_commands(), cmd_channel_patch), 1);   // channels 1-4 in one run

    select({1, 2});
    set_selected_heads_attribute(0, 255, nullptr, 1);
    set_selected_heads_attribute(16, 0, nullptr, 1);     // red full (Cyan 0)
    set_selected_heads_attribute(17, 255, nullptr, 1);   // no green
    set_selected_heads_attribute(18, 128, nullptr, 1);
    auto cmds = take_commands();
    const auto* list = last_of(cmds, cmd_playback_channel_list);
    ASSERT_NE(list, nullptr);
    std::vector<std::pair<uint32_t, int>> sent;
    for (const CueEntry& e : list->entries) sent.emplace_back(e.channel, e.level);
    EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, int>>{{1, 255}, {2, 255}, {3, 0}, {4, 127}}));
    EXPECT_EQ(count_of(cmds, cmd_activate_playback), 1);

    ASSERT_EQ(record_into_cue(1, 0), 1);
    ASSERT_EQ(store_cue_in_stack(1, 1, false), 1);
    const CueStack* stack = cue_stack_table[1];
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->step_count, 1);
    const Cue* cue = cue_table[stack->steps[0].cue_number];
    ASSERT_NE(cue, nullptr);
    ASSERT_EQ(cue->entry_count, 4u);
    EXPECT_EQ(cue->entries[0].level, 255);
    EXPECT_EQ(cue->entries[1].level, 255);
    EXPECT_EQ(cue->entries[3].level, 127);
}

}  // namespace

namespace {

// The step timing's time group of a channel and the FX copy's group members come from the patch
// and the group table.
TEST_F(PatchHandover, StepTimingAndFxCopiesReadThePatchAndGroups) {
    patch(1, 1, dimmer);
    patch(10, 2, rgb);
    install_show_patch_hooks();
    // A channel time of a patched channel sets the flags of its time group; others set none.
    const struct { uint32_t channel; uint32_t flags; } cases[] = {
        {1, 0x21},    // intensity
        {11, 0x84},   // colour
        {5, 0},       // not patched
        {0, 0},
        {patch_channel_count() + 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        Cue* cue = new_cue(1, 1, 1);
        cue->entries[0] = {c.channel, 200, 0, 0};
        cue->channel_times[0] = {0, 3, 1};
        recalc_cue_max_times(cue);
        EXPECT_EQ(cue->individual_time_flags, c.flags);
        free_cue(cue);
    }

    Group* g = new_group(4, 2);
    g->members[0] = 10, g->members[1] = 1;
    group_table[4] = g;
    uint32_t count = 99;
    const uint32_t* heads = engine::engine_hooks().group_heads(4, &count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(heads[0], 10u);
    EXPECT_EQ(heads[1], 1u);
    EXPECT_EQ(engine::engine_hooks().group_heads(5, &count), nullptr);
    EXPECT_EQ(count, 0u);
    engine::reset_engine_hooks();
}

}  // namespace
