// The on-screen panel's link: the core's reader hands the messages of the board the panel plays
// to the same key, fader and encoder handlers as the hardware panel.
#include "shell_fixture.h"

#include "core/input/key_codes.h"
#include "core/input/key_layouts.h"
#include "core/input/key_sources.h"
#include "core/input/panel_link.h"

namespace {

struct PanelLink : ShellFixture {
    void SetUp() override {
        ShellFixture::SetUp();
        reset_panel_link();
        desk_locked = false;
    }
    void TearDown() override {
        reset_panel_link();
        ShellFixture::TearDown();
    }
    static std::vector<int> queued() {
        uint8_t bytes[panel_link_size];
        const int n = emu_board_out_get(bytes, panel_link_size);
        return {bytes, bytes + n};
    }
};

}  // namespace

TEST_F(PanelLink, TheReaderCallsTheHardwarePanelsHandlers) {
    // Key 53 down, main fader 10 at 255, wire encoder 7 (the panel's encoder 0) one step up.
    const uint8_t first[] = {0x21, 0xB5, 0xC0, 0x22, 0xFF, 0x80 | 20 | 1, 0x23, 0x81, 0x87};
    panel_link_write(first, sizeof first);
    read_panel_messages();
    EXPECT_TRUE(key_held(board_key_code(53)));
    EXPECT_TRUE(called("master_fader_moved(10,255,0,0)"));
    EXPECT_TRUE(called("add_soft_button_turn(400,1,0,0)"));

    clear_recent_hook_calls();
    const uint8_t again[] = {0x22, 0xFF, 0x80 | 20 | 1, 0x21, 0xB5, 0x80};   // the same fader level, key 53 up
    panel_link_write(again, sizeof again);
    read_panel_messages();
    EXPECT_FALSE(called("master_fader_moved(10,255,0,0)")) << "no change: the handler hears nothing";
    EXPECT_FALSE(key_held(board_key_code(53)));
    EXPECT_TRUE(queued().empty());
}

// A fader after the thirteen masters sets channel number - 12 in the programmer, on every report.
TEST_F(PanelLink, FadersAfterTheMastersSetChannelLevelsEveryTime) {
    const uint8_t fader_20[] = {0x22, 0xC0, 0x80 | (20 << 1), 0x22, 0xC0, 0x80 | (20 << 1)};   // level 64, twice
    panel_link_write(fader_20, sizeof fader_20);
    read_panel_messages();
    int heard = 0;
    for (const std::string& call : recent_hook_calls()) heard += call == "set_channel_level_from_panel(7,64,0,0)";
    EXPECT_EQ(heard, 2);
}

TEST_F(PanelLink, BrokenMessagesAreSkippedAndAFullRingTakesWhatFits) {
    const uint8_t garbage[] = {0xB5, 0xC0, 0x21, 0xB5, 0x22, 0xFF, 0x95};   // stray data, a cut key message
    panel_link_write(garbage, sizeof garbage);
    read_panel_messages();
    EXPECT_FALSE(key_held(board_key_code(53)));
    EXPECT_TRUE(called("master_fader_moved(10,255,0,0)"));

    std::vector<uint8_t> lots(panel_link_size + 10, 0x80);
    EXPECT_EQ(panel_link_write(lots.data(), int(lots.size())), panel_link_size);
    EXPECT_EQ(panel_link_write(lots.data(), 1), 0);
}
