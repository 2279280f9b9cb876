#include <gtest/gtest.h>

#include "core/engine/engine_drain.h"
#include "core/engine/engine_state.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/show_export.h"
#include "core/files/show_import.h"
#include "core/files/show_load.h"
#include "core/files/show_save.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/tests/patch_file_fixture.h"
#include "core/files/tests/show_import_fixture.h"
#include "core/files/tests/show_folder_log.h"
#include "core/files/tests/show_fixture.h"
#include "core/heads/builtin_heads.h"
#include "core/input/setup_options.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/show/page_table.h"
#include "core/programmer/palette_table.h"
#include "core/show/object_store.h"
#include "core/show/patch_window.h"

namespace {

constexpr uint32_t playback_content = import_patch | import_cues | import_cue_stacks | import_playbacks;
constexpr uint32_t reduced_show_format = 0x8;

// A source show: a dimmer as head 3 at channel 10, cue 1 "Look" with it at 200, stack 1 "Main"
// playing cue 1, page 1 "Act" with stack 1 on its first playback.
class ShowImportPlayback : public ShowImportTest {
protected:
    void SetUp() override {
        ShowImportTest::SetUp();
        make_show("Look", "Main");
        source = file("source.shw");
        ASSERT_EQ(save_show_file(source.c_str(), 0), 1);
        empty_show();
    }
    static void make_show(const char* cue_name, const char* stack_name) {
        ASSERT_EQ(patch_head(10, 3, generic_dimmer()), 1);
        rebuild_patch_indexes();
        put_cue(1, cue_name, {{10, 200, 0, 0}});
        std::snprintf(page_table[1].name, sizeof page_table[1].name, "Act");
        page_table[1].stacks[0] = put_stack(1, stack_name, 1);
    }
    // A cue of these entries in the table, in place of the one there.
    static void put_cue(uint16_t number, const char* name, std::vector<CueEntry> entries) {
        Cue* cue = new_cue(number, uint32_t(entries.size()), 0);
        ASSERT_NE(cue, nullptr);
        std::snprintf(cue->name, sizeof cue->name, "%s", name);
        std::copy(entries.begin(), entries.end(), cue->entries);
        free_cue(cue_table[number]);
        cue_table[number] = cue;
    }
    // A stack of one step playing the cue.
    static CueStack* put_stack(uint16_t number, const char* name, uint16_t cue) {
        CueStack* stack = new_cue_stack(number);
        if (!stack) return nullptr;
        std::snprintf(stack->name, sizeof stack->name, "%s", name);
        stack->steps = new_cue_steps(1);
        stack->step_count = 1;
        stack->steps[0].cue_number = cue;
        cue_stack_table[number] = stack;
        return stack;
    }
    // Placement starts again from channel 1 too.
    static void empty_show() {
        ShowImportTest::empty_show();
        import_placement_start = 1;
    }
    // "cue@channel=level" for every entry of the cue.
    static std::string cue_text(uint16_t number) {
        const Cue* c = number <= max_cue_number ? cue_table[number] : nullptr;
        if (!c) return "none";
        std::string s = c->name;
        for (uint32_t i = 0; i < c->entry_count; ++i)
            s += " " + std::to_string(c->entries[i].channel) + "=" + std::to_string(c->entries[i].level);
        return s;
    }
    // The cue numbers the stack's steps play.
    static std::vector<uint16_t> stack_cues(uint16_t number) {
        std::vector<uint16_t> out;
        if (const CueStack* s = cue_stack_table[number])
            for (uint32_t i = 0; i < s->step_count; ++i) out.push_back(s->steps[i].cue_number);
        return out;
    }
    static uint16_t stack_on(uint16_t page, int playback) {
        const CueStack* s = page_table[page].stacks[playback];
        return s ? s->number : 0;
    }
    std::string source;
};

TEST_F(ShowImportPlayback, ACueImportedTwiceTakesTheNextFreeNumberAndTheLaterStackPlaysIt) {
    // The same in both forms of the show file: the full one and the reduced one.
    for (const uint32_t format : {0u, reduced_show_format}) {
        SCOPED_TRACE(format);
        make_show("Look", "Main");
        const uint32_t before = setup_value(opt_show_file_format);
        set_setup_value(opt_show_file_format, format);
        ASSERT_EQ(save_show_file(source.c_str(), 0), 1);
        set_setup_value(opt_show_file_format, before);
        ASSERT_NE(read_whole_file(source).find(format ? "\ns," : "\nS,"), std::string::npos);
        empty_show();

        import_options = playback_content;
        ASSERT_EQ(import_show_items(source.c_str()), 1);
        EXPECT_EQ(cue_text(1), "Look 10=200");
        EXPECT_EQ(stack_cues(1), (std::vector<uint16_t>{1}));
        EXPECT_EQ(stack_on(1, 0), 1);

        // The second time the dimmer's channel is taken: it goes to the next free one after the
        // last placement, and the cue, the stack and the page follow it under free numbers.
        ASSERT_EQ(import_show_items(source.c_str()), 1);
        EXPECT_EQ(cue_text(1), "Look 10=200");
        EXPECT_EQ(cue_text(2), "Look 11=200");
        EXPECT_EQ(stack_cues(1), (std::vector<uint16_t>{1}));
        EXPECT_EQ(stack_cues(2), (std::vector<uint16_t>{2}));
        EXPECT_STREQ(page_table[2].name, "Act");
        EXPECT_EQ(stack_on(1, 0), 1);
        EXPECT_EQ(stack_on(2, 0), 2);
        empty_show();
    }
}

TEST_F(ShowImportPlayback, MergedPagesKeepTheirNumberAndTheStackTakesTheNextFreePlayback) {
    import_options = playback_content;
    ASSERT_EQ(import_show_items(source.c_str()), 1);
    import_options = playback_content | import_merge_pages;
    ASSERT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_FALSE(page_is_programmed(page_table[2]));
    EXPECT_STREQ(page_table[1].name, "Act");
    EXPECT_EQ(stack_on(1, 0), 1);
    EXPECT_EQ(stack_on(1, 1), 2);
}

TEST_F(ShowImportPlayback, TheSameCueIsKeptAndAStackOfAnotherNameStillPlaysTheCurrentOne) {
    make_show("Look", "Other");
    import_options = playback_content | import_merge_heads | import_merge_cues;
    ASSERT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_EQ(cue_table[2], nullptr);
    EXPECT_EQ(cue_text(1), "Look 10=200");
    EXPECT_EQ(stack_cues(2), (std::vector<uint16_t>{1}));
}

TEST_F(ShowImportPlayback, MergingCuesOfTheSameNameAddsTheImportedChannelsTheCurrentCueLacks) {
    make_show("look", "Main");
    ASSERT_EQ(patch_head(20, 4, generic_dimmer()), 1);
    rebuild_patch_indexes();
    put_cue(1, "look", {{10, 50, 0, 0}, {20, 90, 0, 0}});
    import_options = import_patch | import_merge_heads | import_cues | import_merge_cues;
    ASSERT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_EQ(cue_text(1), "look 10=50 20=90") << "the current cue keeps its level on a channel both hold";
    EXPECT_EQ(cue_table[2], nullptr);
}

// IMPORT CUE: only the marked cues of the current show take the file's cue of their number, and
// only under the same name; the others, and the file's other cues, stay as they are.
TEST_F(ShowImportPlayback, MarkedCuesOnlyAreUpdatedFromTheFileUnderTheirOwnName) {
    make_show("Look", "Main");
    put_cue(2, "Two", {{10, 30, 0, 0}});
    const std::string two = file("two.shw");
    ASSERT_EQ(save_show_file(two.c_str(), 0), 1);
    empty_show();
    struct Case {
        const char* second_name;
        uint16_t marks;   // bit 0 cue 1, bit 1 cue 2
        int result;
        const char* first, *second;
    };
    for (const Case& c : {Case{"Two", 1, 1, "Look 10=200", "Two 10=70"}, Case{"Two", 3, 1, "Look 10=200", "Two 10=30"},
                          Case{"Renamed", 3, 0, "Look 10=200", "Renamed 10=70"}, Case{"Two", 0, 1, "Look 10=50", "Two 10=70"}}) {
        SCOPED_TRACE(std::string(c.second_name) + " " + std::to_string(c.marks));
        make_show("Look", "Main");
        put_cue(1, "Look", {{10, 50, 0, 0}});
        put_cue(2, c.second_name, {{10, 70, 0, 0}});
        for (uint16_t q : {1, 2})
            if (c.marks >> (q - 1) & 1) cue_table[q]->flags |= written_mark;
        import_options = import_cues | import_merge_heads | import_overwrite_cues | import_marked_cues_only;
        clear_recent_command_line_messages();
        EXPECT_EQ(import_show_items(two.c_str()), c.result);
        EXPECT_EQ(cue_text(1), c.first);
        EXPECT_EQ(cue_text(2), c.second);
        EXPECT_EQ(cue_table[3], nullptr) << "no cue comes in under a new number";
        EXPECT_EQ(posted_containing("Cue name mismatch"), c.result == 0);
        empty_show();
    }
}

TEST_F(ShowImportPlayback, ItemsLeftWithNothingToPlayAreDroppedAndTheImportIsIncomplete) {
    // The patch is merged onto heads that are not there: the cue keeps no entry, so the cue, the
    // stack that plays it and the page's playback go.
    ASSERT_EQ(patch_head(30, 1, generic_dimmer()), 1);
    rebuild_patch_indexes();
    import_options = playback_content | import_merge_heads;
    EXPECT_EQ(import_show_items(source.c_str()), 0);
    EXPECT_EQ(cue_table[1], nullptr);
    EXPECT_EQ(cue_stack_table[1], nullptr);
    EXPECT_EQ(stack_on(1, 0), 0);
}

TEST_F(ShowImportPlayback, AnFxWhoseNumberIsTakenGetsTheNextFreeOneOrFails) {
    Fx* fx = new_fx(5, 0, 0);
    ASSERT_NE(fx, nullptr);
    std::snprintf(fx->name, sizeof fx->name, "Wave");
    fx_table[5] = fx;
    const std::string with_fx = file("fx.shw");
    ASSERT_EQ(save_show_file(with_fx.c_str(), 0), 1);

    import_options = import_fx_library;
    ASSERT_EQ(import_show_items(with_fx.c_str()), 1);
    ASSERT_NE(fx_table[6], nullptr);
    EXPECT_STREQ(fx_table[6]->name, "Wave");

    for (uint16_t id = 1; id <= max_fx_number; ++id)
        if (!fx_table[id]) fx_table[id] = new_fx(id, 0, 0);
    EXPECT_EQ(import_show_items(with_fx.c_str()), 0);
    EXPECT_TRUE(posted_containing("No free FX"));
}

TEST_F(ShowImportPlayback, PalettesTakeAFreeNumberAndTheTypeFilterRefusesOtherTypes) {
    // The same in both forms of the show file: the full one and the reduced one.
    for (const uint32_t format : {0u, reduced_show_format}) {
        SCOPED_TRACE(format);
        ASSERT_EQ(patch_head(10, 3, generic_dimmer()), 1);
        rebuild_patch_indexes();
        for (const int type : {1, 3}) {
            Palette* p = new_palette(1);
            ASSERT_NE(p, nullptr);
            p->id = uint16_t(type << 12 | 1);
            std::snprintf(p->name, sizeof p->name, "Warm");
            p->entries[0] = {10, 77, 0, 0};
            palette_tables[type - 1][0] = p;
        }
        const std::string with_palettes = file("palettes.shw");
        const uint32_t before = setup_value(opt_show_file_format);
        set_setup_value(opt_show_file_format, format);
        ASSERT_EQ(save_show_file(with_palettes.c_str(), 0), 1);
        set_setup_value(opt_show_file_format, before);
        ASSERT_NE(read_whole_file(with_palettes).find(format ? "\nf," : "\nF,"), std::string::npos);

        import_options = import_patch | import_merge_heads | import_palettes;
        ASSERT_EQ(import_show_items(with_palettes.c_str()), 1);
        ASSERT_NE(palette_tables[0][1], nullptr);
        EXPECT_STREQ(palette_tables[0][1]->name, "Warm");
        ASSERT_EQ(palette_tables[0][1]->entry_count, 1u);
        EXPECT_EQ(palette_tables[0][1]->entries[0].channel, 10u);
        EXPECT_EQ(palette_tables[0][1]->entries[0].level, 77);

        // Intensity palettes only: the colour palette is refused and the import is incomplete,
        // without a parse error: the palette is not damaged, only not chosen.
        palette_load_options = 0x10;
        clear_recent_command_line_messages();
        EXPECT_EQ(import_show_items(with_palettes.c_str()), 0);
        EXPECT_FALSE(posted_containing("Line ")) << "a refused palette type reports no record error";
        EXPECT_NE(palette_tables[0][2], nullptr);
        EXPECT_EQ(palette_tables[2][2], nullptr);
        palette_load_options = 0;
        empty_show();
    }
}

TEST_F(ShowImportPlayback, AnExportOfSelectedHeadsKeepsOnlyWhatPlaysOnThem) {
    // Head 3 at 10 is selected, head 4 at 20 is not: cue 1 plays both, cue 2 only head 4 and
    // stack 2 plays cue 2 on page 2; a palette holds both heads.
    make_show("Look", "Main");
    ASSERT_EQ(patch_head(20, 4, generic_dimmer()), 1);
    rebuild_patch_indexes();
    put_cue(1, "Both", {{10, 200, 0, 0}, {20, 100, 0, 0}});
    put_cue(2, "Other", {{20, 50, 0, 0}});
    page_table[2].stacks[0] = put_stack(2, "Second", 2);
    Palette* p = new_palette(2);
    ASSERT_NE(p, nullptr);
    p->id = uint16_t(1 << 12 | 1);
    p->entries[0] = {10, 11, 0, 0};
    p->entries[1] = {20, 22, 0, 0};
    palette_tables[0][0] = p;
    slot_of(10)->selection_flags |= SEL_SELECTED;
    cue_table[2]->flags |= written_mark;
    const std::string part = file("part.shw");
    ASSERT_EQ(export_selected_heads(part.c_str(), false), 1);
    // The written cue is marked, the one left out loses its mark.
    EXPECT_TRUE(cue_table[1]->flags & written_mark);
    EXPECT_FALSE(cue_table[2]->flags & written_mark);

    empty_show();
    ASSERT_EQ(load_show_file(part.c_str(), 0), 1);
    EXPECT_EQ(cue_text(1), "Both 10=200");
    EXPECT_EQ(cue_table[2], nullptr);
    EXPECT_EQ(stack_cues(1), (std::vector<uint16_t>{1}));
    EXPECT_EQ(cue_stack_table[2], nullptr);
    EXPECT_EQ(stack_on(1, 0), 1);
    EXPECT_FALSE(page_is_programmed(page_table[2]));
    ASSERT_NE(palette_tables[0][0], nullptr);
    ASSERT_EQ(palette_tables[0][0]->entry_count, 1u);
    EXPECT_EQ(palette_tables[0][0]->entries[0].channel, 10u);
}

TEST_F(ShowImportPlayback, TheReducedExportOfSelectedHeadsMarksOnlyTheCuesItWrites) {
    // Cue 1 plays the selected head at 10, cue 2 only the other one at 20 and was marked by an
    // earlier export: in the reduced form too it loses its mark.
    make_show("Look", "Main");
    ASSERT_EQ(patch_head(20, 4, generic_dimmer()), 1);
    rebuild_patch_indexes();
    put_cue(2, "Other", {{20, 50, 0, 0}});
    slot_of(10)->selection_flags |= SEL_SELECTED;
    cue_table[2]->flags |= written_mark;
    const uint32_t before = setup_value(opt_show_file_format);
    set_setup_value(opt_show_file_format, reduced_show_format);
    const std::string part = file("part.shw");
    const int written = export_selected_heads(part.c_str(), false);
    set_setup_value(opt_show_file_format, before);
    ASSERT_EQ(written, 1);
    ASSERT_NE(read_whole_file(part).find("\ns,"), std::string::npos);
    EXPECT_TRUE(cue_table[1]->flags & written_mark);
    EXPECT_FALSE(cue_table[2]->flags & written_mark);
}

TEST_F(ShowImportPlayback, AnImportLeavesTheLevelsOfTheShowThatPlays) {
    // The dimmer at 10 plays at 200 in the engine when another show's cues are merged in.
    make_show("Look", "Main");
    rebuild_after_show_load();
    drain_engine_queue();
    ASSERT_NE(engine::es.live_channels, nullptr);
    engine::es.live_channels[10].level() = 200;
    import_options = import_cues;
    ASSERT_EQ(import_show_items(source.c_str()), 1);
    engine::drain_engine_commands();
    EXPECT_EQ(engine::es.live_channels[10].level(), 200);
    drain_engine_queue();
}

}  // namespace
