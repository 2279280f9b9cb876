// The painted panel, read back at known pixels: lamp colours by key and state, the fader knob by
// level, a pressed button one pixel lower, nothing painted inside the window area or for the
// other layer, and the resources the painting draws from.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "console/shell/main_window.h"
#include "console/shell/panel_input.h"
#include "console/shell/panel_items.h"
#include "console/shell/panel_modes.h"
#include "console/shell/panel_painting.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/panel_layout.h"
#include "core/input/core_startup.h"
#include "resources/console_resources.h"

namespace {

const QColor knob_body(200, 200, 200);   // the knob picture's face
const QColor magenta(255, 0, 255);

struct PanelPaintingTest : ::testing::Test {
    void SetUp() override {
        shell_test_application();
        load_console_resources();
        reset_core_startup_state();
        reset_panel();
        reset_panel_layout();
    }
    void TearDown() override {
        reset_panel();
        reset_panel_layout();
    }
};

const PanelItem* item_of(uint16_t kind, int number) {
    for (int i = 0; i < panel_item_table.count; ++i) {
        const PanelItem& it = panel_item_table.items[i];
        if (it.kind == kind && it.number == number) return &it;
    }
    return nullptr;
}

// The lamp's middle pixel: near the bottom of the key, centred.
QPoint lamp_point(const PanelItem& it) {
    const int d = it.width <= 40 ? 2 : 4;
    return QPoint(it.x + it.width / 2, it.y + it.height - 2 - d);
}

// Paints the panel's layer into an image first filled with magenta.
QImage painted(int width, int height, int layer, QRect rect = {}) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(magenta);
    QPainter painter(&image);
    if (rect.isNull()) rect = image.rect();
    paint_panel(painter, rect, QRegion(rect), layer);
    return image;
}

}  // namespace

TEST_F(PanelPaintingTest, TheStyleSheetAndEveryPictureAreInTheResources) {
    for (const char* name : {":/corvane.qss", ":/images/corvane3.ico", ":/gfx/button.png", ":/gfx/execencdial.png",
                             ":/gfx/encoderfullleftblue.png", ":/gfx/encodersmallleftblue.png",
                             ":/gfx/encoderfullrightblue.png", ":/gfx/encodersmallrightblue.png", ":/gfx/fadertrack.png",
                             ":/gfx/faderknob.png", ":/gfx/faderknobsmall.png", ":/gfx/PanelLogo.png",
                             ":/gfx/PanelLogoBlack.png", ":/gfx/PanelLogoFull.png", ":/gfx/PanelLogoHalvard.png"}) {
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(name))) << name;
        if (QString::fromLatin1(name).endsWith(".png")) {
            EXPECT_FALSE(QImage(QString::fromLatin1(name)).isNull()) << name;
        }
    }
}

TEST_F(PanelPaintingTest, TheShownWindowHasItsLampsAndAFullFadersKnobAtKnownPixels) {
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    CvMainWindow window(1, argv, nullptr, nullptr);
    window.show();
    resize_panel(window.panel()->width(), window.panel()->height());
    ASSERT_EQ(get_panel_mode(), 12);
    // Select key 40 lights blue for state 1, crossfade flash key 38 red; state 3 shows no lamp.
    set_panel_key_lamp(40, 1);
    set_panel_key_lamp(38, 1);
    set_panel_key_lamp(41, 3);
    set_panel_key_lamp(20, 2);
    const QImage shot = window.panel()->grab().toImage();

    const struct {
        int key;
        QColor colour;
    } lamps[] = {{40, Qt::blue}, {38, Qt::red}, {20, Qt::green}};
    for (const auto& l : lamps) {
        const PanelItem* key = item_of(PANEL_KEY, l.key);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(shot.pixelColor(lamp_point(*key)), l.colour) << "key " << l.key;
    }
    const PanelItem* dark = item_of(PANEL_KEY, 41);
    const PanelItem* plain = item_of(PANEL_KEY, 42);
    EXPECT_EQ(shot.pixelColor(lamp_point(*dark)), shot.pixelColor(lamp_point(*plain)));

    // The grand master starts full: its knob stands at the top of the fader.
    const PanelItem* grand = item_of(PANEL_FADER, 10);
    ASSERT_NE(grand, nullptr);
    EXPECT_EQ(shot.pixelColor(grand->x + 6, grand->y + 6), knob_body);
    EXPECT_NE(shot.pixelColor(grand->x + 6, grand->y + grand->height - 6), knob_body);
}

TEST_F(PanelPaintingTest, TheKnobFollowsTheLevelAndAPressedButtonSinks) {
    add_panel_item(PANEL_FADER, 3, 0, 100, 100, 30, 227, "");   // travel 200
    add_panel_item(PANEL_BUTTON, 72, 0, 200, 100, 40, 30, "");
    panel_metrics.origin_x = 600;
    panel_metrics.origin_y = 600;
    panel_metrics.panel_width = panel_metrics.panel_height = 10;

    // Level 0 puts the knob's top at y + travel, level 255 at y.
    QImage at_zero = painted(400, 400, 0);
    EXPECT_EQ(at_zero.pixelColor(110, 305), knob_body);
    EXPECT_NE(at_zero.pixelColor(110, 105), knob_body);
    panel_state_table.fader_levels[3] = 255;
    QImage at_full = painted(400, 400, 0);
    EXPECT_EQ(at_full.pixelColor(110, 105), knob_body);
    EXPECT_NE(at_full.pixelColor(110, 305), knob_body);

    // Pressed, the button's picture starts one pixel lower and to the right.
    const QColor rim = at_full.pixelColor(200, 100);
    panel_item_table.items[1].press_state = 1;
    QImage pressed = painted(400, 400, 0);
    EXPECT_NE(pressed.pixelColor(200, 100), rim);
    EXPECT_EQ(pressed.pixelColor(201, 101), rim);
}

TEST_F(PanelPaintingTest, NothingIsPaintedInsideTheWindowAreaOrForTheOtherLayer) {
    add_panel_item(PANEL_KEY, 53, 0, 10, 10, 40, 30, "clr");
    add_panel_item(PANEL_KEY, 54, panel_style_playback_window, 60, 10, 40, 30, "<--");
    panel_metrics.origin_x = 100;
    panel_metrics.origin_y = 100;
    panel_metrics.panel_width = 200;
    panel_metrics.panel_height = 200;

    const QImage inside = painted(400, 400, 0, QRect(150, 150, 50, 50));
    EXPECT_EQ(inside.pixelColor(10, 10), magenta);
    EXPECT_EQ(inside.pixelColor(160, 160), magenta);

    const QImage layer0 = painted(400, 400, 0);
    EXPECT_NE(layer0.pixelColor(30, 25), magenta);        // the layer-0 key
    EXPECT_EQ(layer0.pixelColor(80, 25), layer0.pixelColor(80, 5));   // no layer-1 key on layer 0
    const QImage layer1 = painted(400, 400, 1);
    EXPECT_NE(layer1.pixelColor(80, 25), magenta);        // the layer-1 key, painted only for layer 1
    EXPECT_EQ(layer1.pixelColor(30, 25), layer1.pixelColor(30, 5));   // no layer-0 key there, only background
}
