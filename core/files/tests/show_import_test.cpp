#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/show_export.h"
#include "core/files/show_import.h"
#include "core/files/show_save.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/tests/patch_file_fixture.h"
#include "core/files/tests/show_import_fixture.h"
#include "core/files/tests/show_folder_log.h"
#include "core/heads/builtin_heads.h"
#include "core/input/core_startup.h"
#include "core/show/groups.h"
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

    empty_show();
    EXPECT_EQ(load_show_file(part.c_str(), 0), 1);
    EXPECT_EQ(heads(), (std::vector<std::string>{"7@5:Maker_Wash"}));
    EXPECT_EQ(members(1), (std::vector<uint32_t>{5}));
}

TEST_F(ShowImport, OptionsThatLeaveNothingSayShowNotMerged) {
    import_options = import_playbacks;  // needs cue stacks, which need cues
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

}  // namespace
