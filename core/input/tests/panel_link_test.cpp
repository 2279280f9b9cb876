// The on-screen panel's link: the bytes each message puts on the wire, and the core's reader
// that hands them to the same key, fader and encoder handlers as the hardware panel.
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
        const int n = panel_link_read(bytes, panel_link_size);
        return {bytes, bytes + n};
    }
};

}  // namespace

TEST_F(PanelLink, EachMessageWritesItsThreeBytes) {
    const struct {
        void (*send)();
        std::vector<int> bytes;
    } cases[] = {
        {[] { panel_key_down(53); }, {0x21, 0xB5, 0xC0}},
        {[] { panel_key_up(53); }, {0x21, 0xB5, 0x80}},
        {[] { panel_key_down(300); }, {0x21, 0x80 | (300 & 127), 0x80 | 0x40 | 2}},
        {[] { panel_extra_key_down(12); }, {0x41, 0x8C, 0xC0}},
        {[] { panel_fader_moved(10, 255); }, {0x22, 0xFF, 0x80 | 20 | 1}},
        {[] { panel_fader_moved(3, 100); }, {0x22, 0x80 | 100, 0x80 | 6}},
        {[] { panel_wing_fader_moved(23, 128); }, {0x42, 0x80, 0x80 | 46 | 1}},
        {[] { panel_encoder_turned(0, 1, false); }, {0x23, 0x81, 0x87}},
        {[] { panel_encoder_turned(2, -3, false); }, {0x23, 0x80 | 0x7D, 0x85}},
        {[] { panel_encoder_turned(9, 5, false); }, {0x23, 0x85, 0x89}},
    };
    for (const auto& c : cases) {
        reset_panel_link();
        c.send();
        EXPECT_EQ(queued(), c.bytes);
    }
}

TEST_F(PanelLink, QuickTurnsAccelerateOnlyWhenAsked) {
    panel_encoder_turned(4, 1, true);
    advance_ticks(2);
    panel_encoder_turned(4, 1, true);
    advance_ticks(2);
    panel_encoder_turned(4, -30, true);   // third quick turn: times 3, limited to -63
    advance_ticks(2);
    panel_encoder_turned(4, 1, false);
    advance_ticks(9);
    panel_encoder_turned(4, 2, true);     // a pause starts the count again
    EXPECT_EQ(queued(), (std::vector<int>{0x23, 0x81, 0x83, 0x23, 0x82, 0x83, 0x23, 0x80 | (-63 & 0x7f), 0x83,
                                          0x23, 0x81, 0x83, 0x23, 0x82, 0x83}));
}

TEST_F(PanelLink, TheReaderCallsTheHardwarePanelsHandlers) {
    panel_key_down(53);
    panel_fader_moved(10, 255);
    panel_encoder_turned(0, 1, false);   // encoder 0 is 7 on the wire
    read_panel_messages();
    EXPECT_TRUE(key_held(board_key_code(53)));
    EXPECT_TRUE(called("master_fader_moved(10,255,0,0)"));
    EXPECT_TRUE(called("add_soft_button_turn(400,1,0,0)"));

    clear_recent_hook_calls();
    panel_fader_moved(10, 255);   // no change: the handler hears nothing
    panel_key_up(53);
    read_panel_messages();
    EXPECT_FALSE(called("master_fader_moved(10,255,0,0)"));
    EXPECT_FALSE(key_held(board_key_code(53)));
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
