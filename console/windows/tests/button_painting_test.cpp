#include "console/windows/button_painting.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <functional>

#include "console/windows/colour_schemes.h"
#include "console/windows/tests/widget_test_application.h"

namespace {

const QRgb backdrop = 0xFFFF00FF;   // magenta: pixels nobody painted

// A widget that paints one thing over a magenta backdrop; the rectangle the operation leaves is kept.
class PaintProbe : public QWidget {
public:
    PaintProbe(int width, int height, std::function<void(QPainter&, QRect&)> paint)
        : paint_(std::move(paint)) {
        setFixedSize(width, height);
        setAttribute(Qt::WA_DontShowOnScreen);
    }
    QRect left;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgb(backdrop));
        left = rect();
        paint_(painter, left);
    }

private:
    std::function<void(QPainter&, QRect&)> paint_;
};

QImage grab_of(PaintProbe& probe) { return probe.grab().toImage().convertToFormat(QImage::Format_RGB32); }

struct Pixel {
    int x, y;
    QRgb rgb;
};

void expect_pixels(const QImage& image, std::initializer_list<Pixel> pixels, const char* what) {
    for (const Pixel& p : pixels)
        EXPECT_EQ(image.pixel(p.x, p.y) & 0xFFFFFF, p.rgb & 0xFFFFFF)
            << what << " at (" << p.x << ", " << p.y << ")";
}

class ButtonPainting : public ::testing::Test {
protected:
    void SetUp() override { widget_test_application(); }
    void TearDown() override { set_colour_scheme(1); }
};

TEST_F(ButtonPainting, StandardButtonHasThreeBevelsInTheGreyScheme) {
    set_colour_scheme(1);
    PaintProbe probe(40, 30, [](QPainter& p, QRect& r) { draw_soft_button(p, r, 0, 3); });
    const QImage image = grab_of(probe);
    expect_pixels(image,
                  {
                      {0, 0, 0xC8D0D4},   // level 1: light edge on top and left
                      {0, 27, 0xC8D0D4},
                      {39, 0, 0x808080},  // dark right edge, drawn over the top edge's end
                      {20, 29, 0x808080},
                      {0, 29, 0x808080},  // the bottom edge reaches the left column
                      {1, 1, 0xFFFFFF},   // level 2: white and the face colour
                      {38, 15, 0xD4D0C8},
                      {2, 2, 0x000000},   // level 3: black
                      {37, 27, 0x000000},
                      {3, 3, backdrop},   // inside the frame nothing is painted
                  },
                  "type 0 state 3");
    EXPECT_EQ(probe.left, QRect(QPoint(3, 3), QPoint(36, 26)));
}

TEST_F(ButtonPainting, LevelsBelowTwoDrawOneBevel) {
    set_colour_scheme(1);
    for (int state : {0, 1}) {
        PaintProbe probe(20, 20, [state](QPainter& p, QRect& r) { draw_soft_button(p, r, 11, state); });
        const QImage image = grab_of(probe);
        expect_pixels(image, {{0, 5, 0xFF0000}, {19, 5, 0x000000}, {1, 1, backdrop}}, "type 11");
        EXPECT_EQ(probe.left, QRect(QPoint(1, 1), QPoint(18, 18))) << state;
    }
}

TEST_F(ButtonPainting, SelectButtonIsNavyAndAFlatSchemeMakesItAYellowFlatFrame) {
    set_colour_scheme(1);
    PaintProbe navy(40, 30, [](QPainter& p, QRect& r) { draw_soft_button(p, r, 1, 3); });
    expect_pixels(grab_of(navy), {{0, 0, 0x000080}, {39, 29, 0x000080}, {2, 2, 0x000080}, {3, 3, backdrop}}, "navy");
    EXPECT_EQ(navy.left, QRect(QPoint(3, 3), QPoint(36, 26)));

    set_colour_scheme(3);   // flat style, black face
    PaintProbe flat(40, 30, [](QPainter& p, QRect& r) { draw_soft_button(p, r, 1, 3); });
    expect_pixels(grab_of(flat),
                  {
                      {0, 0, 0x000000},    // the corner is cut: only the face band
                      {1, 1, 0xFFFF00},    // corner point
                      {0, 10, 0xFFFF00},   // left line
                      {2, 10, 0x000000},   // band
                      {10, 0, 0xFFFF00},   // top line
                      {38, 10, 0xFFFF00},  // right line, one pixel in
                      {39, 10, 0x000000},
                      {10, 28, 0xFFFF00},  // bottom line, one pixel up
                      {10, 29, 0x000000},
                      {5, 5, backdrop},
                  },
                  "flat");
    EXPECT_EQ(flat.left, QRect(QPoint(2, 2), QPoint(36, 26)));
}

TEST_F(ButtonPainting, SmallFlatFramesKeepTheirRectangle) {
    set_colour_scheme(3);
    // 12 pixels high: only the face bands are filled.
    PaintProbe small(30, 12, [](QPainter& p, QRect& r) { draw_soft_button(p, r, 1, 1); });
    expect_pixels(grab_of(small), {{0, 5, 0x000000}, {10, 0, 0x000000}, {10, 5, backdrop}}, "small");
    EXPECT_EQ(small.left, QRect(0, 0, 30, 12));
    // 17 by 17: a plain outline; the light edge on a black face is drawn dark grey.
    PaintProbe mid(17, 17, [](QPainter& p, QRect& r) { draw_soft_button(p, r, 4, 1); });
    expect_pixels(grab_of(mid), {{0, 0, 0x202020}, {15, 8, 0x202020}, {8, 15, 0x202020}, {16, 8, 0x000000}}, "mid");
    EXPECT_EQ(mid.left, QRect(QPoint(2, 2), QPoint(13, 13)));
}

TEST_F(ButtonPainting, FilledFramesIgnoreTheFlatStyle) {
    set_colour_scheme(3);
    PaintProbe probe(20, 20, [](QPainter& p, QRect& r) { draw_soft_button(p, r, 13, 3); });
    expect_pixels(grab_of(probe), {{0, 5, 0xFFFF00}, {5, 0, 0xFFFF00}, {0, 19, 0x000000}, {10, 10, 0x000000}}, "filled");
    EXPECT_EQ(probe.left, QRect(0, 0, 20, 20));
}

TEST_F(ButtonPainting, GradientFacesAndThePlainFaceOfSchemeFive) {
    EXPECT_EQ(button_gradient(QColor(QRgb(0xFFFFFF)), QRectF(0, 0, 10, 10)).gradient()->stops().first().second,
              QColor(QRgb(0xFFFFFF)).darker(125));
    EXPECT_EQ(button_gradient(QColor(QRgb(0x4080C0)), QRectF(0, 0, 10, 10)).gradient()->stops().first().second,
              QColor(QRgb(0x4080C0)).lighter(115));
    for (int scheme : {1, 5}) {
        set_colour_scheme(scheme);
        PaintProbe probe(10, 40, [](QPainter& p, QRect& r) { fill_button_face(p, r, QColor(QRgb(0x4080C0)), QRectF(r)); });
        const QImage image = grab_of(probe);
        // Sampled at pixel centres, so the top row lies a shade below the gradient's first colour.
        const QColor top(image.pixel(5, 0)), bottom(image.pixel(5, 39));
        const QColor want_top = scheme == 5 ? QColor(QRgb(0x4080C0)) : QColor(QRgb(0x4080C0)).lighter(115);
        EXPECT_NEAR(top.red(), want_top.red(), 2) << scheme;
        EXPECT_NEAR(top.blue(), want_top.blue(), 2) << scheme;
        EXPECT_NEAR(bottom.red(), 0x40, 2) << scheme;
        EXPECT_NEAR(bottom.blue(), 0xC0, 2) << scheme;
    }
}

TEST_F(ButtonPainting, CaptionBarLeavesThePainterBelowIt) {
    for (int scheme : {1, 3}) {
        set_colour_scheme(scheme);
        PaintProbe probe(120, 60, [](QPainter& p, QRect&) {
            draw_window_caption(p, 120, 60, QString(), true);
            p.fillRect(0, 0, 1, 1, QColor(QRgb(0x00FF00)));
        });
        const QImage image = grab_of(probe);
        EXPECT_EQ(image.pixel(2, 22) & 0xFFFFFF, 0x00FF00u) << scheme;
        // The bar runs from dark navy at its top left to blue at its bottom right.
        const QColor start(image.pixel(1, 2)), end(image.pixel(112, 20));
        EXPECT_LT(start.blue(), 80) << scheme;
        EXPECT_GT(end.blue(), 230) << scheme;
        EXPECT_EQ(end.red(), 0) << scheme;
        if (scheme == 1)
            expect_pixels(image, {{0, 30, 0xC0C0C0}, {119, 30, 0x000000}, {60, 59, 0x000000}, {60, 58, 0xD4D0C8}}, "grey");
        else
            expect_pixels(image, {{60, 0, 0xA0A0A0}, {1, 30, 0x000000}, {60, 59, 0x000000}}, "black");
    }
}

}  // namespace
