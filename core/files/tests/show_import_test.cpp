#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/show_export.h"
#include "core/files/show_import.h"
#include "core/files/show_save.h"
#include "core/files/settings_record.h"
#include "core/files/record_writer.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/tests/patch_file_fixture.h"
#include "core/files/tests/show_fixture.h"
#include "core/files/tests/show_import_fixture.h"
#include "core/files/tests/show_folder_log.h"
#include "core/heads/builtin_heads.h"
#include "core/input/core_startup.h"
#include "core/show/grid_store.h"
#include "core/show/cue_table.h"
#include "core/programmer/palette_table.h"
#include "core/show/page_table.h"
#include "core/programmer/tests/test_stacks.h"
#include "core/input/window_ids.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/dimmer_curves.h"
#include "core/files/small_show_records.h"
#include "core/show/layout_items.h"
#include "core/input/setup_options.h"
#include "core/show/groups.h"
#include "core/show/programmer_seam.h"
#include "core/input/key_macros.h"
#include "core/input/shell_state.h"
#include "core/show/object_store.h"
#include "core/show/patch_window.h"

namespace {

// A source show: a five-channel spot as head 7 at channel 5 and a dimmer as head 3 at 10.
class ShowImport : public ShowImportTest {
protected:
    void SetUp() override {
        ShowImportTest::SetUp();
        spot = head_type("Maker_Spot");
        ASSERT_EQ(patch_head(5, 7, spot), 1);
        ASSERT_EQ(patch_head(10, 3, generic_dimmer()), 1);
        rebuild_patch_indexes();
        group("Front", 1, {5, 10});
        source = file("source.shw");
        ASSERT_EQ(save_show_file(source.c_str(), 0), 1);
        empty_show();
    }
    static Personality* head_type(const char* name) {
        uint16_t id = 0;
        Personality* p = nullptr;
        register_personality(name, &id, 5, false, &p);
        for (uint16_t c = 0; c < 5; ++c) p->channels[c].attribute = int32_t(c);
        finalise_personality_channels(p);
        return p;
    }
    static void group(const char* name, uint16_t number, std::vector<uint32_t> members) {
        Group* g = new_group(number, uint32_t(members.size()));
        ASSERT_NE(g, nullptr);
        std::snprintf(g->name, sizeof g->name, "%s", name);
        for (size_t i = 0; i < members.size(); ++i) g->members[i] = members[i];
        group_table[number] = g;
    }
    static std::vector<uint32_t> members(uint16_t number) {
        const Group* g = group_at(number);
        return g ? std::vector<uint32_t>(g->members, g->members + g->member_count) : std::vector<uint32_t>{};
    }
    static std::vector<std::string> heads() {
        std::vector<std::string> out;
        for (uint32_t ch = 1; ch <= 64; ++ch) {
            const ChannelSlot* s = slot_of(ch);
            if (s && s->personality && s->head_offset == 0)
                out.push_back(std::to_string(s->head_number) + "@" + std::to_string(ch) + ":" + s->personality->file_name);
        }
        return out;
    }
    Personality* spot = nullptr;
    std::string source;
};

TEST_F(ShowImport, HeadsWhoseChannelsAreTakenGoToTheNextFreeRun) {
    ASSERT_EQ(patch_head(6, 1, generic_dimmer()), 1);
    rebuild_patch_indexes();
    import_options = import_patch;
    EXPECT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_EQ(heads(), (std::vector<std::string>{"7@1:Maker_Spot", "1@6:Generic_Dimmer", "3@10:Generic_Dimmer"}));
}

// A damaged file whose spot has lost its first channel: the spot's other channels are refused,
// not patched as pieces of a head that is not there.
// An imported channel is read up to its hang type, and its flags are those written, completed but
// not masked by version and without the type's colour mixing; a show load reads it whole.
TEST_F(ShowImport, AnImportedChannelIsReadUpToItsHangType) {
    ASSERT_EQ(patch_head(5, 7, head_type("Maker_Wash")), 1);
    rebuild_patch_indexes();
    slot_of(6)->window_word[0] = 0x1234;
    slot_of(6)->window_half[1] = 3;   // the hang type
    slot_of(6)->patch_flags |= patch_user_reserved | patch_colour_mix;
    const std::string with_words = file("words.shw");
    ASSERT_EQ(save_show_file(with_words.c_str(), 0), 1);
    empty_show();
    import_options = import_patch;
    ASSERT_EQ(import_show_items(with_words.c_str()), 1);
    ASSERT_NE(slot_of(6)->personality, nullptr);
    EXPECT_EQ(slot_of(6)->window_half[1], 3);
    EXPECT_EQ(slot_of(6)->window_word[0], 0u);
    EXPECT_NE(slot_of(6)->patch_flags & patch_user_reserved, 0u);
    EXPECT_EQ(slot_of(6)->patch_flags & patch_colour_mix, 0u);
    empty_show();
    ASSERT_EQ(load_show_file(with_words.c_str(), 0), 1);
    EXPECT_EQ(slot_of(6)->window_word[0], 0x1234u);
    EXPECT_EQ(slot_of(6)->patch_flags & patch_user_reserved, 0u);
}

TEST_F(ShowImport, AHeadsLaterChannelsWithoutItsFirstAreRefused) {
    std::FILE* in = std::fopen(source.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string text, kept;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
    std::fclose(in);
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        if (text.compare(at, 4, "L,5,") != 0) kept += text.substr(at, end - at);
        at = end;
    }
    ASSERT_LT(kept.size(), text.size());
    std::FILE* out = std::fopen(source.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(kept.data(), 1, kept.size(), out);
    std::fclose(out);

    import_options = import_patch;
    import_show_items(source.c_str());
    EXPECT_TRUE(posted_containing("Index for unknown lamp"));
    for (uint32_t ch = 1; ch <= 64; ++ch) {
        const ChannelSlot* s = slot_of(ch);
        EXPECT_FALSE(s && s->personality && std::string(s->personality->file_name) == "Maker_Spot") << ch;
    }
    EXPECT_EQ(heads(), (std::vector<std::string>{"3@10:Generic_Dimmer"}));
}

TEST_F(ShowImport, MergingHeadsMatchesTheSameTypeAndReportsAnother) {
    ASSERT_EQ(patch_head(5, 7, head_type("Other_Wash")), 1);
    ASSERT_EQ(patch_head(10, 3, generic_dimmer()), 1);
    rebuild_patch_indexes();
    import_options = import_patch | import_merge_heads;
    EXPECT_EQ(import_show_items(source.c_str()), 0);
    EXPECT_TRUE(posted_containing("Channel 1-5 personality mismatch in Import show file"));
    EXPECT_EQ(heads(), (std::vector<std::string>{"7@5:Other_Wash", "3@10:Generic_Dimmer"}));

    // The same head type where the file has it: matched, nothing patched again.
    empty_show();
    ASSERT_EQ(patch_head(5, 7, head_type("Maker_Spot")), 1);
    ASSERT_EQ(patch_head(10, 3, generic_dimmer()), 1);
    rebuild_patch_indexes();
    import_options = import_patch | import_merge_heads;
    EXPECT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_EQ(heads(), (std::vector<std::string>{"7@5:Maker_Spot", "3@10:Generic_Dimmer"}));
}

// "Expand Head Type": a merged palette drops its old values of the file's head types, takes the
// file's and spreads them to every head of those types.
TEST_F(ShowImport, ExpandingHeadTypesReplacesAMergedPalettesValuesForEveryHeadOfTheType) {
    const auto put_palette = [](std::vector<std::pair<uint32_t, uint8_t>> entries) {
        Palette* p = new_palette(uint32_t(entries.size()));
        ASSERT_NE(p, nullptr);
        p->id = 0x2001;
        std::snprintf(p->name, sizeof p->name, "%s", "Centre");
        for (size_t i = 0; i < entries.size(); ++i) p->entries[i] = {entries[i].first, entries[i].second, 0, 0};
        ASSERT_EQ(*palette_slot(0x2001), nullptr);
        *palette_slot(0x2001) = p;
    };
    const auto levels = [] {
        std::vector<std::pair<uint32_t, int>> out;
        const Palette* p = *palette_slot(0x2001);
        for (uint32_t i = 0; p && i < p->entry_count; ++i) out.emplace_back(p->entries[i].channel, p->entries[i].level);
        return out;
    };
    ASSERT_EQ(patch_head(5, 7, head_type("Maker_Spot")), 1);
    rebuild_patch_indexes();
    put_palette({{9, 100}});
    const std::string pal = file("pal.shw");
    ASSERT_EQ(save_show_file(pal.c_str(), 0), 1);
    for (const bool expand : {false, true}) {
        empty_show();
        Personality* spot_here = head_type("Maker_Spot");
        ASSERT_EQ(patch_head(5, 7, spot_here), 1);
        ASSERT_EQ(patch_head(20, 8, spot_here), 1);
        ASSERT_EQ(patch_head(30, 9, generic_dimmer()), 1);
        rebuild_patch_indexes();
        put_palette({{9, 10}, {24, 20}, {30, 30}});
        import_options = import_patch | import_palettes | import_merge_heads | import_merge_palettes;
        palette_load_options = expand ? 0x1000u : 0u;
        EXPECT_EQ(import_show_items(pal.c_str()), 1) << expand;
        palette_load_options = 0;
        using Levels = std::vector<std::pair<uint32_t, int>>;
        EXPECT_EQ(levels(), expand ? (Levels{{9, 100}, {24, 100}, {30, 30}}) : (Levels{{9, 100}, {24, 20}, {30, 30}}))
            << expand;
    }
}

// Loading palettes with merged heads: "Match Hd No" finds the show's head of the file's head
// number, "Expand Head Type" the show's heads of the type in patch order; without either the
// file's channel must hold the head. "Group" decides whether the groups come too.
TEST_F(ShowImport, LoadedPalettesFindTheirHeadsByNumberOrByOrderOfTheType) {
    ASSERT_EQ(patch_head(5, 7, head_type("Maker_Spot")), 1);
    rebuild_patch_indexes();
    Palette* p = new_palette(1);
    ASSERT_NE(p, nullptr);
    p->id = 0x2001;
    std::snprintf(p->name, sizeof p->name, "%s", "Centre");
    p->entries[0] = {9, 100, 0, 0};   // the spot's fifth channel
    *palette_slot(0x2001) = p;
    group("Spots", 1, {5});
    const std::string pal = file("pal.shw");
    ASSERT_EQ(save_show_file(pal.c_str(), 0), 1);
    using Levels = std::vector<std::pair<uint32_t, int>>;
    struct Case {
        uint32_t options;
        Levels levels;
        bool group;
    };
    const Case cases[] = {
        {0x800, {{34, 100}}, false},              // head 7 sits at 30 here
        {0x1000, {{24, 100}, {34, 100}}, false},  // the first spot here is at 20; expanded to the other
        {0x808, {{34, 100}}, true},
        {0, {}, false},                           // channel 5 holds no spot here: nothing to take
    };
    for (const Case& k : cases) {
        empty_show();
        Personality* spot_here = head_type("Maker_Spot");
        ASSERT_EQ(patch_head(20, 9, spot_here), 1);
        ASSERT_EQ(patch_head(30, 7, spot_here), 1);
        rebuild_patch_indexes();
        import_options = import_palettes | import_merge_heads;
        palette_load_options = k.options;
        import_show_items(pal.c_str());
        palette_load_options = 0;
        Levels levels;
        const Palette* got = *palette_slot(0x2001);
        for (uint32_t i = 0; got && i < got->entry_count; ++i) levels.emplace_back(got->entries[i].channel, got->entries[i].level);
        EXPECT_EQ(levels, k.levels) << k.options;
        EXPECT_EQ(group_at(1) != nullptr, k.group) << k.options;
    }
}

TEST_F(ShowImport, GroupsTakeAFreeNumberAndTheirHeadsNewChannels) {
    ASSERT_EQ(patch_head(6, 1, generic_dimmer()), 1);
    rebuild_patch_indexes();
    group("Other", 1, {6});
    import_options = import_palettes;
    EXPECT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_EQ(members(1), (std::vector<uint32_t>{6}));
    ASSERT_NE(group_at(2), nullptr);
    EXPECT_STREQ(group_at(2)->name, "Front");
    EXPECT_EQ(members(2), (std::vector<uint32_t>{1, 10}));

    // Merging palettes: a group of the same name takes the members.
    empty_show();
    ASSERT_EQ(patch_head(6, 1, generic_dimmer()), 1);
    rebuild_patch_indexes();
    group("front", 1, {6});
    import_placement_start = 1;  // it lives on between imports
    import_options = import_palettes | import_merge_palettes;
    EXPECT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_EQ(members(1), (std::vector<uint32_t>{6, 1, 10}));
    EXPECT_EQ(group_at(2), nullptr);
}

TEST_F(ShowImport, ExportedSelectedHeadsReloadAsAShow) {
    EXPECT_EQ(export_selected_heads(file("part.shw").c_str(), false), 0);
    EXPECT_TRUE(message_was_posted("No selected heads or items"));
    Personality* wash = head_type("Maker_Wash");
    ASSERT_EQ(patch_head(5, 7, wash), 1);
    ASSERT_EQ(patch_head(10, 3, generic_dimmer()), 1);
    rebuild_patch_indexes();
    group("Front", 1, {5, 10});
    slot_of(5)->selection_flags |= SEL_SELECTED;
    const std::string part = file("part.shw");
    ASSERT_EQ(export_selected_heads(part.c_str(), false), 1);
    // The partial show's own header: no time, machine or serial lines, and the version record
    // straight after it.
    const std::string text = read_whole_file(part);
    const std::string opening =
        "\\ Corvane Show File.\n\\ Show saved as '" + part + "'\n\\ Selected heads only\n\nV,0055,";
    EXPECT_EQ(text.rfind(opening, 0), 0u) << text.substr(0, 200);
    const size_t head_type = text.find("\nP,");
    ASSERT_NE(head_type, std::string::npos);
    EXPECT_EQ(text.substr(0, head_type).find('\r'), std::string::npos) << "the opening lines end in LF only";

    empty_show();
    EXPECT_EQ(load_show_file(part.c_str(), 0), 1);
    EXPECT_EQ(heads(), (std::vector<std::string>{"7@5:Maker_Wash"}));
    EXPECT_EQ(members(1), (std::vector<uint32_t>{5}));
}

TEST_F(ShowImport, NoOptionSaysShowNotMergedAndOptionsLeftWithNothingImportNothing) {
    // Playbacks need cue stacks, which need cues: the file is read and nothing of it is taken.
    import_options = import_playbacks;
    EXPECT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_FALSE(message_was_posted("Show not merged"));
    EXPECT_TRUE(heads().empty());
    for (uint16_t n = 1; n <= 10; ++n) EXPECT_EQ(cue_stack_table[n], nullptr) << n;
    import_options = 0;
    EXPECT_EQ(import_show_items(source.c_str()), 0);
    EXPECT_TRUE(message_was_posted("Show not merged"));
    EXPECT_TRUE(heads().empty());
    import_options = import_patch;
    EXPECT_EQ(import_show_items(file("missing.shw").c_str()), 0);
    EXPECT_TRUE(message_was_posted("Can't open show file"));
}

TEST_F(ShowImport, AFileWithMoreUniversesThanTheConsoleIsRefused) {
    console_universe_count = 0;
    import_options = import_patch;
    EXPECT_EQ(import_show_items(source.c_str()), 0);
    EXPECT_TRUE(posted_containing("Show file contains too many universes"));
    EXPECT_TRUE(heads().empty());
}

TEST_F(ShowImport, TheFilesHeadTypesAreListedAndOnlyTheChosenOnesImport) {
    ASSERT_EQ(check_show_universe_count(source.c_str(), false), 1);
    ASSERT_EQ(show_file_head_list.size(), 2u);
    for (const ImportHeadEntry& e : show_file_head_list) EXPECT_EQ(e.personality_id, 0) << e.text;
    // Only head types loaded here: the dimmer once it is loaded, with its use count.
    ASSERT_EQ(check_show_universe_count(source.c_str(), true), 1);
    EXPECT_TRUE(show_file_head_list.empty());
    Personality* dimmer = generic_dimmer();
    ASSERT_EQ(check_show_universe_count(source.c_str(), true), 1);
    ASSERT_EQ(show_file_head_list.size(), 1u);
    EXPECT_EQ(show_file_head_list[0].personality_id, dimmer->id);
    EXPECT_NE(std::string(show_file_head_list[0].text).find("(0)"), std::string::npos) << show_file_head_list[0].text;

    // "Sel Heads" with the spot left out: only the dimmer comes, at its own channel.
    ASSERT_EQ(check_show_universe_count(source.c_str(), false), 1);
    for (ImportHeadEntry& e : show_file_head_list)
        if (e.personality_id == 0) e.flags = 0;
    import_options = import_patch | import_selected_heads;
    EXPECT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_EQ(heads(), (std::vector<std::string>{"3@10:Generic_Dimmer"}));

    console_universe_count = 0;
    EXPECT_EQ(check_show_universe_count(source.c_str(), false), 0);
    EXPECT_TRUE(posted_containing("Show file has 1 universes.  Console set to 0."));
    EXPECT_EQ(check_show_universe_count(file("missing.shw").c_str(), false), 0);
    EXPECT_TRUE(message_was_posted("Can't open show file"));
}

// Without selected heads the store windows' selections choose the cues, stacks and pages.
TEST_F(ShowImport, SelectedCuesAndPagesExportWithTheStacksAndCuesTheyPlay) {
    static std::vector<std::pair<int, int>> selected;   // (window, item)
    set_subsystem_hook(SubsystemHook::selected_window_item, [](const HookArgs& a) {
        int n = 0;
        for (const auto& [window, item] : selected)
            if (window == a.a && n++ == a.b) return item + 1;
        return 0;
    });
    for (uint16_t q = 1; q <= 3; ++q) cue_table[q] = new_cue(q, 0, 0);
    put_ring_stack(5, {2});
    put_ring_stack(6, {3});
    page_table[3].stacks[0] = cue_stack_table[5];
    const std::string part = file("items.shw");
    selected = {};
    EXPECT_EQ(export_selected_heads(part.c_str(), false), 0);
    EXPECT_TRUE(message_was_posted("No selected heads or items"));

    selected = {{window_cue_store, 0}, {window_page, 2}};   // cue 1 and page 3
    ASSERT_EQ(export_selected_heads(part.c_str(), false), 1);
    empty_show();
    EXPECT_EQ(load_show_file(part.c_str(), 0), 1);
    EXPECT_NE(cue_table[1], nullptr);
    EXPECT_NE(cue_table[2], nullptr) << "the cue page 3's stack plays";
    EXPECT_EQ(cue_table[3], nullptr);
    ASSERT_NE(cue_stack_table[5], nullptr);
    EXPECT_EQ(cue_stack_table[6], nullptr);
    EXPECT_EQ(page_table[3].stacks[0], cue_stack_table[5]);
    set_subsystem_hook(SubsystemHook::selected_window_item, nullptr);
    empty_show();
}

// The visualiser's head items come along on the heads' new channels while the visualiser inserts
// heads on its own; a stage object fails its record.
TEST_F(ShowImport, HeadItemsFollowTheirHeadsIntoTheVisualiserAndStageObjectsStayBehind) {
    auto auto_insert = [](bool on) {
        for (const SetupOption& o : setup_options)
            if (o.id && o.id != 65535 && std::string(o.name) == "Visualiser")
                set_setup_value(o.id, on ? setup_value(o.id) | 1u : setup_value(o.id) & ~1u);
    };
    ASSERT_EQ(patch_head(5, 7, head_type("Maker_Spot")), 1);
    rebuild_patch_indexes();
    clear_layout_items();
    LayoutItem* head = append_new_layout_item();
    head->id = allocate_layout_item_id();
    head->type = layout_head;
    head->channel = 5;
    head->head_type_id = slot_of(5)->personality->id;
    ASSERT_NE(create_layout_object(0, 3, "Truss"), 0u);
    ASSERT_EQ(save_show_file(source.c_str(), 0), 1);
    empty_show();
    clear_layout_items();

    ASSERT_EQ(patch_head(6, 1, generic_dimmer()), 1);
    rebuild_patch_indexes();
    auto_insert(true);
    import_options = import_patch | import_vis;
    EXPECT_EQ(import_show_items(source.c_str()), 0) << "the stage object fails its record";
    ASSERT_NE(layout_item_list, nullptr);
    EXPECT_EQ(layout_item_list->type, layout_head);
    EXPECT_EQ(layout_item_list->channel, 1u);   // the spot's new channel
    EXPECT_EQ(layout_item_list->head_type_id, slot_of(1)->personality->id);
    EXPECT_NE(layout_item_list->id, 0u);
    EXPECT_EQ(layout_item_list->next, nullptr);

    // Items that do not come through never join the list: the visualiser is not told of a change.
    empty_show();
    clear_layout_items();
    import_options = import_vis;   // no patch: no head has a channel here
    vis_update_flags = 0;
    EXPECT_EQ(import_show_items(source.c_str()), 0);
    EXPECT_EQ(layout_item_list, nullptr);
    EXPECT_EQ(vis_update_flags & layout_items_changed, 0) << "flags " << vis_update_flags;

    // Without the visualiser's own insertion the items are passed over.
    empty_show();
    clear_layout_items();
    auto_insert(false);
    import_options = import_patch | import_vis;
    EXPECT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_EQ(layout_item_list, nullptr);
    clear_layout_items();
}

// Settings bring the automations along under free numbers; curves come with Import Curves.
TEST_F(ShowImport, AutomationsTakeAFreeNumberAndCurvesComeWithTheirOption) {
    auto automation = [](uint16_t id, const char* name) {
        auto* a = static_cast<Automation*>(std::calloc(1, sizeof(Automation)));
        a->id = id;
        std::snprintf(a->name, sizeof a->name, "%s", name);
        a->next = automation_list;
        automation_list = a;
    };
    auto names = [] {
        std::vector<std::string> out;
        for (const Automation* a = automation_list; a; a = a->next)
            out.push_back(std::to_string(a->id) + ":" + a->name);
        std::sort(out.begin(), out.end());
        return out;
    };
    automation(0, "Go at eight");
    Curve* c = new_curve(3);
    std::snprintf(c->name, sizeof c->name, "Soft");
    user_curve_table[3] = c;
    ASSERT_EQ(save_show_file(source.c_str(), 0), 1);
    empty_show();
    while (automation_list) remove_automation_record(automation_list->id);
    free_curve(std::exchange(user_curve_table[3], nullptr));

    automation(0, "Mine");
    import_options = import_settings;
    EXPECT_EQ(import_show_items(source.c_str()), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"0:Mine", "1:Go at eight"}));
    EXPECT_EQ(user_curve_table[3], nullptr);
    import_options = import_curves;
    EXPECT_EQ(import_show_items(source.c_str()), 1);
    ASSERT_NE(user_curve_table[3], nullptr);
    EXPECT_STREQ(user_curve_table[3]->name, "Soft");
    while (automation_list) remove_automation_record(automation_list->id);
    free_curve(std::exchange(user_curve_table[3], nullptr));
}

// Grids, exec grids and key macros take free numbers where theirs are taken, and what they refer
// to follows the import.
class StructureImport : public ShowImport {
protected:
    static Grid* grid(uint16_t number, std::vector<uint32_t> intensities) {
        Grid* g = new_grid(number, uint16_t(intensities.size()), 1, 1);
        for (size_t i = 0; i < intensities.size(); ++i) g->cells[i].intensity = intensities[i];
        grid_table[number] = g;
        return g;
    }
    static ExecGrid* exec_grid(uint16_t number, std::vector<std::pair<uint16_t, uint32_t>> items) {
        ExecGrid* g = new_exec_grid(number, 1, uint16_t(std::max<size_t>(1, items.size())));
        for (size_t i = 0; i < items.size(); ++i) {
            ExecGridItem* item = new_exec_grid_item(uint16_t(i));
            item->kind = items[i].first;
            item->reference = items[i].second;
            g->cells[i] = item;
        }
        exec_grid_table[number] = g;
        return g;
    }
    static void key_macro(uint16_t number, const char* name) {
        KeyMacro* k = new_key_macro(0);
        k->number = number;
        std::snprintf(k->name, sizeof k->name, "%s", name);
        key_macro_table[number] = k;
    }
    static bool find_grid_named(const char* name) {
        for (uint32_t n = 1; n <= max_grid_number; ++n)
            if (grid_table[n] && std::strcmp(grid_table[n]->name, name) == 0) return true;
        return false;
    }
    // The kinds and references of an exec grid's items, cell by cell.
    static std::vector<std::pair<uint16_t, uint32_t>> items(uint16_t number) {
        std::vector<std::pair<uint16_t, uint32_t>> out;
        const ExecGrid* g = exec_grid_table[number];
        for (uint32_t c = 0; g && c < uint32_t(g->rows) * g->columns; ++c)
            for (const ExecGridItem* i = g->cells[c]; i; i = i->next) out.emplace_back(i->kind, i->reference);
        return out;
    }
    void SetUp() override {
        ShowImport::SetUp();
        // The source again, with grids, an exec grid and a key macro.
        ASSERT_EQ(patch_head(5, 7, head_type("Maker_Spot")), 1);
        ASSERT_EQ(patch_head(10, 3, generic_dimmer()), 1);
        rebuild_patch_indexes();
        group("Front", 1, {5, 10});
        grid(3, {5, 10});
        grid(101, {10});   // the grid of group 1
        key_macro(4, "Blackout");
        // A group, a cue that is not in the file, a key macro and a wing kind that names nothing.
        exec_grid(2, {{5, 0}, {3, 11}, {1, 3}, {9, 7}});
        char* bitmap = exec_grid_table[2]->cells[3]->bitmap;
        std::snprintf(bitmap, sizeof exec_grid_table[2]->cells[3]->bitmap, "pics//wing.png");
        ASSERT_EQ(save_show_file(source.c_str(), 0), 1);
        empty_show();
        clear_structure();
    }
    void TearDown() override {
        clear_structure();
        ShowImport::TearDown();
    }
    static void clear_structure() {
        for (uint32_t n = 1; n <= max_grid_number; ++n) free_grid(std::exchange(grid_table[n], nullptr));
        for (uint32_t n = 0; n <= max_exec_grids; ++n) free_exec_grid(std::exchange(exec_grid_table[n], nullptr));
        for (uint32_t n = 1; n <= max_key_macros; ++n) free_key_macro(std::exchange(key_macro_table[n], nullptr));
    }
};

TEST_F(StructureImport, GridsExecGridsAndKeyMacrosTakeFreeNumbersAndFollowTheImport) {
    ASSERT_EQ(patch_head(1, 1, generic_dimmer()), 1);
    ASSERT_EQ(patch_head(5, 2, generic_dimmer()), 1);
    rebuild_patch_indexes();
    group("Here", 1, {1});
    grid(3, {1});
    exec_grid(2, {});
    exec_grid(1, {});
    key_macro(4, "Mine");
    // Playbacks come with their stacks and cues.
    import_options = import_patch | import_palettes | import_grids | import_cues | import_cue_stacks | import_playbacks |
                     import_settings;
    EXPECT_EQ(import_show_items(source.c_str()), 0) << "the item of the cue that is not in the file fails";

    // The user grid goes to the first free one from its number, its cells on the heads' new channels.
    ASSERT_NE(grid_table[4], nullptr);
    EXPECT_EQ(grid_table[4]->cells[0].intensity, 6u);   // the spot moved from channel 5 to 6
    EXPECT_EQ(grid_table[4]->cells[1].intensity, 11u);
    EXPECT_EQ(grid_table[3]->cells[0].intensity, 1u);   // the show's own grid is untouched
    // Group 1 became group 2: its grid is grid 102.
    ASSERT_NE(grid_table[102], nullptr);
    EXPECT_EQ(grid_table[102]->cells[0].intensity, 11u);

    // Exec grid 2 is taken: the first free number is 3; the group item follows group 2, the key
    // macro item key macro 1, the cue item is dropped, the other kind kept as written.
    ASSERT_NE(exec_grid_table[3], nullptr);
    EXPECT_EQ(items(3), (std::vector<std::pair<uint16_t, uint32_t>>{{5, 1}, {1, 0}, {9, 7}}));
    // The bitmap text comes as written; only a show load makes its doubled slashes single.
    const ExecGridItem* wing = nullptr;
    for (uint32_t c = 0; c < uint32_t(exec_grid_table[3]->rows) * exec_grid_table[3]->columns; ++c)
        for (const ExecGridItem* i = exec_grid_table[3]->cells[c]; i; i = i->next)
            if (i->kind == 9) wing = i;
    ASSERT_NE(wing, nullptr);
    EXPECT_STREQ(wing->bitmap, "pics//wing.png");
    ASSERT_NE(key_macro_table[1], nullptr);
    EXPECT_STREQ(key_macro_table[1]->name, "Blackout");
    EXPECT_STREQ(key_macro_table[4]->name, "Mine");
}

// The import takes a grid's width and height as 32-bit fields: one beyond what a grid holds is
// too big, not a number the reader cannot take.
TEST_F(StructureImport, AGridTooLargeForTheConsoleIsRefusedAsTooBig) {
    const struct {
        const char* record;
        bool refused;
    } cases[] = {
        {"R,0007,\"Tall\",0,1,10000,;\n", true},
        {"R,0007,\"Wide\",0,401,1,;\n", true},
        {"R,0007,\"Small\",0,1,1,0,0,0,0,0,0,;\n", false},
    };
    const std::string saved = read_whole_file(source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        std::FILE* out = std::fopen(source.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs((saved + c.record).c_str(), out);
        std::fclose(out);
        ASSERT_EQ(patch_head(1, 1, generic_dimmer()), 1);
        rebuild_patch_indexes();
        clear_recent_command_line_messages();
        import_options = import_grids;
        import_show_items(source.c_str());
        EXPECT_EQ(posted_containing("Grid size too big"), c.refused);
        EXPECT_FALSE(posted_containing("Number out of range"));
        EXPECT_EQ(find_grid_named("Tall") || find_grid_named("Wide"), false);
        EXPECT_EQ(find_grid_named("Small"), !c.refused);
        empty_show();
        clear_structure();
    }
}

TEST_F(StructureImport, AGroupGridWithoutItsGroupAndFullTablesAreRefused) {
    for (uint16_t n = 1; n < max_exec_grids; ++n) exec_grid(n, {});
    for (uint16_t n = 1; n <= 100; ++n) grid(n, {});
    import_options = import_patch | import_grids | import_cues | import_cue_stacks | import_playbacks;   // no groups
    EXPECT_EQ(import_show_items(source.c_str()), 0);
    EXPECT_TRUE(posted_containing("Out of grids"));
    EXPECT_TRUE(posted_containing("No group for Group Grid id"));
    EXPECT_TRUE(posted_containing("All grids already allocated"));
    EXPECT_EQ(grid_table[101], nullptr);
    EXPECT_EQ(exec_grid_table[max_exec_grids], nullptr);
}

// An export of selected heads carries their visualiser items with the stage objects they hang on,
// the texts, the grids with only their cells, the exec grids and the current pages without the
// extra buttons.
TEST_F(StructureImport, SelectedHeadsExportWithTheirLayoutItemsGridsTextsAndCurrentPages) {
    ASSERT_EQ(patch_head(5, 7, head_type("Maker_Spot")), 1);
    ASSERT_EQ(patch_head(10, 3, generic_dimmer()), 1);
    rebuild_patch_indexes();
    clear_layout_items();
    const uint32_t truss = create_layout_object(0, 3, "Truss");
    const uint32_t wall = create_layout_object(0, 2, "Wall");
    ASSERT_NE(truss, 0u);
    ASSERT_NE(wall, 0u);
    for (uint32_t channel : {5u, 10u}) {
        LayoutItem* head = append_new_layout_item();
        head->id = allocate_layout_item_id();
        head->type = layout_head;
        head->channel = channel;
        head->parent_id = channel == 5 ? truss : wall;
        head->head_type_id = slot_of(channel)->personality->id;
    }
    grid(3, {5, 10});
    exec_grid(2, {{9, 7}});
    ASSERT_EQ(replace_show_text(4, "Front wash"), 1);
    current_pages[0] = 7;
    extra_button_mode = 3;
    slot_of(5)->selection_flags |= SEL_SELECTED;
    const std::string part = file("heads.shw");
    ASSERT_EQ(export_selected_heads(part.c_str(), false), 1);
    // The patch channels in their full form up to the hang type, the flags with eight digits.
    std::string text;
    {
        FILE* f = std::fopen(part.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
        std::fclose(f);
    }
    const size_t at = text.find("\nL,5,");
    ASSERT_NE(at, std::string::npos);
    const std::string record = text.substr(at + 1, text.find(';', at) - at - 1);
    std::vector<std::string> fields;
    for (size_t from = 0, comma; from <= record.size(); from = comma + 1) {
        comma = record.find(',', from);
        if (comma == std::string::npos) comma = record.size();
        fields.push_back(record.substr(from, comma - from));
    }
    EXPECT_EQ(fields.size(), 24u) << record;
    EXPECT_EQ(fields[3].size(), 8u) << record;
    EXPECT_EQ(text.compare(text.find(';', at), 5, ";\r\n\r\n"), 0);

    empty_show();
    clear_structure();
    clear_layout_items();
    current_pages[0] = 1;
    extra_button_mode = 5;
    EXPECT_EQ(load_show_file(part.c_str(), 0), 1);
    std::vector<std::pair<uint16_t, uint32_t>> layout;   // (type, channel or object id)
    for (const LayoutItem* i = layout_item_list; i; i = i->next)
        layout.emplace_back(i->type, i->type == layout_head ? i->channel : i->id);
    EXPECT_EQ(layout, (std::vector<std::pair<uint16_t, uint32_t>>{{layout_object, truss}, {layout_head, 5}}));
    ASSERT_NE(grid_table[3], nullptr);
    EXPECT_EQ(grid_table[3]->cells[0].intensity, 5u);
    EXPECT_EQ(grid_table[3]->cells[1].intensity, 0u) << "the dimmer was not selected";
    EXPECT_EQ(items(2), (std::vector<std::pair<uint16_t, uint32_t>>{{9, 7}}));
    EXPECT_STREQ(show_text(4), "Front wash");
    EXPECT_EQ(current_pages[0], 7);
    EXPECT_EQ(extra_button_mode, 0) << "the extra buttons stay out of the export";
    clear_layout_items();
}

// The settings of the imported file bring its media servers into the free entries of the
// console's table; only with "Merge Heads" do they take the table from its first entry.
TEST_F(ShowImport, ImportedMediaServersGoIntoFreeEntriesUnlessHeadsAreMerged) {
    auto server = [](const char* name, uint32_t address) {
        SettingsMediaServer m{};
        std::snprintf(m.name, sizeof m.name, "%s", name);
        m.address = address;
        m.words[0] = 1;
        return m;
    };
    reset_settings_record_state();
    settings_record_state.media_servers[0] = server("Theirs", 0x7f000003);
    const std::string other = file("other.shw");
    {
        FILE* f = std::fopen(other.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        auto w = std::make_unique<RecordWriter>();
        show_record_writer_to_file(*w, f);
        write_version_record(*w, 1, 0);
        write_settings_record(*w, "", SettingsSource::show_file);
        std::fclose(f);
    }
    const struct {
        uint32_t options;
        const char* first;
        const char* second;
    } cases[] = {
        {import_settings, "Mine", "Theirs"},
        {import_settings | import_merge_heads, "Theirs", ""},
    };
    for (const auto& c : cases) {
        reset_settings_record_state();
        settings_record_state.media_servers[0] = server("Mine", 0x7f000002);
        import_options = c.options;
        EXPECT_EQ(import_show_items(other.c_str()), 1);
        EXPECT_STREQ(settings_record_state.media_servers[0].name, c.first) << c.options;
        EXPECT_STREQ(settings_record_state.media_servers[1].name, c.second) << c.options;
    }
    reset_settings_record_state();
}

}  // namespace
