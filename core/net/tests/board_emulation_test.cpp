#include "core/net/board_emulation.h"

#include "core/input/engine_tick_source.h"
#include "core/input/panel_link.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t fake_tick = 0;

struct BoardEmulationTest : ::testing::Test {
    void SetUp() override {
        emu_board_reset();
        reset_panel_link();
        fake_tick = 1000;
        set_engine_tick_source([] { return fake_tick; }, [] { fake_tick = 0; });
    }
    void TearDown() override {
        emu_board_reset();
        reset_panel_link();
        set_engine_tick_source(nullptr, nullptr);
    }
    void board_gets(std::vector<uint8_t> bytes) {
        emu_board_in_put(bytes.data(), int(bytes.size()));
        emu_board_tick();
    }
    // What the board and the on-screen panel sent towards the core.
    std::vector<uint8_t> core_reads() {
        uint8_t out[panel_link_size];
        const int n = panel_link_read(out, sizeof out);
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

TEST_F(BoardEmulationTest, LampsItemsAndSettingsAreKept) {
    // Lamp of key 71 on, item 3 at 100, settings 5/6/8, with a broken frame in between.
    board_gets({7, 0x80, 0x80 + 71, 0x81, 7, 0x80, 55, 0x80, 0x83, 0x80 + 100, 5, 0x81, 0x82, 6, 0x83, 8, 0x84, 9});
    EXPECT_EQ(emu_board.key_lamp[71], 1);
    EXPECT_EQ(emu_board.item_value[3], 100);
    EXPECT_EQ(emu_board.settings[0], 1);
    EXPECT_EQ(emu_board.settings[1], 2);
    EXPECT_EQ(emu_board.settings[2], 3);
    EXPECT_EQ(emu_board.settings[3], 4);
    EXPECT_TRUE(core_reads().empty());
}

TEST_F(BoardEmulationTest, CommandTenSendsTheFaderPositions) {
    panel_fader_moved(4, 200);
    core_reads();
    board_gets({10, 0x80});
    const std::vector<uint8_t> sent = core_reads();
    ASSERT_EQ(sent.size(), 13u * 3);
    // Fader 4 at 200: low 7 bits, then fader x 2 plus bit 7 of the value.
    EXPECT_EQ(sent[4 * 3], 0x22);
    EXPECT_EQ(sent[4 * 3 + 1], 0x80 | (200 & 0x7f));
    EXPECT_EQ(sent[4 * 3 + 2], 0x80 | (4 << 1) | 1);
}

TEST_F(BoardEmulationTest, EncoderTurnsGoOutAsSevenBitDeltas) {
    panel_encoder_turned(9, -1, false);
    EXPECT_EQ(core_reads(), (std::vector<uint8_t>{0x23, 0xFF, 0x80 | 9}));
    // Encoders 0-7 are numbered the other way round; a quick second turn accelerates, up to 63.
    panel_encoder_turned(2, 40, true);
    fake_tick += 3;
    panel_encoder_turned(2, 40, true);
    EXPECT_EQ(core_reads(), (std::vector<uint8_t>{0x23, 0x80 | 40, 0x80 | 5, 0x23, 0x80 | 63, 0x80 | 5}));
}

}  // namespace
