/*
 * Checks that heads can be renumbered by address, name or type, that the patch sort mode is
 * bounded, and that tracked heads are exported as CSV. The renumbering tests patch heads at chosen
 * channels, renumber, then read the result back by channel, because channels stay put while head
 * numbers change. Grids, the sort mode and the show folder are shared state, so the tests that
 * touch them put them back at the end.
 */
#include "core/show/tests/show_fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/services/data_paths.h"
#include "core/programmer/patch_numbering.h"
#include "core/show/grid_store.h"

namespace {

class Numbering : public ShowTest {
protected:
    void SetUp() override { reset(2); }
};

TEST_F(Numbering, ByAddressAndByName) {
    Personality* b = make_type("B", {0, 4});
    patch(10, 1, b);
    patch(3, 2, generic_dimmer());
    std::snprintf(at(3).text, sizeof at(3).text, "Zed");
    patch(4, 3, generic_dimmer());
    std::snprintf(at(4).text, sizeof at(4).text, "Amy");
    // By address a head takes the number of its first channel, so both channels of the head at 10
    // get 10.
    EXPECT_STREQ(renumber_heads_by_address(), "to dmx chans");
    EXPECT_EQ(at(10).head_number, 10u);
    EXPECT_EQ(at(11).head_number, 10u);
    EXPECT_EQ(at(4).head_number, 4u);
    EXPECT_STREQ(renumber_heads_by_name(), "by head name");
    // The dimmer type (id 1) first, by name, then B.
    EXPECT_EQ(at(4).head_number, 1u);
    EXPECT_EQ(at(3).head_number, 2u);
    // B has two channels but uses up one number: channels 10 and 11 are both head 3.
    EXPECT_EQ(at(11).head_number, 3u);
    EXPECT_NE(head_number_index[3], 0u);
}

// Every renumbering keeps the heads in their grid cells under their new numbers.
TEST_F(Numbering, GridCellsFollowRenumberedHeads) {
    patch(10, 7, generic_dimmer());
    patch(20, 8, generic_dimmer());
    const char* (*const ways[])() = {renumber_heads_by_address, renumber_heads_by_name,
                                     [] { return renumber_heads_by_type(true); }, [] { return renumber_heads_by_type(false); }};
    for (size_t way = 0; way < 4; ++way) {
        SCOPED_TRACE(way);
        ASSERT_EQ(resize_grid(1, 2, 1), 1);
        ASSERT_EQ(set_grid_cell(grid_table[1], 0, at(10).head_number, 0, 0, 0, 0), 1);
        ASSERT_EQ(set_grid_cell(grid_table[1], 1, at(20).head_number, 0, 0, 0, 0), 1);
        refresh_all_grids();
        // Swap the numbers first, so that each renumbering changes them.
        at(10).head_number = 8;
        at(20).head_number = 7;
        // The numbers were written straight into the channels, so the indexes and grids must catch
        // up before the renumbering starts from them.
        rebuild_patch_indexes();
        mark_grids_dirty();
        refresh_all_grids();
        ways[way]();
        refresh_all_grids();
        // The cell still points at channel 10 after the swap and the renumbering. The head number
        // is compared with the patch, not a constant, since the four ways give different numbers.
        EXPECT_EQ(grid_table[1]->cells[0].intensity, 10u);
        EXPECT_EQ(grid_table[1]->cells[0].head, at(10).head_number);
        EXPECT_EQ(grid_table[1]->cells[1].intensity, 20u);
        EXPECT_EQ(grid_table[1]->cells[1].head, at(20).head_number);
    }
    clear_grid_table();
}

TEST_F(Numbering, ByTypeFromOneAndBestFit) {
    Personality* few = make_type("Few", {0});
    Personality* many = make_type("Many", {0});
    for (uint32_t k = 0; k < 60; ++k) patch(100 + k, 500 + k, many);
    for (uint32_t k = 0; k < 3; ++k) patch(1 + k, 900 + k, few);
    EXPECT_STREQ(renumber_heads_by_type(true), "from 1 for each head");
    EXPECT_EQ(at(1).head_number, 1u);
    // Numbers repeat across types here: channels 1 and 100 are both head 1.
    EXPECT_EQ(at(100).head_number, 1u);
    EXPECT_EQ(at(159).head_number, 60u);
    EXPECT_STREQ(renumber_heads_by_type(false), "by best fit");
    EXPECT_EQ(at(1).head_number, 1u);
    EXPECT_EQ(at(3).head_number, 3u);
    // Best fit keeps the types apart. Few holds 1 to 3 and Many starts at 101, so its 60th head,
    // at channel 159, gets 160.
    EXPECT_EQ(at(100).head_number, 101u);
    EXPECT_EQ(at(159).head_number, 160u);
}

TEST_F(Numbering, SortModesZeroToSeven) {
    EXPECT_EQ(set_patch_sort_mode(7), 1);
    EXPECT_EQ(patch_sort_mode, 7);
    EXPECT_EQ(set_patch_sort_mode(8), 0);
    EXPECT_EQ(patch_sort_mode, 7);
    // The mode outlives the test, so it goes back to 0.
    set_patch_sort_mode(0);
}

TEST_F(Numbering, TrackingExportListsTheTrackedHeadsChannels) {
    const auto folder = std::filesystem::temp_directory_path() / ("cvtrack-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    set_show_folder_setting(QString::fromStdString(folder.string()));
    Personality* mover = make_type("Mover", {0, 4, 4, 5});
    mover->channels[1].type |= channel_coarse;
    mover->channels[2].type |= channel_fine;
    finalise_personality_channels(mover);
    Personality* tracker = make_type("Tracker", {63, 63, 63, 63}, person_tracking);
    patch(1, 5, mover);
    // The tracker shares head number 5 with the mover, and its channels are listed under that
    // head.
    patch(20, 5, tracker);
    ASSERT_EQ(export_tracking_patch(), 1);
    std::ifstream in(folder / "cvtrack.csv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Pan has a fine channel, hence 1004 and 5004 beside 4 and 4004; Tilt has none, so no fine
    // lines appear for it. The tracker's four channels have the same type and differ only by
    // position, 2001 to 2004.
    EXPECT_EQ(lines, (std::vector<std::string>{"5,0,4,Pan", "5,0,1004,PanFine", "5,0,5,Tilt", "5,0,0,Intensity",
                                               "5,0,4004,CalibPan", "5,0,5004,CalibPanFine", "5,0,4005,CalibTilt",
                                               "5,0,2001,TransID", "5,0,2002,Command", "5,0,2003,Damping",
                                               "5,0,2004,Accelerate"}));
    set_show_folder_setting(QString());
    std::filesystem::remove_all(folder);
}

}  // namespace
