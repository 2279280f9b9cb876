/*
 * Saves small head types as head files, gathers an index entry for each and checks the mode list
 * built from that index. The tests first call add_mode for each mode, then install the collected
 * entries, and only then count modes or build a list. A built list belongs to the test, which
 * frees it.
 */
#include <gtest/gtest.h>

#include <QDir>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/files/head_mode_list.h"
#include "core/files/personality_records.h"
#include "core/files/personality_summary.h"
#include "core/files/tests/show_folder_log.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/head_index.h"
#include "core/heads/head_summary.h"
#include "core/heads/heads_hooks.h"
#include "core/heads/personality_registry.h"
#include "core/heads/tests/test_channel_attributes.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"

namespace {

// Sets up an empty registry and a heads folder in a temporary show. The summary hook and the head
// index are global, so TearDown puts both back.
class HeadModes : public ShowFolderLog {
protected:
    void SetUp() override {
        ShowFolderLog::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("show/heads"));
        clear_personality_list();
        heads_hooks().read_head_summary = &fill_index_entry_from_summary;
    }
    void TearDown() override {
        heads_hooks().read_head_summary = nullptr;
        install_head_index({});
        clear_personality_list();
        ShowFolderLog::TearDown();
    }
    // Writes heads/<file>.hed of a head type with these channel attributes and adds its entry.
    void add_mode(const char* file, const char* maker, const char* name, const char* mode,
                  std::initializer_list<int> attributes, uint32_t options = 0) {
        uint16_t id = 0;
        Personality* p = nullptr;
        // A failed ASSERT here leaves only add_mode and not the calling test, which then goes on
        // without this mode's entry.
        ASSERT_TRUE(register_personality(file, &id, uint16_t(attributes.size()), false, &p));
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "%s", maker);
        std::snprintf(p->short_name, sizeof p->short_name, "%s", name);
        std::snprintf(p->mode, sizeof p->mode, "%s", mode);
        p->options = options;
        set_test_channel_attributes(p, attributes);
        // Only a mode named "Basic" gets wheel ranges, a shape and a pan range. It needs at least
        // two channels, because the ranges sit on channels[1], which is attribute 6 in the test
        // that uses it.
        if (std::string(mode) == "Basic") {
            // Colour wheel ranges with icons: two qualify, one repeats, one has a plain icon.
            p->range_count = 4;
            p->ranges = new_attribute_ranges(4);
            p->ranges[0] = AttributeRange{1, 10, 19, 0, 0x10, 0x06000005, 0, 0, "Red"};
            p->ranges[1] = AttributeRange{1, 20, 40, 0, 0x10, 0x06000007, 0, 0, "Blue"};
            p->ranges[2] = AttributeRange{1, 41, 60, 0, 0x10, 0x06000005, 0, 0, "Red 2"};
            p->ranges[3] = AttributeRange{1, 61, 80, 0, 0x10, 0x06000026, 0, 0, "Open"};
            // Ties the channel to its ranges: the four that start at index 0 of the range table.
            p->channels[1].first_range = 0;
            p->channels[1].range_count = 4;
            p->shape = 1;
            p->pan_range = 540;
        }
        // Runs after the attributes and ranges are in place and before the save, so the file holds
        // the finished channels.
        finalise_personality_channels(p);
        const std::string path = dir.path().toStdString() + "/show/heads/" + file + ".hed";
        ASSERT_EQ(save_personality_file(path.c_str(), p), 1);
        // The head type leaves the registry once saved, so p must not be used after this. What
        // follows works from the file.
        remove_personality(p, false);
        HeadIndexEntry e;
        if (std::string(mode) != "Broken") ASSERT_TRUE(fill_head_index_entry(path.c_str(), &e));
        else {
            // The result is ignored for a "Broken" mode. Maker and name are written by hand so
            // that the entry still groups with its head, and the file is then deleted so that
            // building the list cannot read it.
            fill_head_index_entry(path.c_str(), &e);
            std::snprintf(e.manufacturer, sizeof e.manufacturer, "%s", maker);
            std::snprintf(e.name, sizeof e.name, "%s", name);
            QFile::remove(QString::fromStdString(path));
        }
        // The entry is only collected here; the index does not know it until the test installs the
        // vector.
        entries.push_back(e);
    }
    std::vector<HeadIndexEntry> entries;
};

TEST_F(HeadModes, EachModeIsDescribedByWhatSetsItApart) {
    // Pan and tilt with fine channels right after them (16 bit) or at the end (split).
    add_mode("Acme_Spot_Basic", "Acme", "Spot", "Basic", {0, 6, 4, 5});
    // Maker and name are in other letter case on purpose: the count of 3 below holds only if
    // grouping ignores case.
    add_mode("Acme_Spot_Ext", "acme", "SPOT", "Ext", {0, 6, 4, 68, 5, 69});
    add_mode("Acme_Spot_Split", "Acme", "Spot", "Split", {0, 6, 4, 5, 68, 69});
    add_mode("Acme_Wash_Std", "Acme", "Wash", "Std", {0, 16, 17, 18}, person_rgb_mixing);
    install_head_index(entries);

    EXPECT_EQ(count_head_modes("Acme_Spot_Ext"), 3u);
    EXPECT_EQ(count_head_modes("Acme_Wash_Std"), 1u);
    EXPECT_EQ(count_head_modes("Nobody"), 0u);
    // Four entries make two head types, the three Spot modes counting as one.
    EXPECT_EQ(count_head_types(), 2u);
    EXPECT_EQ(build_head_mode_list("Nobody"), nullptr);

    // Any mode's file name stands for the whole head: asking for Split returns Basic and Ext as
    // well.
    HeadModeList* list = build_head_mode_list("Acme_Spot_Split");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->mode_count, 3);
    std::vector<std::string> summaries;
    for (uint16_t i = 0; i < list->mode_count; ++i) summaries.push_back(std::string(list->modes[i].mode) + ": " + list->modes[i].summary);
    // The fine channels are the coarse attributes plus 64: 4 pairs with 68 and 5 with 69. Ext has
    // each pair side by side, Split has 68 and 69 after both coarse channels, and Basic has none,
    // so only its channel count is named.
    EXPECT_EQ(summaries, (std::vector<std::string>{"Basic: 4 chans", "Ext: 6 chans, Pos 16bit", "Split: 6 chans, Pos 16bit Split"}));
    // The first mode's wheel icons, each once, with the middle of its range; the plain icon left out.
    EXPECT_EQ(list->wheel_icon_counts[0], 2);
    EXPECT_EQ(list->wheel_icons[0], 0x06000005u);
    // The middle is rounded down: 10 to 19 gives 14. The later range with the same icon, 41 to 60,
    // does not replace it.
    EXPECT_EQ(list->wheel_icon_values[0], 14u);
    EXPECT_EQ(list->wheel_icons[1], 0x06000007u);
    EXPECT_EQ(list->wheel_icon_values[1], 30u);
    // Kind 1 and pan 540 are the shape and pan range that add_mode gave to Basic.
    EXPECT_EQ(list->head_kind, 1u);
    EXPECT_EQ(list->pan_range, 540);
    free_head_mode_list(list);

    // One mode alone shares all its features with itself: only its channel count is named.
    list = build_head_mode_list("Acme_Wash_Std");
    ASSERT_NE(list, nullptr);
    // The feature bit is still recorded, although the summary leaves it out.
    EXPECT_EQ(list->modes[0].features, head_feature_rgb);
    EXPECT_STREQ(list->modes[0].summary, "4 chans");
    free_head_mode_list(list);
}

TEST_F(HeadModes, AModeWhoseFileCannotBeReadStaysEmpty) {
    add_mode("Acme_Bar_A", "Acme", "Bar", "A", {0, 16, 17, 18}, person_rgb_mixing);
    add_mode("Acme_Bar_B", "Acme", "Bar", "Broken", {0});
    install_head_index(entries);
    HeadModeList* list = build_head_mode_list("Acme_Bar_A");
    ASSERT_NE(list, nullptr);
    // The unreadable mode keeps its place in the list, so the count stays 2 and its neighbour is
    // still described. Code that walks the modes has to expect empty texts and a channel count of
    // 0.
    ASSERT_EQ(list->mode_count, 2);
    EXPECT_STREQ(list->modes[0].summary, "4 chans");
    EXPECT_STREQ(list->modes[1].mode, "");
    EXPECT_STREQ(list->modes[1].summary, "");
    EXPECT_EQ(list->modes[1].channel_count, 0);
    free_head_mode_list(list);
}

}  // namespace
