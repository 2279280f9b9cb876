// The Halvard wing's screen on offscreen widgets: the soft buttons it enters in the widget table,
// the encoder page switch, the placement of every control from the window's size, rebuilding the
// bank strip and a second window replacing the first one's buttons.
#include <gtest/gtest.h>

#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <memory>

#include "console/windows/colour_schemes.h"
#include "console/windows/halvard_wing_window.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_placement.h"
#include "console/windows/window_widgets.h"
#include "core/input/faders.h"
#include "core/input/panel_encoders.h"
#include "core/input/subsystem_hooks.h"

namespace {

constexpr int monitor = 1;

SoftButton* button(int entry) { return dynamic_cast<SoftButton*>(window_widget(entry)); }

QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

class HalvardWing : public ::testing::Test {
protected:
    void SetUp() override {
        widget_test_application();
        reset_subsystem_hooks();
        reset_panel_layout();
        set_colour_scheme(5);   // plain faces: a raised frame is white at the top left, black at the bottom right
        soft_button_bank_count = 16;
        encoder_bank = 4;   // the window starts on page A-D whatever was before
    }
    void TearDown() override {
        wing.reset();
        soft_button_bank_count = 12;
        encoder_bank = 0;
        set_colour_scheme(1);
        reset_panel_layout();
        reset_subsystem_hooks();
    }
    HalvardWingWindow& make(int width = 1920, int height = 1080) {
        wing = std::make_unique<HalvardWingWindow>(monitor);
        wing->setAttribute(Qt::WA_DontShowOnScreen);
        wing->resize(width, height);
        wing->show();
        return *wing;
    }
    std::unique_ptr<HalvardWingWindow> wing;
};

}  // namespace

TEST_F(HalvardWing, EntersEveryControlInTheWidgetTable) {
    HalvardWingWindow& w = make();
    EXPECT_EQ(w.windowTitle(), "Corvane - Halvard Wing");
    EXPECT_EQ(monitor_container(monitor), w.boxContainer());
    EXPECT_EQ(encoder_bank, 0);

    struct Range {
        int first_entry, last_entry, first_id;
        uint32_t kind;
        int monitor;
    };
    const Range ranges[] = {
        {240, 255, 240, soft_button_kind_bank, monitor},     {330, 359, 330, soft_button_kind_fader, -1},
        {700, 707, 400, soft_button_kind_encoder, monitor},  {602, 603, 602, soft_button_kind_playback, -1},
    };
    for (const Range& r : ranges)
        for (int entry = r.first_entry; entry <= r.last_entry; ++entry) {
            SoftButton* b = button(entry);
            ASSERT_NE(b, nullptr) << entry;
            EXPECT_EQ(b->buttonId, r.first_id + entry - r.first_entry) << entry;
            EXPECT_EQ(b->kind, r.kind) << entry;
            EXPECT_EQ(b->monitor, r.monitor) << entry;
            EXPECT_EQ(b->window(), &w) << entry;
        }
    EXPECT_EQ(button(256), nullptr);   // only the bank count's buttons
    // The fader rows belong to the console's global handler, each under its own number.
    for (int id : {330, 344, 345, 359}) {
        EXPECT_EQ(button(id)->faces[face_normal].window, 109);
        EXPECT_EQ(button(id)->faces[face_normal].param, uint32_t(id));
    }
    const ButtonFace& legend = w.switchButton()->faces[face_normal];
    EXPECT_STREQ(legend.text[0], "ENCODERS");
    EXPECT_STREQ(legend.text[1], "ABCD \u2B0C EFYX");
    EXPECT_STREQ(legend.text[2], "");
    EXPECT_EQ(legend.window, 0);
    EXPECT_EQ(legend.state, 2);
    EXPECT_EQ(w.switchButton()->buttonId, 0);
}

TEST_F(HalvardWing, TheSwitchButtonTurnsThePagesAndTheWingsEncoderOffset) {
    HalvardWingWindow& w = make();
    EXPECT_EQ(w.encoderPages()->currentIndex(), 0);
    EXPECT_EQ(button(700)->parentWidget(), w.encoderPages()->widget(0));
    EXPECT_EQ(button(704)->parentWidget(), w.encoderPages()->widget(1));
    QTest::mouseClick(w.switchButton(), Qt::LeftButton);
    EXPECT_EQ(w.encoderPages()->currentIndex(), 1);
    EXPECT_EQ(encoder_bank, 4);
    EXPECT_TRUE(button(704)->isVisible());
    EXPECT_FALSE(button(700)->isVisible());
    QTest::mouseClick(w.switchButton(), Qt::LeftButton);
    EXPECT_EQ(w.encoderPages()->currentIndex(), 0);
    EXPECT_EQ(encoder_bank, 0);
}

// The wing's four encoders turn the on-screen encoders of the page the window shows.
TEST_F(HalvardWing, TheWingsEncodersTurnTheEncodersOfThePageOnScreen) {
    HalvardWingWindow& w = make();
    static int target;
    set_subsystem_hook(SubsystemHook::add_soft_button_turn, [](const HookArgs& a) { return target = a.a, 0; });
    auto turned = [] {
        target = 0;
        dispatch_encoder_turn(9, 1);   // the wing's second encoder
        return target;
    };
    EXPECT_EQ(turned(), 701);
    QTest::mouseClick(w.switchButton(), Qt::LeftButton);
    EXPECT_EQ(turned(), 705);
    QTest::mouseClick(w.switchButton(), Qt::LeftButton);
    EXPECT_EQ(turned(), 701);
}

TEST_F(HalvardWing, PlacesTheControlsFromTheWindowSize) {
    const int H = 1080, S = panel_metrics.button_row_height, M = panel_metrics.origin_y;
    HalvardWingWindow& w = make(1920, H);
    // 108-pixel columns from x 81 in groups of five 20 pixels apart; the groups end at 1741.
    EXPECT_EQ(button(345)->geometry(), QRect(81, H - 190, 108, 60));
    EXPECT_EQ(button(330)->geometry(), QRect(81, H - 130, 108, 130));
    EXPECT_EQ(button(335)->geometry().x(), 81 + 5 * 108 + 20);
    EXPECT_EQ(button(344)->geometry(), QRect(81 + 14 * 108 + 40, H - 130, 108, 130));
    EXPECT_EQ(button(603)->geometry(), QRect(1741, H - 190, 59, 60));
    EXPECT_EQ(button(602)->geometry(), QRect(1741, H - 130, 59, 130));
    EXPECT_EQ(w.encoderPages()->geometry(), QRect(1800, M + S + 20, 120, H - M - S - 138));
    EXPECT_EQ(w.switchButton()->geometry(), QRect(1800, M + S + 20 + H - M - S - 138 + 5, 120, 50));
    EXPECT_EQ(w.topStrip()->geometry(), QRect(0, 0, 1920, S));
    EXPECT_EQ(w.boxContainer()->geometry(), QRect(QPoint(0, S - 1), QPoint(1799, H - 191)));

    // The grab shows the raised frames where the rule puts the buttons, and the gaps between groups.
    const QImage image = w.grab().toImage();
    EXPECT_EQ(pixel(image, 81, H - 190), 0xFFFFFFu);            // 345, top left
    EXPECT_EQ(pixel(image, 81, H - 130), 0xFFFFFFu);            // 330, top left
    EXPECT_EQ(pixel(image, 188, H - 1), 0x000000u);             // 330, bottom right
    EXPECT_EQ(pixel(image, 641, H - 130), 0xFFFFFFu);           // 335 after the first gap
    EXPECT_NE(pixel(image, 630, H - 100), 0xFFFFFFu);           // the gap itself
    EXPECT_NE(pixel(image, 630, H - 100), 0x000000u);
    EXPECT_EQ(pixel(image, 0, 0), 0xFFFFFFu);                   // bank button 240, top left
}

TEST_F(HalvardWing, RebuildingTheStripMakesTheBankCountInForceNow) {
    soft_button_bank_count = 0;
    HalvardWingWindow& w = make();
    for (int id = 240; id <= 259; ++id) EXPECT_EQ(window_widget(id), nullptr) << id;
    soft_button_bank_count = 12;
    w.rebuildTopButtons();
    for (int id = 240; id <= 251; ++id) {
        ASSERT_NE(button(id), nullptr) << id;
        EXPECT_EQ(button(id)->parentWidget(), w.topStrip());
        EXPECT_TRUE(button(id)->isVisible());
    }
    EXPECT_EQ(window_widget(252), nullptr);
    QPointer<QWidget> old = window_widget(240);
    soft_button_bank_count = 4;
    w.rebuildTopButtons();
    EXPECT_TRUE(old.isNull());
    EXPECT_NE(window_widget(243), nullptr);
    EXPECT_EQ(window_widget(244), nullptr);
}

TEST_F(HalvardWing, ASecondWindowReplacesTheFirstOnesButtonsAndDeletingItEmptiesTheEntries) {
    HalvardWingWindow& first = make();
    (void)first;
    std::vector<QPointer<QWidget>> firsts;
    for (int id : {330, 359, 602, 603, 700, 707}) firsts.emplace_back(window_widget(id));
    auto second = std::make_unique<HalvardWingWindow>(2);
    for (const QPointer<QWidget>& p : firsts) EXPECT_TRUE(p.isNull());
    for (int id : {330, 359, 602, 603, 700, 707}) EXPECT_EQ(window_widget(id)->window(), second.get()) << id;
    second.reset();
    for (int id : {240, 330, 359, 602, 603, 700, 707}) EXPECT_EQ(window_widget(id), nullptr) << id;
}
