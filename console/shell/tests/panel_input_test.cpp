// Pointer input on the panel's items: keys, faders and encoders write the front-panel messages a
// hardware panel would, a fader dragged to its bottom reaches the core at 0, CTRL latches for one
// key, and clicks in the window area belong to the console windows.
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QRegion>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "console/shell/halvard_playback_window.h"
#include "console/shell/main_window.h"
#include "console/shell/panel_input.h"
#include "console/shell/panel_items.h"
#include "console/shell/panel_modes.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/panel_layout.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/key_codes.h"
#include "core/input/core_startup.h"
#include "core/input/mouse_pan_tilt.h"
#include "core/input/panel_lamps.h"
#include "core/input/panel_link.h"
#include "core/net/board_emulation.h"
#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/platform/clock.h"

namespace {

std::vector<int> queued() {
    uint8_t bytes[panel_link_size];
    const int n = emu_board_out_get(bytes, panel_link_size);
    return {bytes, bytes + n};
}

int last_fader = -1, last_level = -1;
int record_fader(const HookArgs& a) {
    last_fader = a.a;
    last_level = a.b;
    return 0;
}

struct PanelInputTest : ::testing::Test {
    void SetUp() override {
        reset_panel();
        reset_panel_link();
        emu_board_clear();
        reset_panel_layout();
        panel_metrics.origin_x = 500;   // the window area out of the way
        panel_metrics.origin_y = 500;
        add_panel_item(PANEL_KEY, 53, 0, 10, 10, 40, 30, "CLEAR");
        add_panel_item(PANEL_FADER, 3, 0, 60, 10, 30, 227, "");   // travel 200
        add_panel_item(PANEL_ENCODER, 0, 0, 100, 10, 40, 40, "");
        add_panel_item(PANEL_KEY, 80, 0, 150, 10, 40, 30, "CTRL");
        add_panel_item(PANEL_KEY, 7, panel_style_large, 200, 10, 40, 30, "");
    }
    void TearDown() override {
        reset_panel();
        reset_panel_link();
        reset_panel_layout();
        reset_subsystem_hooks();
    }
};

}  // namespace

TEST_F(PanelInputTest, KeysAndEncodersWriteTheFrontPanelMessages) {
    panel_press(20, 20, 0);
    EXPECT_EQ(queued(), (std::vector<int>{0x21, 0xB5, 0xC0}));
    panel_release(20, 20, 0);
    EXPECT_EQ(queued(), (std::vector<int>{0x21, 0xB5, 0x80}));
    panel_press(110, 15, 0);   // upper half: one step up
    panel_release(110, 15, 0);
    EXPECT_EQ(queued(), (std::vector<int>{0x23, 0x81, 0x87}));
    reset_panel_link();        // a later turn, not a quick second one
    emu_board_clear();
    panel_press(110, 45, 0);   // lower half: one step down
    panel_release(110, 45, 0);
    EXPECT_EQ(queued(), (std::vector<int>{0x23, 0x80 | 0x7F, 0x87}));
    panel_press(210, 20, 0);   // the large style follows with key 84
    panel_release(210, 20, 0);
    EXPECT_EQ(queued(), (std::vector<int>{0x21, 0x87, 0xC0, 0x21, 0x87, 0x80, 0x21, 0xD4, 0xC0, 0x21, 0xD4, 0x80}));
}

TEST_F(PanelInputTest, HoldOnTheCommandLineKeepsAKeyDownInTheConsole) {
    set_command_line_text("HOLD");
    panel_press(20, 20, 0);
    panel_release(20, 20, 0);
    EXPECT_EQ(queued(), (std::vector<int>{0x21, 0xB5, 0xC0}));   // no release
    set_command_line_text("");
    panel_press(20, 20, 0);
    panel_release(20, 20, 0);
    EXPECT_EQ(queued(), (std::vector<int>{0x21, 0xB5, 0xC0, 0x21, 0xB5, 0x80}));
}

TEST_F(PanelInputTest, AHeldEncoderRepeatsAfterHalfASecond) {
    platform::ManualClock clock;
    platform::set_clock(&clock);
    reset_engine_tick();
    panel_press(110, 45, 0);   // lower half held
    clock.advance_ms(16 * 30);
    repeat_panel_encoders();
    EXPECT_TRUE(queued().empty());
    clock.advance_ms(2 * 30);
    repeat_panel_encoders();
    repeat_panel_encoders();
    const std::vector<int> steps = queued();
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0], 0x23);
    EXPECT_GE(steps[1] & 0x7f, 64);   // downwards
    panel_release(110, 45, 0);
    queued();
    clock.advance_ms(30 * 30);
    repeat_panel_encoders();
    EXPECT_TRUE(queued().empty());
    platform::set_clock(nullptr);
    reset_engine_tick();
}

TEST_F(PanelInputTest, AFaderFollowsTheKnobItWasGrabbedBy) {
    // Fader 3 starts at 0, its knob at the bottom (y 10 + 200).
    panel_press(70, 100, 0);   // above the knob: ignored
    panel_drag(70, 50, 0);
    EXPECT_TRUE(queued().empty());
    panel_press(70, 210, 0);
    panel_drag(70, 110, 0);    // 100 up of 200: 255 - 100 * 255 / 200
    EXPECT_EQ(panel_state_table.fader_levels[3], 128);
    panel_drag(20, 245, 0);    // below the bottom, straying aside too
    EXPECT_EQ(panel_state_table.fader_levels[3], 0);
    EXPECT_EQ(queued(), (std::vector<int>{0x22, 0x80, 0x87, 0x22, 0x80, 0x86}));
}

// A quick drag reaches far past the fader's ends between two pointer events, over the window
// area too: the fader follows to full and to 0, and is let go when the button is, there too.
TEST_F(PanelInputTest, AFaderDraggedQuicklyPastItsEndsGoesToFullAndToZero) {
    panel_metrics.origin_x = 0;   // the window area above the fader
    panel_metrics.origin_y = 0;
    panel_metrics.panel_width = 400;
    panel_metrics.panel_height = 5;
    panel_press(70, 210, 0);   // on the knob at 0
    panel_drag(300, 2, 0);     // one move up and aside, into the window area
    EXPECT_EQ(panel_state_table.fader_levels[3], 255);
    panel_drag(70, 900, 0);    // one move far below the bottom
    EXPECT_EQ(panel_state_table.fader_levels[3], 0);
    panel_drag(75, -40, 0);    // above the panel itself
    EXPECT_EQ(panel_state_table.fader_levels[3], 255);
    EXPECT_EQ(queued(), (std::vector<int>{0x22, 0xFF, 0x87, 0x22, 0x80, 0x86, 0x22, 0xFF, 0x87}));
    EXPECT_EQ(panel_release(300, 2, 0), 0);   // let go over the windows
    EXPECT_EQ(panel_drag(300, 2, 0), 0);       // a free pointer there belongs to the windows
    panel_drag(70, 300, 0);
    EXPECT_EQ(panel_state_table.fader_levels[3], 255);
    EXPECT_TRUE(queued().empty());
}

TEST_F(PanelInputTest, CtrlLatchesForOneKeyAndTheWindowAreaIsNotThePanels) {
    panel_press(160, 20, 0);
    EXPECT_TRUE(queued().empty());   // a latch key sends on release
    panel_release(160, 20, 0);
    EXPECT_EQ(queued(), (std::vector<int>{0x21, 0xD0, 0xC0}));
    EXPECT_EQ(panel_state_table.key_lamps[80], 2);
    panel_press(20, 20, 0);
    panel_release(20, 20, 0);
    EXPECT_EQ(queued(), (std::vector<int>{0x21, 0xB5, 0xC0, 0x21, 0xB5, 0x80, 0x21, 0xD0, 0x80}));
    EXPECT_EQ(panel_state_table.key_lamps[80], 0);

    EXPECT_EQ(panel_press(600, 600, 0), 0);
    EXPECT_EQ(panel_press(600, 600, 1), 1);
}

TEST_F(PanelInputTest, DraggingAnOnScreenFaderToItsBottomSetsItTo0InTheCore) {
    shell_test_application();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    CvMainWindow window(1, argv, nullptr, nullptr);
    window.show();
    reset_panel();
    panel_metrics.origin_x = 900;
    panel_metrics.origin_y = 900;
    add_panel_item(PANEL_FADER, 10, 0, 60, 10, 30, 227, "");   // the grand master, full at start
    set_subsystem_hook(SubsystemHook::master_fader_moved, &record_fader);

    QTest::mousePress(window.panel(), Qt::LeftButton, {}, QPoint(70, 15));
    QMouseEvent drag(QEvent::MouseMove, QPointF(70, 236), window.panel()->mapToGlobal(QPoint(70, 236)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.panel(), &drag);
    QTest::mouseRelease(window.panel(), Qt::LeftButton, {}, QPoint(70, 236));
    read_panel_messages();
    EXPECT_EQ(last_fader, 10);
    EXPECT_EQ(last_level, 0);
}

// The core's lamps travel as board messages to the board the on-screen panel plays, which shows
// the lamps of keys 0-70; a lamp the core did not change keeps what the panel shows (a latched
// SHIFT, for one).
TEST_F(PanelInputTest, TheCoresKeyLampsReachTheOnScreenKeysThroughTheEmulatedBoard) {
    clear_lamp_caches();
    emu_board_clear();
    set_subsystem_hook(SubsystemHook::write_emulated_panel, [](const HookArgs& a) {
        return emu_board_in_put(reinterpret_cast<const uint8_t*>(a.text), int(a.out_size));
    });
    set_subsystem_hook(SubsystemHook::set_panel_lamp, [](const HookArgs& a) {
        set_panel_key_lamp(uint32_t(a.a), uint32_t(a.b));
        return 0;
    });
    add_panel_item(PANEL_KEY, 50, 0, 250, 10, 40, 30, "SHIFT");
    panel_press(260, 20, 0);
    panel_release(260, 20, 0);
    ASSERT_EQ(panel_state_table.key_lamps[50], 2);
    struct Case {
        uint32_t key, state;
    } cases[] = {{53, 1}, {7, 4}, {40, 6}, {53, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(set_front_panel_key_lamp(c.key, c.state), 1);
        emu_board_tick();
        EXPECT_EQ(panel_state_table.key_lamps[c.key], c.state) << c.key;
        EXPECT_EQ(panel_state_table.key_lamps[50], 2) << c.key;
    }
    // A lamp the core changes afterwards is the core's again.
    set_front_panel_key_lamp(50, 1);
    emu_board_tick();
    EXPECT_EQ(panel_state_table.key_lamps[50], 1);
    EXPECT_EQ(emu_board.key_lamp[50], 1);
    reset_subsystem_hooks();
    emu_board_clear();
    clear_lamp_caches();
}

TEST_F(PanelInputTest, TheRightButtonHoldsTheMouseForPanAndTiltOnBothScreensWithoutTouchingThePanel) {
    shell_test_application();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    CvMainWindow window(1, argv, nullptr, nullptr);
    set_panel_mode(18);
    ASSERT_NE(window.halvardPlaybackWindow(), nullptr);
    set_setup_value(opt_mouse_pan_tilt, 1);
    for (QWidget* screen : {static_cast<QWidget*>(window.panel()), static_cast<QWidget*>(window.halvardPlaybackWindow())}) {
        reset_panel_link();
        QTest::mousePress(screen, Qt::RightButton, {}, QPoint(20, 20));
        EXPECT_TRUE(mouse_pan_tilt_on());
        QTest::mouseRelease(screen, Qt::RightButton, {}, QPoint(20, 20));
        EXPECT_FALSE(mouse_pan_tilt_on());
        EXPECT_TRUE(queued().empty());
    }
    set_setup_value(opt_mouse_pan_tilt, 0);
    set_panel_mode(12);
}

namespace {

// What the panel link carries for a key going down or up.
std::vector<int> key_bytes(uint32_t key, bool down) {
    reset_panel_link();
    down ? emu_panel_key_down(key) : emu_panel_key_up(key);
    return queued();
}

int visualiser_toggles = 0;

}  // namespace

// A dial is turned by dragging it, by the larger movement; a dragged dial's release adds no step.
TEST_F(PanelInputTest, DraggingADialTurnsItByTheLargerMovementAndItsReleaseAddsNoStep) {
    add_panel_item(PANEL_ENCODER, 5, panel_style_dial, 300, 10, 40, 40, "");
    panel_press(320, 30, 0);
    panel_drag(325, 31, 0);   // 5 across, 1 down
    std::vector<int> turned = queued();
    ASSERT_EQ(turned.size(), 3u);
    EXPECT_EQ(turned[0], 0x23);
    EXPECT_EQ(turned[1], 0x85);
    panel_drag(324, 35, 0);   // 1 back, 4 down: the 4
    turned = queued();
    ASSERT_EQ(turned.size(), 3u);
    EXPECT_EQ(turned[1], 0x84);
    EXPECT_EQ(panel_item_table.items[panel_item_table.count - 1].auxiliary, 9);
    panel_release(324, 35, 0);
    EXPECT_TRUE(queued().empty());
}

// In wing mode a fader at 0 pulled below its bottom acts as key 205 + n until the release; with
// SHIFT held a fader creeps one step a move.
TEST_F(PanelInputTest, AFaderPulledBelowItsBottomInWingModeIsAKeyAndShiftMakesItCreep) {
    const std::vector<int> down = key_bytes(208, true), up = key_bytes(208, false);
    reset_panel_link();
    panel_state.wing_mode = halvard_wing_mode;
    panel_press(70, 210, 0);   // on the knob of fader 3 at 0
    panel_drag(70, 241, 0);    // 4 below its bottom
    std::vector<int> sent = queued();
    ASSERT_GE(sent.size(), down.size());
    EXPECT_EQ(std::vector<int>(sent.begin(), sent.begin() + long(down.size())), down);
    panel_release(70, 241, 0);
    EXPECT_EQ(queued(), up);
    panel_state.wing_mode = 0;

    set_key_down(key_shift, 1);
    panel_press(70, 210, 0);
    panel_drag(70, 110, 0);    // half way up, but one step only
    EXPECT_EQ(panel_state_table.fader_levels[3], 1);
    panel_drag(70, 110, 0);
    EXPECT_EQ(panel_state_table.fader_levels[3], 2);
    set_key_down(key_shift, 0);
    panel_release(70, 110, 0);
}

TEST_F(PanelInputTest, TheVisualiserModeButtonTogglesTheVisualiser) {
    shell_test_application();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    CvMainWindow window(1, argv, nullptr, nullptr);
    // No visualiser open: the button opens it.
    window_hooks().show_visualiser = [] { ++visualiser_toggles; };
    add_panel_item(PANEL_MODE_BUTTON, 5, 0, 300, 60, 40, 20, "Vis");
    panel_press(310, 70, 0);
    panel_release(310, 70, 0);
    EXPECT_EQ(visualiser_toggles, 1);
    window_hooks().show_visualiser = nullptr;
}

namespace {

// The panel regions painted since the filter was installed.
struct PaintWatch : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

}  // namespace

// A fader level from the console is kept and repaints its fader where the mode shows it: the
// playback and master faders in any mode but the hidden 6, the programmer's (13 and up) only in
// mode 8, the wing faders in any mode but 6.
TEST_F(PanelInputTest, AFaderLevelRepaintsItsFaderWhereTheModeShowsIt) {
    shell_test_application();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    CvMainWindow window(1, argv, nullptr, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        int mode;
        uint16_t kind;
        uint32_t fader;
        bool repainted;
    } cases[] = {{12, PANEL_FADER, 3, true},       {6, PANEL_FADER, 3, false},       {12, PANEL_FADER, 20, false},
                 {8, PANEL_FADER, 20, true},       {6, PANEL_FADER, 20, false},      {12, PANEL_WING_FADER, 5, true},
                 {6, PANEL_WING_FADER, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " kind " << c.kind << " fader " << c.fader);
        panel_state.mode = uint16_t(c.mode);
        clear_panel_items();
        panel_metrics.origin_x = 900;
        panel_metrics.origin_y = 700;
        add_panel_item(c.kind, uint16_t(c.fader), 0, 300, 200, 23, 110, "");
        QCoreApplication::processEvents();
        PaintWatch watch;
        window.panel()->installEventFilter(&watch);
        if (c.kind == PANEL_FADER) set_panel_fader_level(c.fader, 77);
        else set_panel_wing_fader_level(c.fader, 77);
        QCoreApplication::processEvents();
        window.panel()->removeEventFilter(&watch);
        EXPECT_EQ(c.kind == PANEL_FADER ? panel_state_table.fader_levels[c.fader] : panel_state_table.wing_fader_levels[c.fader], 77);
        EXPECT_EQ(watch.painted.contains(QPoint(310, 250)), c.repainted);
    }
}

// A legend is kept to six characters and repaints the items that show it: the playback legends in
// any mode, the programmer's (13 and up) only in the simple mode 8.
TEST_F(PanelInputTest, ALegendRepaintsTheItemsThatShowIt) {
    shell_test_application();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    CvMainWindow window(1, argv, nullptr, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        int mode;
        uint32_t legend;
        bool repainted;
    } cases[] = {{12, 2, true}, {12, 20, false}, {8, 20, true}};
    for (const Case& c : cases) {
        panel_state.mode = uint16_t(c.mode);
        clear_panel_items();
        panel_metrics.origin_x = 900;
        panel_metrics.origin_y = 700;
        add_panel_item(PANEL_LEGEND, uint16_t(c.legend), 0, 300, 200, 50, 40, "");
        QCoreApplication::processEvents();
        PaintWatch watch;
        window.panel()->installEventFilter(&watch);
        set_panel_button_legend(c.legend, "Intro12345");
        QCoreApplication::processEvents();
        window.panel()->removeEventFilter(&watch);
        EXPECT_STREQ(panel_legend_table[c.legend], "Intro1");
        EXPECT_EQ(watch.painted.contains(QPoint(320, 220)), c.repainted) << c.mode << " " << c.legend;
    }
}

// A press and a release on the panel first give the keyboard back to the console window that had
// it before; with that window in front the focus is left alone.
TEST_F(PanelInputTest, APanelClickGivesTheKeyboardBackToThePreviousWindow) {
    shell_test_application();
    constexpr int previous = 5;
    ConsoleWindow* record = console_window(previous);
    ASSERT_NE(record, nullptr);
    const ConsoleWindow kept = *record;
    record->id = previous;
    for (bool press : {true, false}) {
        SCOPED_TRACE(press ? "press" : "release");
        QWidget host;
        auto* before = new QLineEdit(&host);
        auto* other = new QLineEdit(&host);
        set_window_widget(previous, before);
        other->setFocus();
        ASSERT_EQ(host.focusWidget(), other);
        set_last_activated_window(previous);
        if (press) panel_press(20, 20, 0);
        else panel_release(20, 20, 0);
        EXPECT_EQ(host.focusWidget(), before);
        other->setFocus();
        window_list_push_front(previous);
        if (press) panel_press(20, 20, 0);
        else panel_release(20, 20, 0);
        EXPECT_EQ(host.focusWidget(), other);
        window_list_remove(previous);
        set_window_widget(previous, nullptr);
    }
    *record = kept;
}
