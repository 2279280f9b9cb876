// The HUD: what its control byte switches, the grid's lines, and the parameter table whose
// recently changed values fade out.
#include "media/src/dmx_personality.h"
#include "media/src/hud_grid.h"
#include "media/src/hud_layer.h"
#include "media/src/hud_manager.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/playback_state.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Hud {
    HUDGrid grid{LayerContext().assignNamed(gl_environment().layer(9), "grid")};
    HUDLayer layer{LayerContext().assignNamed(gl_environment().layer(9), "hud")};
    EnableableFlag pixmapView;
    HUDManager manager{&layer, &grid, &pixmapView};
    Hud() {
        grid.setSize(QSize(512, 512));
        layer.setSize(QSize(1024, 768));
    }
};

TEST(Hud, TheControlByteSwitchesGridPanelAndSelection) {
    Hud h;
    struct Case {
        unsigned value;
        bool grid;
        int position;
        bool panel_on;
        int selected;
        bool pixmap_view;
    } cases[] = {
        {0x10, false, 1, true, 0, false},   {0x23, false, 2, true, 3, false},
        {0x3A, false, 3, true, HUDLayer::no_layer_selected, false},
        {0x40, false, 0, true, 0, true},    // the pixel-map outlines and view alone
        {255, true, 0, true, 0, true},      // the grid; the outlines, the view and the selection stay
        {0x00, false, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        h.manager.setHudValue(c.value);
        EXPECT_EQ(h.grid.isEnabled(), c.grid) << c.value;
        EXPECT_EQ(h.layer.position(), c.position) << c.value;
        EXPECT_EQ(h.layer.isEnabled(), c.panel_on) << c.value;
        EXPECT_EQ(h.manager.selectedIndex(), c.selected) << c.value;
        EXPECT_EQ(h.pixmapView.isEnabled(), c.pixmap_view) << c.value;
    }
}

TEST(Hud, AnOverlaySwitchedOnBeforeItsSizeGetsItsImageWithTheSize) {
    HUDGrid grid{LayerContext().assignNamed(gl_environment().layer(9), "grid")};
    grid.setEnabled(true);
    EXPECT_TRUE(grid.image().isNull());
    grid.setSize(QSize(64, 32));
    EXPECT_EQ(grid.image().size(), QSize(64, 32));
    grid.setSize(QSize(16, 8));
    EXPECT_EQ(grid.image().size(), QSize(16, 8));
}

TEST(Hud, TheGridsLinesLeaveAGapAroundTheCentreCross) {
    QImage image(512, 512, QImage::Format_ARGB32);
    {
        QPainter p(&image);
        paint_hud_grid(p, 512, 512);
    }
    struct Case {
        int x, y;
        bool white;
    } cases[] = {{0, 100, true},   {32, 100, true},  {511, 100, true}, {479, 100, true},  {256, 200, true},
                 {256, 260, true}, {250, 256, true}, {100, 100, true}, {100, 412, true},  {256, 230, false},
                 {230, 256, false}, {300, 100, false}};
    for (const Case& c : cases) {
        const QRgb px = image.pixel(c.x, c.y);
        if (c.white)
            EXPECT_EQ(px, qRgba(255, 255, 255, 255)) << c.x << "," << c.y;
        else
            EXPECT_EQ(qAlpha(px), 0) << c.x << "," << c.y;
    }
}

TEST(Hud, AChangedValueLightsItsRowAndFadesOverAHundredUpdates) {
    Hud h;
    MediaLayerPersonality layer3(media_layer_context(3));
    for (int slot = 0; slot < 10; ++slot) h.manager.addPersonality(slot == 3 ? &layer3 : nullptr);
    std::vector<IDMXValue::channel> block(50, 0);
    block[0] = 200;   // intensity: a change on the first update
    auto feed = [&](int times) {
        for (int i = 0; i < times; ++i) {
            const IDMXValue::channel* cursor = block.data();
            layer3.root().update(cursor);
        }
    };
    h.manager.setHudValue(0x23);   // centred, layer 3
    ASSERT_TRUE(h.layer.isEnabled());
    const int lh = h.layer.lineHeight(), bw = h.layer.panelWidth(), tw = bw - 10;
    const int a = (1024 - bw) / 2 + 5;
    const int first_row = 5 + lh + 3 + lh + 3;
    const QPoint probe(a + tw, first_row + lh / 2);   // right of the text, inside the row's fill
    struct Case {
        int updates;
        int alpha, green;
    } cases[] = {
        {1, 255, 128},   // just changed: dark green at full opacity
        {50, 191, 43},   // 50 unchanged: a quarter of dark green over the panel's black
        {100, 170, 0},   // faded out: the panel alone
    };
    int fed = 0;
    for (const Case& c : cases) {
        feed(c.updates - fed);
        fed = c.updates;
        h.manager.update();
        const QRgb px = h.layer.image().pixel(probe);
        EXPECT_NEAR(qAlpha(px), c.alpha, 2) << c.updates;
        EXPECT_NEAR(qGreen(px), c.green, 2) << c.updates;
    }
    EXPECT_GT(h.layer.parameterRows(), 10);
    EXPECT_LE(h.layer.parameterRows(), 29);
}

// A layer without media whose status still names an item (one the library lacks) keeps a plain
// black tile: with no layer selected its name is drawn nowhere.
TEST(Hud, AMissingItemLeavesItsTileBlack) {
    Hud h;
    h.manager.setHudValue(0x3A);   // panel on, no layer selected
    auto paint = [&](const QString& name) {
        PlaybackStatus status;
        status.name = name;
        h.layer.setPlaybackStatus(2, status, 0);
        h.layer.setMediaMode(2, NO_MEDIA);
        QImage image(1024, 768, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        h.layer.paintInto(painter, 1024, 768);
        return image;
    };
    const QImage blank = paint(QString()), named = paint("10/7 missing");
    QRect changed;
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            if (blank.pixel(x, y) != named.pixel(x, y)) changed |= QRect(x, y, 1, 1);
    EXPECT_TRUE(changed.isEmpty()) << "the name changed " << changed.width() << "x" << changed.height() << " pixels at "
                                   << changed.x() << "," << changed.y();
}

}  // namespace

namespace {

TEST(Hud, TheGridDrawsOverTheOutput) {
    Hud h;
    h.manager.setHudValue(255);
    const QImage out = render_to_image(h.grid, QSize(512, 512));
    EXPECT_EQ(out.pixel(256, 200), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(300, 100), qRgb(0, 0, 0));
}

}  // namespace
