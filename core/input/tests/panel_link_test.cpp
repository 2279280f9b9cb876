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

namespace {
std::vector<std::vector<uint8_t>> to_panel;
int panel_mode_now = 0;
int keep_panel_bytes(const HookArgs& a) {
    const auto* p = reinterpret_cast<const uint8_t*>(a.text);
    to_panel.emplace_back(p, p + a.out_size);
    return int(a.out_size);
}
}  // namespace

// The board the on-screen panel plays answers the link's restart with a hello: it becomes the
// front panel, its lamps start dark and it is asked for its displays.
TEST_F(PanelLink, AHelloMakesTheBoardTheFrontPanel) {
    to_panel.clear();
    set_subsystem_hook(SubsystemHook::write_emulated_panel, &keep_panel_bytes);
    panel_hardware.front.key_lamp[5] = 3;
    const uint8_t hello[] = {0x20, 0x81, 0x82};
    panel_link_write(hello, sizeof hello);
    read_panel_messages();
    EXPECT_EQ(panel_hardware.front.flags & 1, 1);
    EXPECT_EQ(panel_hardware.front.version, 0x0102);
    EXPECT_EQ(panel_hardware.front.key_lamp[5], 0);
    ASSERT_EQ(to_panel.size(), 1u);
    EXPECT_EQ(to_panel[0], std::vector<uint8_t>{0x1c});
    EXPECT_TRUE(called("update_all_playback_legends")) << "the playbacks light its lamps and legends again";
}

// Turns of the on-screen encoders count into the shared total and speed up like the hardware's.
TEST_F(PanelLink, EncoderTurnsAccumulateAndAccelerate) {
    const uint8_t turns[] = {0x23, 0x80 | 20, 0x85, 0x23, 0x80 | 20, 0x85};   // encoder 5, +20 twice
    panel_link_write(turns, sizeof turns);
    read_panel_messages();
    EXPECT_EQ(panel_hardware.front.encoder_total[5], 40);
    std::vector<std::string> turned;
    for (const std::string& call : recent_hook_calls())
        if (call.rfind("add_soft_button_turn(", 0) == 0) turned.push_back(call);
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_NE(turned[0], turned[1]) << "the second turn in the same moment counts double";
}

// In the Halvard layouts the panel's playback keys and faders are the front panel's own.
TEST_F(PanelLink, HalvardLayoutsTakeThePlaybackSectionAsFrontPanel) {
    struct Case {
        int mode;
        bool main_fader;
    } cases[] = {{16, true}, {18, true}, {8, false}};
    for (const Case& c : cases) {
        reset_panel_link();
        clear_recent_hook_calls();
        panel_mode_now = c.mode;
        set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return panel_mode_now; });
        const uint8_t fader_3[] = {0x42, 0xC0, 0x80 | (3 << 1)};   // wing fader 3 at 64
        panel_link_write(fader_3, sizeof fader_3);
        read_panel_messages();
        EXPECT_EQ(called("set_fader_touch_state(3,64,0,0)"), c.main_fader) << c.mode;
        EXPECT_EQ(called("forward_key_to_linked_console(7,3,64,0)"), !c.main_fader) << c.mode;
    }
}
