// The MEDIA window over configured media servers: the header of column, server and layer cells,
// the chosen head kept as a channel number (dropped when it leaves the patch), a server cell that
// selects its layer heads, an unconfigured one that asks for the server type, and the bank button.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/files/settings_record.h"
#include "core/input/key_codes.h"
#include "console/windows/tests/window_harness.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/media_window.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"

namespace {

constexpr int mw = media_window_id;

class MediaWindow : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        register_window_type(mw, &media_window_init);
        layer = make_type("Layer", {0, 8});
        for (uint32_t k = 0; k < 4; ++k) patch(1 + 2 * k, 10 + k, layer);   // heads 10-13
        configure(0, "Left", 10, 2);
        configure(1, "", 12, 2);
        open_window(mw);
    }
    void TearDown() override {
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        WindowHarness::TearDown();
    }
    static void configure(uint32_t s, const char* name, uint32_t first_head, uint32_t layers) {
        SettingsMediaServer& m = settings_record_state.media_servers[s];
        std::snprintf(m.name, sizeof m.name, "%s", name);
        m.words[0] = media_type_stelmar;
        m.words[2] = first_head;
        m.words[3] = layers;
        m.flags = 1;
    }
    static bool selected(uint32_t ch) { return channel_slot_table[ch].selection_flags & SEL_SELECTED; }
    Personality* layer = nullptr;
};

TEST_F(MediaWindow, HeaderShowsColumnsServersAndLayers) {
    title(mw);
    ASSERT_EQ(console_window(mw)->columns, 12u);
    const struct {
        uint32_t row, column;
        const char* text;
    } cases[] = {
        {0, 0, "Int"},       {0, 3, "Media"},    {0, 4, "Left"},   {0, 5, "Server 2"},  {0, 6, "Server 3"},
        {0, 8, ""},          {1, 0, "FX 1"},     {1, 3, "Frame"},  {1, 4, "Layer 1"},   {1, 11, "Layer 8"},
    };
    for (const auto& c : cases) EXPECT_EQ(cell(mw, c.row, c.column), c.text) << c.row << "," << c.column;
}

TEST_F(MediaWindow, ChosenHeadIsKeptByChannelAndDroppedWhenItLeavesThePatch) {
    select_head(3);   // server 0, layer 2
    title(mw);
    EXPECT_EQ(get_media_window_state(mw).chosen_channel, 3u);
    EXPECT_EQ(cell_state(mw, 0, 4), 1);   // its server lit

    // A channel number beyond the patch is cleared, not followed.
    get_media_window_state(mw).chosen_channel = patch_channel_count() + 5;
    EXPECT_EQ(get_media_window_state(mw).chosen_channel, 0u);
    // An unpatched head is dropped as well.
    get_media_window_state(mw).chosen_channel = 3;
    deselect_all_heads();
    unpatch_head(3, true);
    rebuild_patch_indexes();
    EXPECT_EQ(get_media_window_state(mw).chosen_channel, 0u);
}

TEST_F(MediaWindow, ServerCellSelectsItsLayersAndAnEmptyOneAsksForTheType) {
    select_head(3);   // layer 2 of server 1 selected
    title(mw);
    apply_mode(mw, 0, 5);   // server 2's cell
    EXPECT_TRUE(selected(7));    // its layer 2
    EXPECT_FALSE(selected(3));
    EXPECT_FALSE(selected(5));

    apply_mode(mw, 0, 6);   // an unconfigured server slot
    EXPECT_TRUE(select_dialog_state.open);
    EXPECT_STREQ(select_dialog_state.prompt, "Choose Media Server Type");
    close_select_dialog();
}

TEST_F(MediaWindow, BankButtonWrapsBothWays) {
    for (int k = 0; k < 8; ++k) press_button(mw, 201);
    EXPECT_EQ(get_media_window_state(mw).bank, 0);
    EXPECT_EQ(button_label(201), "SERV BANK 1");
    set_key_down(key_shift, 1);
    press_button(mw, 201);
    set_key_down(key_shift, 0);
    EXPECT_EQ(get_media_window_state(mw).bank, 7);
    EXPECT_EQ(button_label(201), "SERV BANK 8");
}

}  // namespace
