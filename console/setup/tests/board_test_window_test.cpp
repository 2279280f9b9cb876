// The BOARD TEST window through its messages: the TEST view's items and their tested colours,
// the DEBUG view's decoded traffic rows, and a production test walked from the product choice to
// its results file.
#include "console/windows/tests/window_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "console/setup/board_test_window.h"
#include "console/setup/production_test.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "core/input/board_test.h"
#include "core/input/console_services.h"
#include "core/input/key_layouts.h"
#include "core/input/panel_devices.h"
#include "core/input/panel_traffic.h"
#include "core/input/status_line.h"

namespace {

constexpr int board = board_test_window_id;

class BoardTestWindowTest : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        ASSERT_TRUE(dir.isValid());
        kept = QDir::currentPath();
        QDir::setCurrent(dir.path());
        board_test = BoardTest{};
        panel_hardware.front = FrontPanelState{};
        panel_hardware.debug_options = 0;
        for (uint32_t& w : wing_setup_word) w = 0;
        for (uint32_t& w : wing_detected_state) w = 0;
        reset_panel_traffic();
        reset_board_test_window_state();
        reset_production_test();
        register_window_type(board, [](int id) { board_test_window_init(id); });
        board_test.active = true;
        open_window(board);
    }
    void TearDown() override {
        reset_production_test();
        board_test = BoardTest{};
        QDir::setCurrent(kept);
        WindowHarness::TearDown();
    }
    QTemporaryDir dir;
    QString kept;
};

TEST_F(BoardTestWindowTest, AButtonPressedAndReleasedCleanlyIsComplete) {
    title(board);
    EXPECT_EQ(console_window(board)->item_count, 254u);
    char name[60];
    ASSERT_EQ(board_test_item(5, name, sizeof name), 4);
    EXPECT_STREQ(name, "FLASH 6");
    const uint32_t columns = console_window(board)->columns;
    ASSERT_GT(columns, 0u);
    EXPECT_EQ(cell(board, 5 / columns, 5 % columns), "FLASH 6");
    EXPECT_EQ(board_test_item(5, nullptr, 0), 4);
    record_board_test(0, 5, 1);
    record_board_test(0, 5, 2);
    EXPECT_EQ(board_test_item(5, nullptr, 0), 7);
    title(board);
    EXPECT_EQ(cell_state(board, 5 / columns, 5 % columns), 4) << "a complete item has colour 4";
    // A press of 6, then 7 pressed and 6 released: 6 loses both halves.
    record_board_test(0, 6, 1);
    record_board_test(0, 7, 1);
    record_board_test(0, 6, 2);
    EXPECT_EQ(board_test_item(6, nullptr, 0), 4);
    EXPECT_EQ(board_test_item(133, nullptr, 0), 0) << "item 133 is never tested";
}

TEST_F(BoardTestWindowTest, TheDebugViewListsTheCapturedMessagesDecoded) {
    const uint8_t sent[] = {2, 33, 0x85, 0xc1};
    append_panel_traffic(sent, 4);
    board_test_set_view(board, board_view_debug);
    EXPECT_EQ(title(board), "Debug options = 00000000");
    EXPECT_EQ(console_window(board)->item_count, 8u);
    EXPECT_EQ(cell(board, 0, 0), "0 Tx");
    EXPECT_EQ(cell(board, 0, 2), "Initialise");
    EXPECT_EQ(cell(board, 1, 0), "1 Rx");
    EXPECT_EQ(cell(board, 1, 1), "21 85 c1 ");
    EXPECT_EQ(cell(board, 1, 3), "Button 133 pressed");
    EXPECT_EQ(cell(board, 1, 2), "");
}

TEST_F(BoardTestWindowTest, ATypedPortOutsideOneToFifteenIsRefused) {
    board_test_set_view(board, board_view_debug);
    type_text("16");
    board_test_button_action(board, 401);
    EXPECT_EQ(message(), "Invalid port");
    type_text("3");
    board_test_button_action(board, 401);
    EXPECT_EQ(panel_hardware.debug_options, 3u * 256 + 4);
}

TEST_F(BoardTestWindowTest, AProductionTestWalksItsStepsIntoTheResultsFile) {
    press_button(board, 209);   // PROD TEST
    ProductionTest& p = production_test();
    ASSERT_TRUE(p.running);
    EXPECT_EQ(p.test_code, 1);
    answer(board, "9");   // Front Panel Vantor: 1 2 3 4 5 6 7 8 12 57 13
    EXPECT_EQ(p.test_code, 2);
    answer(board, "SN1");
    EXPECT_EQ(message(), "Serial number too short");
    EXPECT_EQ(p.test_code, 2);
    answer(board, "../../../tmp/x12345");
    EXPECT_EQ(p.test_code, 2) << "a serial that is no plain name is refused";
    EXPECT_FALSE(QFile::exists("/tmp/x12345_.txt"));
    answer(board, "SN12345678");
    EXPECT_EQ(p.test_code, 3);
    answer(board, "A");
    EXPECT_EQ(message(), "No name or initials entered");
    answer(board, "AB");
    EXPECT_EQ(p.test_code, 4);
    // Every button of the span tested, then the faders and the encoders.
    for (uint32_t i = 0; i < board_test_items; ++i) board_test.results[i] = 3;
    for (int code : {4, 5, 6}) {
        EXPECT_EQ(p.test_code, code);
        poll_production_test();   // the pass rule holds: the step advances by itself
    }
    for (int code : {7, 8, 12, 57}) {
        EXPECT_EQ(p.test_code, code);
        answer(board, code == 8 ? "N" : "Y");
    }
    EXPECT_EQ(p.test_code, 13);
    press_enter(board);
    EXPECT_FALSE(p.running);
    QFile f("systest/Front Panel Vantor_SN12345678.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith("Keldwyn Ltd production test file\nDate: "));
    EXPECT_TRUE(text.contains("Product: Front Panel Vantor serial number SN12345678\nTester: AB\n"));
    EXPECT_TRUE(text.contains("====== LED 2 green test test: FAIL ======")) << text.toStdString();
    EXPECT_TRUE(text.contains("====== Lamp ramp test: PASS ======"));
    EXPECT_TRUE(text.endsWith(">>>>>>> Test FAILED (6/7) <<<<<<<<")) << text.toStdString();
}

TEST_F(BoardTestWindowTest, AnEmptyCheckPassesWithNoItems) {
    start_production_test(0, true);
    ProductionTest& p = production_test();
    p.test_code = 6;
    panel_hardware.front.flags = 1;
    panel_hardware.front.kind = 2;   // a front panel of type 2 has no encoders
    char status[40];
    EXPECT_TRUE(production_step_result(status, sizeof status));
    EXPECT_STREQ(status, "0/0");
}

}  // namespace
