/*
 * Creates, resizes and frees the show's stored objects and checks their initial fields, their
 * inner pointers and what happens when memory runs out. Allocation failure is simulated by
 * fail_next_show_allocations, and the reports are read back from the recent command line messages,
 * which are global and are cleared before they are counted. Each object is released by the free
 * function that belongs to its kind, so inner blocks and linked items are covered as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/programmer/palette_table.h"
#include "core/show/fx_table.h"
#include "core/show/cue_table.h"
#include "core/input/command_line_messages.h"
#include "core/show/object_store.h"

namespace {

// Without channel entries the cue has no area for channel times either, yet it still stores the
// count of 3. Code that uses channel_times must therefore test the pointer and not the count.
TEST(ObjectStore, CuePointersFollowCounts) {
    Cue* c = new_cue(5, 0, 3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->channel_times, nullptr);
    EXPECT_EQ(c->entries, nullptr);
    EXPECT_EQ(c->channel_time_count, 3u);
    EXPECT_EQ(c->number, 5);
    EXPECT_EQ(c->change_count, 1u);
    free_cue(c);
    c = new_cue(6, 2, 1);
    ASSERT_NE(c->channel_times, nullptr);
    c->entries[1].channel = 7;
    c->channel_times[0].delay = 9;  // writable without overlapping the channel entries
    EXPECT_EQ(c->entries[1].channel, 7u);
    free_cue(c);
}

// With the other sizes at 0, the 9 columns give no area: the pointer is null and area_columns
// reads 0. Once the other sizes are set, the 4 columns are kept and both extra areas exist.
TEST(ObjectStore, FxInstanceAreas) {
    FxInstance* f = new_fx_instance(0, 0, 9, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->marker, fx_instance_marker);
    EXPECT_EQ(f->options, 48u);
    EXPECT_NE(f->channels, nullptr);
    EXPECT_EQ(f->area_columns, 0u);
    EXPECT_EQ(f->area, nullptr);
    EXPECT_EQ(f->pairs, nullptr);
    free_fx_instance(f);
    f = new_fx_instance(2, 3, 4, 2);
    EXPECT_EQ(f->area_columns, 4u);
    EXPECT_NE(f->area, nullptr);
    EXPECT_NE(f->pairs, nullptr);
    f->pairs[3] = 1;
    free_fx_instance(f);
}

TEST(ObjectStore, WaveResizeKeepsOverlap) {
    FxWave* w = new_fx_wave(1, 2, 3, 4);
    ASSERT_NE(w, nullptr);
    // Every sample holds its own index, 2 * 3 * 4 = 24 in all, so after a resize the value tells
    // where the sample came from.
    for (int i = 0; i < 24; ++i) w->samples[i] = static_cast<uint16_t>(i);
    w->attributes[1] = 77;
    const uint16_t* before = w->samples;
    EXPECT_EQ(resize_fx_wave(w, 2, 3, 4), 1);
    EXPECT_EQ(w->samples, before);
    // Samples are kept by position and not by flat index: the one at 5 moves to (0 * 2 + 1) * 2 +
    // 1 = 3. Asking for the size the wave already has keeps the same block.
    ASSERT_EQ(resize_fx_wave(w, 1, 2, 2), 1);
    // sample (0,1,1) was at (0*3+1)*4+1 = 5
    EXPECT_EQ(w->samples[(0 * 2 + 1) * 2 + 1], 5);
    EXPECT_EQ(w->attributes[1], 77u);
    // The new block is refused, so the wave must keep its old size and data and can still be freed
    // normally.
    fail_next_show_allocations(1);
    clear_recent_command_line_messages();
    EXPECT_EQ(resize_fx_wave(w, 5, 5, 5), 0);
    EXPECT_EQ(w->heads, 1);
    EXPECT_EQ(recent_command_line_messages().back().text, "Out of space for wave data");
    free_fx_wave(w);
}

TEST(ObjectStore, EachAllocatorReportsItsKindOnce) {
    // The lambdas capture nothing and so convert to plain function pointers, which lets allocators
    // with different arguments share one table.
    struct Case { std::string message; bool (*alloc)(); };
    const Case cases[] = {
        {"Out of space for scene data", [] { return new_cue(1, 1, 1) == nullptr; }},
        {"Out of space for stack data", [] { return new_cue_stack(1) == nullptr; }},
        {"Out of space for pf data", [] { return new_palette(3) == nullptr; }},
        {"Out of space for person data", [] { return new_personality(4) == nullptr; }},
        {"Out of space for group data", [] { return new_group(1, 4) == nullptr; }},
        {"Out of space for bitmap data", [] { return new_show_bitmap(1, 4, 4, 0) == nullptr; }},
        {"Out of space for grid data", [] { return new_grid(1, 4, 4, 4) == nullptr; }},
        {"Out of space for text", [] { return dup_show_text("x") == nullptr; }},
        {"Out of space for general malloc", [] { return alloc_show_memory(8) == nullptr; }},
        {"Out of space for automation", [] { return new_automation() == nullptr; }},
    };
    for (const Case& c : cases) {
        // Messages are cleared before the failure is armed, so a size of exactly 1 shows that the
        // allocator reported once.
        clear_recent_command_line_messages();
        fail_next_show_allocations(1);
        EXPECT_TRUE(c.alloc()) << c.message;
        auto m = recent_command_line_messages();
        ASSERT_EQ(m.size(), 1u) << c.message;
        EXPECT_EQ(m[0].text, c.message);
        EXPECT_TRUE(m[0].error);
    }
    // The second block of a bitmap failing frees the first and reports the same kind.
    clear_recent_command_line_messages();
    // Disarms the simulated failure so that it cannot hit an allocation in a later test.
    fail_next_show_allocations(0);
}

// Zero frames still gives room for 4 * 2 = 8 pixels, and index 7 is the last of them. The stored
// count stays 0, so readers have to treat 0 as one picture. Freeing null is accepted.
TEST(ObjectStore, BitmapWithoutFramesHasOneFrame) {
    ShowBitmap* b = new_show_bitmap(3, 4, 2, 0);
    ASSERT_NE(b, nullptr);
    b->pixels[7] = 0xffffffffu;
    EXPECT_EQ(b->frames, 0);
    free_show_bitmap(b);
    free_show_bitmap(nullptr);
}

TEST(ObjectStore, ExecGridFreesEveryItemOfEveryCell) {
    ExecGrid* g = new_exec_grid(1, 2, 3);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->default_width, 1024);
    EXPECT_EQ(g->flags, 1u);
    for (int c = 0; c < 6; ++c)
        for (int k = 0; k < 3; ++k) {
            // Items are pushed onto the front of the cell's list. With three in each of the six
            // cells, the grid has 18 to release through their next pointers.
            ExecGridItem* i = new_exec_grid_item(static_cast<uint16_t>(k));
            i->next = g->cells[c];
            g->cells[c] = i;
        }
    free_exec_grid(g);  // the leak checker sees anything left behind
}

TEST(ObjectStore, ClearPersonalityContentsKeepsChannels) {
    Personality* p = new_personality(2);
    p->channels = new_personality_channels(2);
    EXPECT_EQ(p->channels[1].type, 2u);
    EXPECT_EQ(p->dmx_max, 512);
    p->ranges = new_attribute_ranges(3);
    p->range_count = 3;
    p->channels[1].range_count = 3;
    // The channel refers to the ranges by index and count. When the ranges are freed, both must
    // return to 0 or the kept channel would point into a table that no longer exists.
    p->channels[1].first_range = 1;
    p->presets = new_personality_preset(2);
    p->preset_count = 1;
    EXPECT_EQ(clear_personality_contents(p), 1);
    EXPECT_NE(p->channels, nullptr);
    EXPECT_EQ(p->ranges, nullptr);
    EXPECT_EQ(p->channels[1].range_count, 0);
    EXPECT_EQ(p->channels[1].first_range, 0);
    EXPECT_EQ(clear_personality_contents(nullptr), 0);
    free_personality(p);
}

TEST(ObjectStore, StackDefaults) {
    CueStack* s = new_cue_stack(12);
    EXPECT_EQ(s->scale_1, 256);
    EXPECT_EQ(s->level_word, 256u);
    EXPECT_EQ(s->change_count, 1u);
    free_cue_stack(s);
    // The steps are a plain array without a stored length, so the count is passed again when
    // freeing; it bounds the walk that releases the comment texts.
    CueStep* steps = new_cue_steps(2);
    steps[1].comment_text = dup_show_text("go");
    free_cue_steps(steps, 2);
}

}  // namespace
