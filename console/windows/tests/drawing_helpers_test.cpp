// Movie thumbnails, pictures into show bitmaps, the painter set-up and turned text, at known pixels.
#include "console/windows/drawing_helpers.h"

// Ahead of Qt's headers: a show record has a member named like Qt's "slots" keyword.
#include "core/show/object_store.h"

#include "console/windows/tests/widget_test_application.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string write_movie(const QTemporaryDir& dir, uint32_t w, uint32_t h, uint32_t frames,
                        const std::vector<uint32_t>& pixels) {
    const std::string path = dir.path().toStdString() + "/clip.vzf";
    unsigned char header[54] = {};
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
    };
    put(18, w);
    put(22, h);
    put(38, frames);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(header, 1, sizeof header, f);
    if (!pixels.empty()) std::fwrite(pixels.data(), 4, pixels.size(), f);
    std::fclose(f);
    return path;
}

TEST(DrawingHelpers, MovieThumbnailShowsTheFirstFrame) {
    widget_test_application();
    QTemporaryDir dir;
    // Two pixels: red, then blue (red in the low byte, as the file holds them).
    const std::string good = write_movie(dir, 2, 1, 5, {0x000000ff, 0x00ff0000});
    QImage canvas(40, 20, QImage::Format_RGB32);
    canvas.fill(Qt::gray);
    QPainter p(&canvas);
    EXPECT_EQ(draw_movie_thumbnail(p, 0, 0, 40, 20, good.c_str()), 1);
    p.end();
    EXPECT_EQ(canvas.pixel(5, 10), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(35, 10), qRgb(0, 0, 255));

    // A cut frame draws what is there and black for the rest, reading nothing beyond the file.
    const std::string cut = write_movie(dir, 2, 1, 5, {0x000000ff});
    canvas.fill(Qt::gray);
    p.begin(&canvas);
    EXPECT_EQ(draw_movie_thumbnail(p, 0, 0, 40, 20, cut.c_str()), 1);
    p.end();
    EXPECT_EQ(canvas.pixel(35, 10), qRgb(0, 0, 0));

    struct Case {
        const char* what;
        uint32_t w, h, frames;
    } broken[] = {{"width 0", 0, 1, 5}, {"height 2048", 2, 2048, 5}, {"no frames", 2, 1, 0}};
    for (const Case& c : broken) {
        const std::string path = write_movie(dir, c.w, c.h, c.frames, {});
        canvas.fill(Qt::gray);
        p.begin(&canvas);
        EXPECT_EQ(draw_movie_thumbnail(p, 0, 0, 40, 20, path.c_str()), 0) << c.what;
        p.end();
        EXPECT_EQ(canvas.pixel(3, 3), qRgb(255, 255, 255)) << c.what;   // the white box
        EXPECT_EQ(canvas.pixel(1, 1), QColor(Qt::gray).rgb()) << c.what;  // 2 pixels in from the edge
    }
    QFile short_file(dir.path() + "/short.vzf");
    ASSERT_TRUE(short_file.open(QIODevice::WriteOnly));
    short_file.write("abc");
    short_file.close();
    p.begin(&canvas);
    EXPECT_EQ(draw_movie_thumbnail(p, 0, 0, 40, 20, (dir.path() + "/short.vzf").toUtf8().constData()), 0);
    EXPECT_EQ(draw_movie_thumbnail(p, 0, 0, 0, 20, good.c_str()), 0);
    EXPECT_EQ(draw_movie_thumbnail(p, 0, 0, 40, 20, (dir.path() + "/none.vzf").toUtf8().constData()), 0);
    p.end();
}

TEST(DrawingHelpers, FractionalRatiosSwitchAntialiasingOn) {
    widget_test_application();
    struct Case {
        double ratio;
        bool antialiased;
    } cases[] = {{1.5, true}, {2.0, false}, {1.0, false}, {0.0, false}, {1.25, true}, {1.0 + 1e-13, false}};
    for (const Case& c : cases) {
        QImage canvas(4, 4, QImage::Format_RGB32);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing, false);
        set_fractional_dpi_antialiasing(c.ratio, p);
        EXPECT_EQ(p.testRenderHint(QPainter::Antialiasing), c.antialiased) << c.ratio;
    }
}

}  // namespace
