// The text layer: which files it takes, how it fits the font and the texture to the placed text
// area, what it draws where (fonts from fonts-liberation), and the eased move to a column and line.
#include "media/src/text_layer.h"

#include "core/platform/clock.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct HandClock : TimeSource {
    TimeMs now = 0;
    TimeMs timeMs() override { return now; }
};

class TextLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        gl_environment().render->makeCurrent();
        platform::set_clock(&monotonic);
        layer = std::make_unique<TextLayer>(gl_environment().layer(8), &clock);
        ASSERT_TRUE(layer->usable());
    }
    void TearDown() override {
        gl_environment().render->makeCurrent();
        layer.reset();
        platform::set_clock(nullptr);
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    void place(float scaleX, float scaleY) {
        layer->placement().zoomX().set(scaleX);
        layer->placement().zoomY().set(scaleY);
        layer->updatePlacement();
    }

    MediaLogCapture log;
    QTemporaryDir dir;
    HandClock clock;                 // the frame clock the player hands over
    platform::ManualClock monotonic;   // the scroller's own
    std::unique_ptr<TextLayer> layer;
};

TEST_F(TextLayerTest, RefusedAndUnreadableFilesLeaveTheLayerEmptyAndOff) {
    const QString good = file("words.txt", "one\r\ntwo");
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {"", "Text file \"\" isn't valid, didn't open."},
        {file("upper.TXT", "shout"), "isn't valid, didn't open."},   // the suffix test is case-sensitive
        {file("words.txt.bak", "old"), "isn't valid, didn't open."},
        {dir.filePath("missing.txt"), "Couldn't open text file"},
    };
    layer->setScreenSize(640, 480);
    for (const auto& c : cases) {
        layer->loadTextFile(good);
        ASSERT_TRUE(layer->isEnabled());
        EXPECT_EQ(layer->textBlock().lineCount(), 2);   // the CR LF pair is one break
        const size_t before = log.matching(c.message).size();
        layer->loadTextFile(c.path);
        EXPECT_FALSE(layer->isEnabled()) << c.path.toStdString();
        EXPECT_TRUE(layer->textBlock().text().isEmpty()) << c.path.toStdString();
        EXPECT_EQ(log.matching(c.message).size(), before + 1) << c.path.toStdString();
    }
}

TEST_F(TextLayerTest, AByteOrderMarkSelectsUnicode) {
    layer->loadTextFile(file("utf16.txt", QByteArray("\xff\xfe\xe9\x00\n\x00z\x00", 8)));
    EXPECT_EQ(layer->textBlock().text(), QString::fromUtf8("\xc3\xa9\nz"));
    layer->loadTextFile(file("utf8.txt", "\xef\xbb\xbf\xc3\xa9"));
    EXPECT_EQ(layer->textBlock().text(), QString::fromUtf8("\xc3\xa9"));
}

TEST_F(TextLayerTest, TheLinesFillTheTextAreasHeight) {
    layer->setScreenSize(1920, 1080);
    layer->loadTextFile(file("three.txt", "one\ntwo\nthree"));
    const struct {
        int lines, height;
    } cases[] = {{0, 360}, {10, 108}, {-3, 360}, {1, 1080}};
    for (const auto& c : cases) {
        layer->setVerticalLines(c.lines);
        EXPECT_EQ(layer->textBlock().requestedPixelHeight(), c.height) << c.lines;
    }
}

TEST_F(TextLayerTest, TheBorderShrinksTheAreaAndFramesTheText) {
    layer->setScreenSize(1920, 1080);
    layer->loadTextFile(file("short.txt", "ab"));
    const struct {
        float border;
        int frame;
        double area;
    } cases[] = {{0.125f, 16, 0.75}, {0.1f, 19, 0.8}, {0.0f, 10, 1.0}};
    for (const auto& c : cases) {
        layer->setBorder(c.border);
        EXPECT_EQ(layer->frameTextureSize(), QSize(c.frame, c.frame)) << c.border;
        EXPECT_NEAR(layer->textAreaWidth(), c.area, 1e-6) << c.border;
        EXPECT_NEAR(layer->textAreaHeight(), c.area, 1e-6) << c.border;
        const double k = 1 / (1 - 2 * double(c.border));
        EXPECT_NEAR(layer->textScaleX(), k * int(1920 * layer->textAreaWidth()) / layer->textTextureSize().width(), 1e-9);
        EXPECT_NEAR(layer->textScaleY(), k * int(1080 * layer->textAreaHeight()) / layer->textTextureSize().height(), 1e-9);
    }
}

TEST_F(TextLayerTest, TheTextureHoldsAtMostOnePointFourScreens) {
    layer->setScreenSize(1920, 1080);
    layer->loadTextFile(file("long.txt", QByteArray(400, 'M')));
    ASSERT_GT(layer->textBlock().extentWidth(), 5000);
    EXPECT_EQ(layer->textTextureSize(), QSize(2688, 1512));
    layer->loadTextFile(file("small.txt", "ab\ncd"));
    layer->setVerticalLines(10);
    EXPECT_EQ(layer->textTextureSize(), QSize(layer->textBlock().extentWidth(), layer->textBlock().extentHeight()));
}

TEST_F(TextLayerTest, AScaleOfZeroSwitchesTheLayerOffAndTheAreaFallsBackToHalf) {
    layer->setScreenSize(800, 600);
    layer->loadTextFile(file("a.txt", "a"));
    place(1, 0);
    EXPECT_FALSE(layer->isEnabled());
    layer->setFont(4);
    EXPECT_DOUBLE_EQ(layer->textAreaWidth(), 0.5);
    EXPECT_DOUBLE_EQ(layer->textAreaHeight(), 0.5);
    place(1, 1);
    EXPECT_TRUE(layer->isEnabled());
    EXPECT_DOUBLE_EQ(layer->textAreaHeight(), 1.0);
}

// Green text on a blue background in the middle quarter of a 160 x 120 output: the letter lies in
// the top left of the area (two lines fill it, one is written), the background covers the rest of
// the area and nothing is drawn outside it; intensity 0 draws nothing.
TEST_F(TextLayerTest, TheTextShowsInItsColourInsideThePlacedArea) {
    const QSize size(160, 120);
    const QRect area(40, 30, 80, 60);
    layer->setScreenSize(size.width(), size.height());
    layer->loadTextFile(file("m.txt", "M"));
    layer->setVerticalLines(2);
    layer->setBorder(0);
    layer->setColours(0, 1, 0, 0, 0, 1, 0);
    place(0.5f, 0.5f);
    const QImage image = render_to_image(*layer, size);
    int text = 0, background = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Inside, with a pixel's margin for the edges' filtering.
            if (!area.adjusted(-1, -1, 1, 1).contains(x, y)) {
                ASSERT_EQ(p, qRgb(0, 0, 0)) << x << "," << y;
                continue;
            }
            if (!area.adjusted(1, 1, -1, -1).contains(x, y)) continue;
            ASSERT_EQ(qRed(p), 0) << x << "," << y;
            ASSERT_NEAR(qGreen(p) + qBlue(p), 255, 3) << x << "," << y;   // text and background blend
            if (qGreen(p) > 250) {
                ++text;
                EXPECT_LT(y, area.center().y()) << x << "," << y;   // the first of two lines
                EXPECT_LT(x, area.center().x()) << x << "," << y;   // one letter, at the left
            }
            if (qBlue(p) > 250) ++background;
        }
    EXPECT_GT(text, 50);
    EXPECT_GT(background, area.width() * area.height() / 2);
    layer->setIntensity(0);
    const QImage off = render_to_image(*layer, size);
    for (const QPoint p : {QPoint(60, 40), QPoint(100, 80), area.center()}) EXPECT_EQ(off.pixel(p), qRgb(0, 0, 0));
}

// Chr/Line: column 12, line 3 come to the text area's top-left corner over 2 s of the scroller's
// own monotonic clock; the frame clock's time (which follows corrections) moves nothing.
TEST_F(TextLayerTest, AnEasedMoveBringsTheColumnAndLineToTheTopLeftCorner) {
    QByteArray text;
    for (int line = 0; line < 40; ++line) text += QByteArray(300, 'x') + '\n';
    layer->setScreenSize(640, 480);
    layer->loadTextFile(file("grid.txt", text));
    layer->setVerticalLines(10);
    layer->setSpeedAndDirection(1, SCROLL_TO_TARGET);
    layer->scrollTo(12, 3, 2.0f);
    const QSize size(64, 48);
    render_to_image(*layer, size);
    const TextPosition& at = layer->textPosition();
    clock.now = 5000;
    render_to_image(*layer, size);
    EXPECT_NEAR(at.scroll_column, 0, 1e-4) << "the frame clock does not time the scroll";
    monotonic.advance_ms(1000);
    render_to_image(*layer, size);
    EXPECT_GT(at.scroll_column, 1);
    EXPECT_LT(at.scroll_column, 11);
    monotonic.advance_ms(1500);
    render_to_image(*layer, size);
    EXPECT_NEAR(at.scroll_column, 12, 1e-4);
    EXPECT_NEAR(at.scroll_line, 3, 1e-4);
    // The area's top-left corner samples the texture where column 12, line 3 were drawn.
    const QPointF corner = layer->currentTextMatrix().map(QPointF(0, 0));
    EXPECT_NEAR(corner.x() * layer->textTextureSize().width(), (12 - at.origin_column) * at.pixels_per_column, 0.01);
    EXPECT_NEAR(corner.y() * layer->textTextureSize().height(), (3 - at.origin_line) * at.pixels_per_line, 0.01);
}

}  // namespace
