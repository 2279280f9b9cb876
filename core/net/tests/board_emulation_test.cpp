#include "core/net/board_emulation.h"

#include "core/input/engine_tick_source.h"
#include "core/input/panel_link.h"
#include "core/input/subsystem_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

uint32_t fake_tick = 0;
std::vector<std::string> shown;   // what the on-screen panel was asked to show

struct BoardEmulationTest : ::testing::Test {
    void SetUp() override {
        emu_board_clear();
        reset_panel_link();
        reset_subsystem_hooks();
        shown.clear();
        set_subsystem_hook(SubsystemHook::set_panel_lamp, [](const HookArgs& a) {
            shown.push_back("lamp " + std::to_string(a.a) + "=" + std::to_string(a.b));
            return 0;
        });
        set_subsystem_hook(SubsystemHook::set_panel_item_value, [](const HookArgs& a) {
            shown.push_back("item " + std::to_string(a.a) + "=" + std::to_string(a.b));
            return 0;
        });
        fake_tick = 1000;
        set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
    }
    void TearDown() override {
        emu_board_clear();
        reset_panel_link();
        reset_subsystem_hooks();
        set_engine_tick_source(nullptr, nullptr);
    }
    void board_gets(std::vector<uint8_t> bytes) {
        emu_board_in_put(bytes.data(), int(bytes.size()));
        emu_board_tick();
    }
    // What the board and the on-screen panel sent towards the core.
    std::vector<uint8_t> core_reads() {
        uint8_t out[panel_link_size];
        const int n = emu_board_out_get(out, sizeof out);
        return std::vector<uint8_t>(out, out + n);
    }
};

TEST_F(BoardEmulationTest, CommandTwoIsAnsweredAsABoardThatIsPresent) {
    board_gets({2});
    EXPECT_EQ(core_reads(), (std::vector<uint8_t>{0x20, 0x80, 0x80}));
}

TEST_F(BoardEmulationTest, TheInRingKeeps1024Bytes) {
    std::vector<uint8_t> bytes(1030, 0x81);
    EXPECT_EQ(emu_board_in_put(bytes.data(), 1030), 1024);
    EXPECT_EQ(emu_board_in_put(bytes.data(), 1), 0);
    emu_board_tick();
    EXPECT_EQ(emu_board_in_put(bytes.data(), 6), 6);
}

// Lamps of keys 0-70 and item values 0-118 show on the on-screen panel; a lamp of key 71 is
// only kept.
TEST_F(BoardEmulationTest, LampsItemsAndSettingsAreKeptAndShown) {
    // Lamp of key 71 on, a broken lamp frame, item 3 at 100, settings 5/6/8, lamp of key 12 at 4.
    board_gets({7, 0x80, 0x80 + 71, 0x81, 7, 0x80, 55, 0x80, 0x83, 0x80 + 100, 5, 0x81, 0x82, 6, 0x83, 8, 0x84, 9,
                7, 0x82, 0x80 + 12, 0x84});
    EXPECT_EQ(emu_board.key_lamp[71], 1);
    EXPECT_EQ(emu_board.key_lamp[12], 4);
    EXPECT_EQ(emu_board.item_value[3], 100);
    EXPECT_EQ(emu_board.settings[0], 1);
    EXPECT_EQ(emu_board.settings[1], 2);
    EXPECT_EQ(emu_board.settings[2], 3);
    EXPECT_EQ(emu_board.settings[3], 4);
    EXPECT_EQ(shown, (std::vector<std::string>{"item 3=100", "lamp 12=4"}));
    EXPECT_TRUE(core_reads().empty());
    shown.clear();
    board_gets({55, 0x80, 0x80 + 119, 0x85, 7, 0x80, 0x80 + 70, 0x86});
    EXPECT_EQ(shown, (std::vector<std::string>{"lamp 70=6"}));
}

// Data bytes that follow a finished message are a further message of the same command.
TEST_F(BoardEmulationTest, DataAfterAFinishedMessageRepeatsItsCommand) {
    board_gets({7, 0x80, 0x80 + 5, 0x82, 0x80, 0x80 + 6, 0x83, 0x80, 0x80 + 7});
    EXPECT_EQ(shown, (std::vector<std::string>{"lamp 5=2", "lamp 6=3"}));
    // The third lamp message waits for its last byte.
    board_gets({0x81});
    EXPECT_EQ(shown.back(), "lamp 7=1");
    board_gets({2, 0x80, 0x80});
    EXPECT_EQ(core_reads(), (std::vector<uint8_t>{0x20, 0x80, 0x80}));
}

// The start-up reset clears the board once; the two link state bytes start at 255.
TEST_F(BoardEmulationTest, TheStartUpResetRunsOnceAndSetsTheLinkStateBytes) {
    std::memset(&emu_board, 0, sizeof emu_board);
    emu_board_clear();
    EXPECT_EQ(emu_board.link_state[0], 255);
    EXPECT_EQ(emu_board.link_state[1], 255);
    EXPECT_EQ(emu_board.key_lamp[0], 0);
    emu_board_reset();
    board_gets({7, 0x80, 0x80 + 9, 0x83});
    emu_board_reset();
    EXPECT_EQ(emu_board.key_lamp[9], 3);
    EXPECT_EQ(emu_board.link_state[0], 255);
}

TEST_F(BoardEmulationTest, CommandTenSendsTheFaderPositions) {
    emu_panel_fader(4, 200);
    core_reads();
    board_gets({10, 0x80});
    const std::vector<uint8_t> sent = core_reads();
    ASSERT_EQ(sent.size(), 13u * 3);
    // Fader 4 at 200: low 7 bits, then fader x 2 plus bit 7 of the value; the others at 0.
    EXPECT_EQ(sent[4 * 3], 0x22);
    EXPECT_EQ(sent[4 * 3 + 1], 0x80 | (200 & 0x7f));
    EXPECT_EQ(sent[4 * 3 + 2], 0x80 | (4 << 1) | 1);
    EXPECT_EQ(std::vector<uint8_t>(sent.begin() + 9, sent.begin() + 12), (std::vector<uint8_t>{0x22, 0x80, 0x86}));
}

TEST_F(BoardEmulationTest, EachPanelInputWritesItsBoardMessages) {
    const struct {
        std::function<void()> send;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {[] { emu_panel_key_down(53); }, {0x21, 0xB5, 0xC0}},
        {[] { emu_panel_key_up(53); }, {0x21, 0xB5, 0x80}},
        {[] { emu_panel_key_down(300); }, {0x21, 0x80 | (300 & 127), 0x80 | 0x40 | 2}},
        {[] { emu_panel_key_click(84); }, {0x21, 0x80 | 84, 0xC0, 0x21, 0x80 | 84, 0x80}},
        {[] { emu_panel_key2_down(12); }, {0x41, 0x8C, 0xC0}},
        {[] { emu_panel_key2_up(12); }, {0x41, 0x8C, 0x80}},
        {[] { emu_panel_fader(10, 255); }, {0x22, 0xFF, 0x80 | 20 | 1}},
        {[] { emu_panel_fader(3, 100); }, {0x22, 0x80 | 100, 0x80 | 6}},
        {[] { emu_panel_fader_high(23, 128); }, {0x42, 0x80, 0x80 | 46 | 1}},
        {[] { emu_panel_encoder(0, 1, false); }, {0x23, 0x81, 0x87}},
        {[] { emu_panel_encoder(2, -3, false); }, {0x23, 0x80 | 0x7D, 0x85}},
        {[] { emu_panel_encoder(9, -1, false); }, {0x23, 0xFF, 0x89}},
    };
    for (const auto& c : cases) {
        c.send();
        EXPECT_EQ(core_reads(), c.bytes);
        fake_tick += 20;
    }
    // The board keeps what was pressed and where the faders stand.
    EXPECT_TRUE(emu_board.key_pressed[300]);
    EXPECT_FALSE(emu_board.key_pressed[53]);
    EXPECT_FALSE(emu_board.key_pressed[84]);
    EXPECT_FALSE(emu_board.key2_pressed[12]);
    EXPECT_EQ(emu_board.fader_position[10], 255);
    EXPECT_EQ(emu_board.high_fader_position[23], 128);
}

// A Halvard panel mode numbers its soft keys through the panel's key table; the second key group
// and the other modes keep theirs.
int panel_mode_now = 0;

TEST_F(BoardEmulationTest, HalvardPanelModesRenumberTheSoftKeys) {
    set_subsystem_hook(SubsystemHook::panel_mode, [](const HookArgs&) { return panel_mode_now; });
    const struct {
        int mode;
        std::function<void()> send;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {17, [] { emu_panel_key_down(137); }, {0x21, 0x80 | (156 & 127), 0xC1}},
        {16, [] { emu_panel_key_click(153); }, {0x21, 0x80 | (140 & 127), 0xC1, 0x21, 0x80 | (140 & 127), 0x81}},
        {18, [] { emu_panel_key_up(155); }, {0x21, 0x80 | (138 & 127), 0x81}},
        {17, [] { emu_panel_key_down(53); }, {0x21, 0xB5, 0xC0}},
        {17, [] { emu_panel_key2_down(137); }, {0x41, 0x80 | (137 & 127), 0xC1}},
        {0, [] { emu_panel_key_down(137); }, {0x21, 0x80 | (137 & 127), 0xC1}},
    };
    for (const auto& c : cases) {
        panel_mode_now = c.mode;
        c.send();
        EXPECT_EQ(core_reads(), c.bytes) << c.mode;
    }
    EXPECT_TRUE(emu_board.key_pressed[156]);
    EXPECT_TRUE(emu_board.key_pressed[137]);
}

// Turns 4 ticks apart or closer count up; up to 8 ticks apart they keep the count; later ones
// start again. Only an accelerated turn multiplies, limited to 63 either way.
TEST_F(BoardEmulationTest, QuickTurnsAccelerateByTheirRepeatCount) {
    struct Turn {
        uint32_t after;   // ticks since the previous turn
        int32_t delta;
        bool accelerate;
        int32_t sent;
    } turns[] = {
        {20, 40, true, 40},    // the first turn: count 1
        {3, 40, true, 63},     // count 2: 80, limited
        {2, 1, true, 3},       // count 3
        {6, 1, true, 3},       // 6 ticks: the count stays 3
        {2, 1, false, 1},      // count 4, not accelerated
        {2, -30, true, -63},   // count 5: -150, limited
        {9, 2, true, 2},       // a pause: count 1 again
        {7, 2, true, 2},       // kept count 1: nothing to multiply
    };
    for (const Turn& t : turns) {
        fake_tick += t.after;
        emu_panel_encoder(12, t.delta, t.accelerate);
        EXPECT_EQ(core_reads(), (std::vector<uint8_t>{0x23, uint8_t(0x80 | (t.sent & 0x7f)), 0x80 | 12}))
            << t.after << " " << t.delta;
    }
    EXPECT_EQ(emu_board.encoder_repeat[12], 1);
}

}  // namespace
