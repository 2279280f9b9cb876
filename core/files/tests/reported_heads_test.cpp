// Heads a visualiser reports by its own fixture names, patched through the head index.
#include <gtest/gtest.h>

#include <QTemporaryDir>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include <cstdio>
#include <string>

#include "core/files/reported_heads.h"
#include "core/files/tests/patch_file_fixture.h"
#include "core/files/tests/show_folder_log.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/head_index.h"
#include "core/show/mapped_heads.h"

namespace {

// Installs an index with a single entry that ties the generic sixteen channel spot, by its file
// name, to one Capture maker and name and one Wyg name. A match in a test can therefore only come
// from that entry.
class ReportedHeads : public PatchFileTest {
protected:
    void SetUp() override {
        PatchFileTest::SetUp();
        spot = generic_spot_16ch();
        HeadIndexEntry e{};
        std::snprintf(e.file, sizeof e.file, "%s.hed", spot->file_name);
        std::snprintf(e.capture_manufacturer, sizeof e.capture_manufacturer, "%s", "Capture Maker");
        std::snprintf(e.capture_name, sizeof e.capture_name, "%s", "Spot Sixteen");
        std::snprintf(e.wyg_name, sizeof e.wyg_name, "%s", "Wyg Spot 16");
        e.channel_count = spot->channel_count;
        install_head_index({e});
    }
    // The head index and the last unmatched name are globals that outlive the fixture, so both are
    // emptied before the base class takes down its own state.
    void TearDown() override {
        install_head_index({});
        last_unmatched_vis_personality[0] = 0;
        PatchFileTest::TearDown();
    }
    Personality* spot = nullptr;
};

TEST_F(ReportedHeads, CaptureNamesOfTheHeadIndexPatchTheirHeadType) {
    // The names differ from the index entry in case only, so this also holds the lookup to
    // ignoring case.
    ASSERT_TRUE(patch_capture_personality(4, 20, spot->channel_count, "capture maker", "SPOT SIXTEEN"));
    EXPECT_EQ(slot_of(20)->personality, spot);
    EXPECT_EQ(slot_of(20)->head_number, 4u);
    // A single channel Capture does not name is a dimmer; an empty name patches nothing.
    ASSERT_TRUE(patch_capture_personality(5, 100, 1, "Acme", "Birdie"));
    EXPECT_EQ(slot_of(100)->personality, generic_dimmer());
    EXPECT_FALSE(patch_capture_personality(6, 200, 1, "", "Birdie"));
    EXPECT_EQ(slot_of(200)->personality, nullptr);
    clear_recent_command_line_messages();
    // Nine channels under an unindexed name get no dimmer fallback, unlike the single channel
    // above; the refusal is posted with name and channel count.
    EXPECT_FALSE(patch_capture_personality(7, 300, 9, "Acme", "Nothing"));
    EXPECT_TRUE(message_was_posted("Can't find CITP personality Nothing (9)"));
}

TEST_F(ReportedHeads, WygNamesOfTheHeadIndexPatchAndAnUnknownOneIsKept) {
    ASSERT_TRUE(patch_visualiser_personality(8, 40, spot->channel_count, "wyg spot 16", 0));
    EXPECT_EQ(slot_of(40)->personality, spot);
    clear_recent_command_line_messages();
    // Addresses count from 1 in universes of 512 channels: 517 is 512 + 5, which the message gives
    // as 2-5.
    EXPECT_FALSE(patch_visualiser_personality(9, 513 + 4, 12, "Unknown Wash", 0));
    EXPECT_TRUE(message_was_posted("Can't find Wyg personality Unknown Wash (12) head no 9 at chan 2-5"));
    EXPECT_STREQ(last_unmatched_vis_personality, "Unknown Wash");
    // Even with one channel, an empty name is refused here too.
    EXPECT_FALSE(patch_visualiser_personality(9, 60, 1, "", 0));
}

}  // namespace
