// Unconnected, the hooks the show model calls up through do nothing and answer neutrally, and a
// question nobody can answer leaves the patch as it was. The engine learns of patch changes
// straight from its queue.
#include "core/show/tests/show_fixture.h"

#include <algorithm>

#include "core/engine/engine_command.h"
#include "core/show/dimmer_curves.h"
#include "core/show/engine_post_seam.h"
#include "core/show/head_file_seam.h"
#include "core/show/head_moves.h"
#include "core/show/media_server_seam.h"
#include "core/show/show_hooks.h"

namespace {

// Runs each test with the hook recorder removed, so the calls meet empty hooks. The removal
// follows the base SetUp, so a recorder left in place by that set-up is gone before the test body
// starts.
class ShowHooksUnconnected : public ShowTest {
protected:
    void SetUp() override {
        ShowTest::SetUp();
        remove_show_hook_recorder();
    }
    static bool listed(const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST_F(ShowHooksUnconnected, EveryEmptyHookIsListedUntilItIsFilled) {
    std::vector<std::string> names;
    list_unconnected_show_hooks(names);
    for (const char* n : {"vis_update_group", "send_remove_cue", "add_media_server_entry", "confirm_window_action",
                          "reload_playback_stack", "read_head_type_file", "find_network_node_by_name"})
        EXPECT_TRUE(listed(names, n)) << n;
    show_hooks().reload_playback_stack = [](uint32_t) {};
    // The node finder is filled through its own setter and not as a member of show_hooks(), yet
    // its name must leave the same list.
    set_network_node_finder([](const char*, uint32_t*) { return 0u; });
    // Start from an empty vector, so that a name found below can only come from the second
    // listing.
    names.clear();
    list_unconnected_show_hooks(names);
    EXPECT_FALSE(listed(names, "reload_playback_stack"));
    EXPECT_FALSE(listed(names, "find_network_node_by_name"));
    EXPECT_TRUE(listed(names, "vis_update_group"));
}

TEST_F(ShowHooksUnconnected, CallsAnswerTheNeutralResult) {
    EXPECT_EQ(add_media_server_entry(11, "Pix", 2, 1, 0), -1);
    EXPECT_EQ(media_server_check_connection(0), 0);
    // 7 is a marker value: a lookup that finds nothing must return 0 and leave the caller's
    // address untouched.
    uint32_t address = 7;
    EXPECT_EQ(find_network_node_by_name("stelmar", &address), 0u);
    EXPECT_EQ(address, 7u);
    EXPECT_EQ(universe_output_port_address(0), 0u);
    EXPECT_FALSE(universe_has_network_output(0));
    EXPECT_EQ(channel_output_address(1), 0u);
    // The neutral answer here is the value passed in, 99, and not 0, so an unconnected conversion
    // does not alter levels.
    EXPECT_EQ(convert_channel_value(1, 2, 99), 99);
    EXPECT_EQ(restore_undo_selection(), 0);
    EXPECT_FALSE(playback_keeps_page_one_stack(3));
    // Head types: the built-in dimmer and loaded types answer, nothing is read from a file.
    EXPECT_EQ(load_head_type_file("Generic_Dimmer"), generic_dimmer());
    // The type is in memory once it is made, so loading it by name must give back this same
    // object. "maker_wash" was never made, and with no file reader the answer is null.
    Personality* spot = make_type("spot", {0, 4});
    EXPECT_EQ(load_head_type_file("spot"), spot);
    EXPECT_EQ(load_head_type_file("maker_wash"), nullptr);
}

TEST_F(ShowHooksUnconnected, AnUnansweredQuestionMovesNoHead) {
    Personality* dimmer = generic_dimmer();
    patch(1, 1, dimmer);
    patch(20, 3, dimmer);
    // Head 3 would land on address 1, which head 1 holds. Moving head 1 aside needs a
    // confirmation, and with no hook to ask, the move counts as refused: 0 comes back and both
    // heads stay where they were.
    EXPECT_EQ(move_head_to_address(20, 1, false), 0);
    EXPECT_EQ(at(1).head_number, 1u);
    EXPECT_EQ(at(20).head_number, 3u);
    EXPECT_EQ(last_message(), "Not confirmed: Move aside head(s) Dimmer no 1 at this address?  Are you sure?");
    EXPECT_TRUE(last_message_is_error());
}

using ShowToEngine = ShowTest;

TEST_F(ShowToEngine, WholePatchPostsUserCurvesUnderTheirStartUpNumbers) {
    Curve* c = new_curve(2);
    // A straight ramp whose last point is 255 * 256 = 65280, which still fits 16 bits and is
    // checked again in the post.
    for (int i = 0; i < 256; ++i) c->points[i] = uint16_t(i * 256);
    c->point_count = 256;
    user_curve_table[2] = c;
    patch(5, 1, generic_dimmer());
    // Drops whatever was posted while the patch was built, so the lists below hold only what
    // send_patch_to_engine sends.
    clear_recorded_engine_posts();
    ASSERT_EQ(send_patch_to_engine(), 1);
    std::vector<uint32_t> patched, dimmer_curves, curves;
    for (const EnginePost& p : recorded_engine_posts()) {
        for (const engine::ChannelPatchRecord& r : p.records) patched.push_back(r.channel);
        if (p.command == engine::cmd_dimmer_curve) dimmer_curves.push_back(p.argument);
        if (p.command == engine::cmd_curve) {
            curves.push_back(p.argument);
            EXPECT_EQ(p.levels[255], 255u * 256);
        }
    }
    EXPECT_EQ(patched, std::vector<uint32_t>({5}));
    EXPECT_EQ(dimmer_curves, std::vector<uint32_t>({5}));   // as init_dimmer_curves posts user curve 2
    EXPECT_EQ(curves, std::vector<uint32_t>({21}));
    // user_curve_table outlives the test, so the curve is taken out again.
    clear_user_curves();
}

// A global playback is marked by bit 0 of its word on page 1, which the page table holds.
TEST_F(ShowToEngine, GlobalPlaybacksAreReadFromPageOne) {
    page_table[1].playback_words[3] = 0x1;
    page_table[2].playback_words[4] = 0x1;
    EXPECT_TRUE(playback_keeps_page_one_stack(3));
    EXPECT_FALSE(playback_keeps_page_one_stack(4));
    // The count itself is already past the last playback number and must be answered with false.
    EXPECT_FALSE(playback_keeps_page_one_stack(uint32_t(playback_count)));
    page_table[1].playback_words[3] = page_table[2].playback_words[4] = 0;
}

}  // namespace
