#include "media/library/format_conversion.h"
#include "media/library/status_receiver.h"
#include "media/library/tests/library_fixture.h"
#include "media/library/vzf_movie.h"
#include "media/src/tests/test_media.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct Reports : IStatusReceiver {
    QStringList errors, statuses;
    void error(const QString& m) override { errors << m; }
    void status(const QString& m) override { statuses << m; }
    void progress(size_t, size_t, const QString&) override {}
    void partProgress(size_t, size_t, const QString&) override {}
};

}  // namespace

TEST(VZFSize, CheckedWithoutWrapping) {
    EXPECT_TRUE(vzf_size_ok(32, 24));
    EXPECT_TRUE(vzf_size_ok(35200, 1));
    EXPECT_FALSE(vzf_size_ok(300, 118));
    EXPECT_FALSE(vzf_size_ok(0, 10));
    EXPECT_FALSE(vzf_size_ok(10, -1));
    // 65536 x 65536 wraps to 0 in 32 bits.
    EXPECT_FALSE(vzf_size_ok(65536, 65536));
    EXPECT_TRUE(VZFMovieWriter({"x", 65536, 65536}).tooLarge());
}

TEST(VZFLayoutRead, BoundsFramesByTheFileLength) {
    BmpHeader h;
    h.biWidth = 32;
    h.biHeight = 24;
    h.biBitCount = 32;
    h.biSizeImage = 32 * 24 * 4;
    h.biXPelsPerMeter = 75;
    VZFLayout layout;
    ASSERT_TRUE(read_vzf_layout(write_bmp_header(h), 54 + 10 * 3072 + 5, &layout));
    EXPECT_EQ(layout.frameCount, 75u);
    EXPECT_EQ(layout.framesPresent, 10u);
    EXPECT_EQ(layout.dataOffset, 54u);
    h.biSizeImage = 1;   // smaller than the picture it claims
    EXPECT_FALSE(read_vzf_layout(write_bmp_header(h), 1000, &layout));
    EXPECT_FALSE(read_vzf_layout(QByteArray(20, 'B'), 1000, &layout));
}

class VZFConversion : public LibraryFixture {
protected:
    TestMedia clips;
    Reports reports;
};

TEST_F(VZFConversion, ThreeSecondsAt25GiveSeventyFiveTopDownRgbaFrames) {
    const QString clip = clips.make("v.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "3", "-c:v", "mjpeg"});
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    const QString made = conversion.convertToVZF({clip, 32, 24});
    ASSERT_FALSE(made.isEmpty()) << reports.statuses.join("\n").toStdString();
    EXPECT_EQ(made, data.path() + "/show/movies/movie001-001.vzf");
    QFile file(made);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 54 + 75 * 3072);
    VZFLayout layout;
    ASSERT_TRUE(read_vzf_layout(bytes.left(54), uint64_t(bytes.size()), &layout));
    EXPECT_EQ(layout.frameCount, 75u);
    EXPECT_EQ(layout.framesPresent, 75u);
    // Each frame is ffmpeg's flipped, scaled BGRA picture with blue and red exchanged.
    QByteArray reference = run_tool(CORVANE_FFMPEG, {"-loglevel", "error", "-i", clip, "-vf", "vflip, scale=32:24",
                                                     "-pix_fmt", "bgra", "-f", "rawvideo", "-"});
    ASSERT_EQ(reference.size(), 75 * 3072);
    // The frames are bottom-up BMPs of the flipped picture: its rows in reverse, so the first row
    // stored is the top row of the movie.
    for (int b = 0; b + 3 < reference.size(); b += 4) std::swap(reference.data()[b], reference.data()[b + 2]);
    QByteArray expected;
    for (int f = 0; f < 75; ++f)
        for (int row = 23; row >= 0; --row) expected += reference.mid(f * 3072 + row * 128, 128);
    EXPECT_TRUE(bytes.mid(54) == expected);
    EXPECT_TRUE(reports.statuses.contains("VZF conversion complete"));
}

TEST_F(VZFConversion, RefusalsAndFailuresLeaveNoFile) {
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    const QString clip = clips.make("w.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "0.2", "-c:v", "mjpeg"});
    EXPECT_TRUE(conversion.convertToVZF({clip, 300, 118}).isEmpty());
    EXPECT_EQ(reports.statuses.last(), "Can not create a pixel map that big");
    const QString notMovie = put("bad.mov", "garbage");
    EXPECT_TRUE(conversion.convertToVZF({notMovie, 32, 24}).isEmpty());
    EXPECT_TRUE(reports.statuses.last().startsWith("Error decoding movie: ")) << reports.statuses.last().toStdString();
    EXPECT_TRUE(QDir(data.path() + "/show/movies").entryList(QDir::Files).isEmpty());
}
