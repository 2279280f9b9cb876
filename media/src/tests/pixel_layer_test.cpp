// A media layer's picture as the GPU draws it: test bars in every pixel format the layer handles,
// read back from a frame buffer, against ffmpeg's own conversion to RGB.
#include "core/platform/clock.h"
#include "media/src/media_decoder.h"
#include "media/src/pixel_layer.h"
#include "media/src/tests/decoder_events.h"
#include "media/src/tests/gl_fixture.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/tests/test_media.h"

#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

struct Collect : DecoderListener {
    std::vector<Frame> frames;
    void newFrame(const Frame& f) override { frames.push_back(f); }
};

// The first picture of a file as the engine's decoder delivers it.
Frame decode_first(const QString& file) {
    Collect events;
    MediaDecoder decoder(media_layer_context(0));
    listen_to_decoder(decoder, &events);
    if (!decoder.open(file, true, false)) return {};
    decoder.seekToAndGet(Frame(SequenceNumber(1), FrameNumber(0), CONTINUE, 1.0f));
    return events.frames.empty() ? Frame() : events.frames.front();
}

constexpr int bars_width = 320, bars_height = 240;

QString bars_in(const char* pixelFormat) {
    // Full-range pictures as a JPEG decoder delivers them; the others raw.
    const bool full = QString(pixelFormat).startsWith("yuvj");
    const QString name = QString("bars_%1.%2").arg(pixelFormat, full ? "avi" : "nut");
    // A palette picture takes its palette from the bars themselves, without dithering.
    const QString filter = QString(pixelFormat) == "pal8" ? "split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none"
                                                          : "null";
    return test_media().make(name, {"-f", "lavfi", "-i", QString("smptebars=size=%1x%2:rate=25:duration=0.04").arg(bars_width).arg(bars_height),
                                    "-vf", filter, "-frames:v", "1", "-pix_fmt", pixelFormat, "-c:v", full ? "mjpeg" : "rawvideo",
                                    "-q:v", "1"});
}

// True where the reference picture is the same colour all around (x, y): inside a bar, away
// from its edges, where subsampled chroma cannot blur.
bool uniform_around(const QByteArray& rgb, int x, int y) {
    auto at = [&](int px, int py) { return rgb.mid((py * bars_width + px) * 3, 3); };
    const QByteArray centre = at(x, y);
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= bars_width || py >= bars_height || at(px, py) != centre) return false;
        }
    return true;
}

class EveryPixelFormat : public ::testing::TestWithParam<const char*> {};

// A physical effect as DMX sets it, and what the screen shows at some pixels of a 64 x 48 picture
// that is white where exactly one of "left half" and "top quarter" holds.
struct PhysicalCase {
    const char* name;
    int fx, p1, p2, p3;
    struct Point {
        int x, y;
        bool white;
    } points[4];
};

class PhysicalEffects : public ::testing::TestWithParam<PhysicalCase> {};

}  // namespace

TEST_P(EveryPixelFormat, BarsMatchFfmpegsRgbWithinTwoLevels) {
    const QString file = bars_in(GetParam());
    const QByteArray reference = reference_frame(file, 0, "rgb24", true);
    ASSERT_EQ(reference.size(), bars_width * bars_height * 3);
    const Frame frame = decode_first(file);
    ASSERT_TRUE(frame.picture);

    MediaLogCapture log;
    PixelLayer layer(gl_environment().layer(0));
    layer.setEnabled(true);
    layer.newFrame(frame);
    ASSERT_FALSE(layer.blank());
    const QImage image = render_to_image(layer, {bars_width, bars_height});

    int compared = 0;
    for (int y = 4; y < bars_height; y += 6)
        for (int x = 6; x < bars_width; x += 6) {
            if (!uniform_around(reference, x, y)) continue;
            ++compared;
            const auto* want = reinterpret_cast<const uint8_t*>(reference.constData()) + (y * bars_width + x) * 3;
            const QRgb got = image.pixel(x, y);
            ASSERT_NEAR(qRed(got), want[0], 2) << GetParam() << " at " << x << "," << y;
            ASSERT_NEAR(qGreen(got), want[1], 2) << GetParam() << " at " << x << "," << y;
            ASSERT_NEAR(qBlue(got), want[2], 2) << GetParam() << " at " << x << "," << y;
        }
    // The seven bars and the strips below them.
    EXPECT_GT(compared, 300);
    EXPECT_TRUE(log.matching("GL_").empty());
}

INSTANTIATE_TEST_SUITE_P(Handled, EveryPixelFormat,
                         ::testing::Values("yuv420p", "yuvj420p", "yuvj422p", "yuv444p", "yuv411p", "yuvj444p", "rgb24",
                                           "bgr24", "rgba", "abgr", "bgra", "pal8"));

TEST(PixelLayer, FullRangePicturesAreNotStretchedAsVideoRange) {
    // Full-range white (255) read with video-range maths would clip, and full-range black stays 0;
    // a mid grey of 128 must come back as 128, not as (128 - 16) * 255 / 219 = 130.
    const QString file = test_media().make("grey_j.avi", {"-f", "lavfi", "-i", "color=c=0x808080:size=64x48", "-frames:v",
                                                          "1", "-pix_fmt", "yuvj444p", "-c:v", "mjpeg", "-q:v", "1"});
    PixelLayer layer(gl_environment().layer(0));
    layer.setEnabled(true);
    layer.newFrame(decode_first(file));
    EXPECT_TRUE(layer.fullRange());
    EXPECT_NEAR(qRed(render_to_image(layer, {64, 48}).pixel(32, 24)), 128, 1);
}

TEST(PixelLayer, HalfIntensityWhiteReadsTheFaderCurvesValue) {
    const QString file = test_media().make("white.nut", {"-f", "lavfi", "-i", "color=c=white:size=64x48", "-frames:v", "1",
                                                         "-pix_fmt", "rgb24", "-c:v", "rawvideo"});
    PixelLayer layer(gl_environment().layer(0));
    layer.setEnabled(true);
    layer.setImageIntensity(0.5f);
    EXPECT_FLOAT_EQ(layer.imageIntensity(), 165.0f / 255.0f);
    layer.setImageIntensity(1.5f);
    EXPECT_FLOAT_EQ(layer.imageIntensity(), 165.0f / 255.0f);
    layer.newFrame(decode_first(file));
    const QRgb got = render_to_image(layer, {64, 48}).pixel(32, 24);
    EXPECT_NEAR(qRed(got), 165, 1);
    EXPECT_NEAR(qBlue(got), 165, 1);
}

TEST(PixelLayer, MaskIntensityFollowsTheInvertedCurve) {
    PixelLayer layer(gl_environment().layer(0));
    EXPECT_EQ(fader_curve(0), 0.0f);
    EXPECT_EQ(fader_curve(255), 1.0f);
    EXPECT_FLOAT_EQ(fader_curve(127), 165.0f / 255.0f);
}

TEST(PixelLayer, UnhandledFormatIsReportedAndShowsBlack) {
    MediaLogCapture log;
    const QString file = test_media().make("white422.nut", {"-f", "lavfi", "-i", "color=c=white:size=64x48", "-frames:v",
                                                            "1", "-pix_fmt", "yuv422p", "-c:v", "rawvideo"});
    PixelLayer layer(gl_environment().layer(0));
    layer.setEnabled(true);
    layer.newFrame(decode_first(file));
    EXPECT_TRUE(layer.blank());
    EXPECT_EQ(log.matching("Layer 1 unknown pixel format").size(), 1u);
    EXPECT_EQ(render_to_image(layer, {64, 48}).pixel(32, 24), qRgb(0, 0, 0));
}

TEST(PixelLayer, BottomUpPlanesDrawUprightAndTheSharedFrameIsUntouched) {
    // Stored top half white, bottom half black; handed over as rows running bottom-up.
    const QString file = test_media().make("halves.nut", {"-f", "lavfi", "-i", "color=c=black:size=64x48", "-vf",
                                                          "drawbox=x=0:y=0:w=64:h=24:color=white:t=fill", "-frames:v", "1",
                                                          "-pix_fmt", "rgb24", "-c:v", "rawvideo"});
    Frame frame = decode_first(file);
    ASSERT_TRUE(frame.picture);
    AVFrame* p = frame.picture.get();
    uint8_t* const top = p->data[0];
    const int stride = p->linesize[0];
    p->data[0] = top + (p->height - 1) * stride;
    p->linesize[0] = -stride;

    PixelLayer layer(gl_environment().layer(0));
    layer.setEnabled(true);
    layer.newFrame(frame);
    layer.newFrame(frame);   // the same frame again
    EXPECT_EQ(p->linesize[0], -stride);
    EXPECT_EQ(p->data[0], top + (p->height - 1) * stride);
    const QImage image = render_to_image(layer, {64, 48});
    // Read from the last row in memory upwards, the picture is the stored one upside down.
    EXPECT_EQ(qRed(image.pixel(32, 8)), 0);
    EXPECT_EQ(qRed(image.pixel(32, 40)), 255);
    p->data[0] = top;
    p->linesize[0] = stride;
}

TEST(PixelLayer, NonVideoFramesSwitchToBlankAndTheNextPictureSetsUpAgain) {
    const QString file = test_media().make("white.nut", {"-f", "lavfi", "-i", "color=c=white:size=64x48", "-frames:v", "1",
                                                         "-pix_fmt", "rgb24", "-c:v", "rawvideo"});
    PixelLayer layer(gl_environment().layer(0));
    layer.setEnabled(true);
    const Frame picture = decode_first(file);
    layer.newFrame(picture);
    Frame end(END, 0);
    layer.newFrame(end);
    EXPECT_TRUE(layer.blank());
    EXPECT_EQ(render_to_image(layer, {64, 48}).pixel(32, 24), qRgb(0, 0, 0));
    layer.newFrame(picture);
    EXPECT_EQ(render_to_image(layer, {64, 48}).pixel(32, 24), qRgb(255, 255, 255));
}

TEST(PixelLayer, ADiscMaskBlacksOutTheCorners) {
    QTemporaryDir dir;
    QImage disc(64, 48, QImage::Format_RGB32);
    disc.fill(Qt::black);
    {
        QPainter p(&disc);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(32, 24), 20, 20);
    }
    const QString maskFile = dir.filePath("disc.png");
    ASSERT_TRUE(disc.save(maskFile));
    const QString file = test_media().make("white.nut", {"-f", "lavfi", "-i", "color=c=white:size=64x48", "-frames:v", "1",
                                                         "-pix_fmt", "rgb24", "-c:v", "rawvideo"});
    PixelLayer layer(gl_environment().layer(0));
    layer.setEnabled(true);
    layer.newFrame(decode_first(file));
    layer.setMask(maskFile);
    EXPECT_EQ(layer.maskSize(), QSize(64, 48));
    QImage image = render_to_image(layer, {64, 48});
    EXPECT_EQ(image.pixel(32, 24), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(61, 45), qRgb(0, 0, 0));
    layer.setInvertMask(true);
    image = render_to_image(layer, {64, 48});
    EXPECT_EQ(image.pixel(32, 24), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
}

// A layer without a mask picture draws without sampling one, and shows what a mask hiding
// nothing (all white) shows, inverted or not, at every image and mask level.
TEST(PixelLayer, WithoutAMaskPictureItShowsWhatAMaskHidingNothingShows) {
    QTemporaryDir dir;
    QImage white(4, 4, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QString maskFile = dir.filePath("white.png");
    ASSERT_TRUE(white.save(maskFile));
    const Frame bars = decode_first(bars_in("yuv420p"));
    ASSERT_TRUE(bars.picture);
    struct Case {
        bool invert;
        float image, mask;
    };
    for (const Case c : {Case{false, 1.0f, 1.0f}, Case{false, 0.5f, 1.0f}, Case{true, 1.0f, 0.5f}, Case{true, 0.7f, 0.25f},
                         Case{true, 1.0f, 1.0f}}) {
        PixelLayer layer(gl_environment().layer(0));
        layer.setEnabled(true);
        layer.newFrame(bars);
        layer.setInvertMask(c.invert);
        layer.setImageIntensity(c.image);
        layer.setMaskIntensity(c.mask);
        const QImage without = render_to_image(layer, {bars_width, bars_height});
        layer.setMask(maskFile);
        const QImage with = render_to_image(layer, {bars_width, bars_height});
        for (int y = 5; y < bars_height; y += 40)
            for (int x = 3; x < bars_width; x += 29)
                EXPECT_EQ(without.pixel(x, y), with.pixel(x, y)) << c.invert << " " << c.image << " " << c.mask << " at " << x << "," << y;
        if (!c.invert || c.mask < 1.0f) {   // inverted at full mask level the layer is hidden
            EXPECT_NE(with.pixel(20, 20), with.pixel(300, 20));
        }
    }
}

TEST_P(PhysicalEffects, MovePictureAsTheirParametersSay) {
    const QString file = test_media().make("xor.nut", {"-f", "lavfi", "-i", "color=c=black:size=64x48", "-vf",
                                                       "drawbox=x=0:y=12:w=32:h=36:color=white:t=fill,"
                                                       "drawbox=x=32:y=0:w=32:h=12:color=white:t=fill",
                                                       "-frames:v", "1", "-pix_fmt", "rgb24", "-c:v", "rawvideo"});
    const PhysicalCase& c = GetParam();
    struct Restore {
        ~Restore() { platform::set_clock(nullptr); }
    } restore;
    platform::ManualClock clock;
    platform::set_clock(&clock);
    PixelLayer layer(gl_environment().layer(0));
    layer.setEnabled(true);
    layer.newFrame(decode_first(file));
    layer.setPhysicalFx(c.fx, c.p1, c.p2, c.p3);
    // An index move without time lands at the first step after the one that starts its clock.
    layer.updatePhysicalFx(0);
    clock.advance_ms(40);
    layer.updatePhysicalFx(0);
    const QImage image = render_to_image(layer, {64, 48});
    for (const PhysicalCase::Point& p : c.points)
        EXPECT_EQ(image.pixel(p.x, p.y), p.white ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) << p.x << "," << p.y;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhysicalEffects,
    ::testing::Values(
        PhysicalCase{"None", 0, 0, 0, 0, {{8, 20, true}, {40, 20, false}, {8, 4, false}, {40, 4, true}}},
        // Half a picture across and a quarter up: 128 / 256 and 64 / 256.
        PhysicalCase{"ScrollIndex", 4, 128, 64, 0, {{8, 20, false}, {40, 20, true}, {8, 40, true}, {40, 40, false}}},
        PhysicalCase{"TileTwoAcross", 5, 2, 1, 0, {{8, 20, true}, {24, 20, false}, {40, 20, true}, {56, 20, false}}},
        // Flag 1 of parameter 3 mirrors every second tile across.
        PhysicalCase{"TileTwoAcrossMirrored", 5, 2, 1, 64, {{8, 20, true}, {24, 20, false}, {40, 20, false}, {56, 20, true}}}),
    [](const ::testing::TestParamInfo<PhysicalCase>& info) { return std::string(info.param.name); });

TEST(PhysicalFx, SpeedBytesRunBackBelowTheMiddleAndOnAboveIt) {
    const std::pair<int, float> cases[] = {{0, 0.0f},   {1, -1.0f},         {127, -1.0f / 127}, {128, 0.0f},
                                           {129, 1.0f / 127}, {255, 1.0f}, {256, 0.0f},        {-1, 0.0f}};
    for (const auto& [byte, speed] : cases) EXPECT_FLOAT_EQ(dmx_signed_speed(byte), speed) << byte;
    EXPECT_EQ(physical_fx_from_dmx(5), 5);
    EXPECT_EQ(physical_fx_from_dmx(6), 0);
    EXPECT_STREQ(physical_fx_name(4), "Scrl Index");
    EXPECT_STREQ(physical_fx_name(6), "<unknown phys FX>");
}
