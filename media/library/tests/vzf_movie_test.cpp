#include "media/library/format_conversion.h"
#include "media/library/status_receiver.h"
#include "media/library/tests/library_fixture.h"
#include "media/library/vzf_movie.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/tests/test_media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>
#include <vector>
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

// A refused size makes nothing; a movie that cannot be decoded leaves its VZF file, empty.
TEST_F(VZFConversion, ARefusalMakesNoFileAndAFailedDecodeLeavesAnEmptyOne) {
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    const QString clip = clips.make("w.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "0.2", "-c:v", "mjpeg"});
    EXPECT_TRUE(conversion.convertToVZF({clip, 300, 118}).isEmpty());
    EXPECT_EQ(reports.statuses.last(), "Can not create a pixel map that big");
    EXPECT_TRUE(QDir(data.path() + "/show/movies").entryList(QDir::Files).isEmpty());
    const QString notMovie = put("bad.mov", "garbage");
    EXPECT_TRUE(conversion.convertToVZF({notMovie, 32, 24}).isEmpty());
    EXPECT_TRUE(reports.statuses.last().startsWith("Error decoding movie: ")) << reports.statuses.last().toStdString();
    const QFileInfo left(data.path() + "/show/movies/movie001-001.vzf");
    EXPECT_TRUE(left.exists());
    EXPECT_EQ(left.size(), 0);
}

namespace {

// A BMP frame file of the given header and pixel bytes 0, 1, 2, ... (offset by seed).
QByteArray bmp_frame(const BmpHeader& h, int seed) {
    QByteArray bytes = write_bmp_header(h);
    for (uint32_t i = 0; i < h.biSizeImage; ++i) bytes += char((seed * 37 + int(i)) & 0xff);
    return bytes;
}

BmpHeader frame_header(int32_t width, int32_t height, uint16_t bits = 32) {
    BmpHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = bits;
    h.biSizeImage = uint32_t(width * height * (bits / 8));
    h.bfSize = 54 + h.biSizeImage;
    return h;
}

// The pixel bytes of a frame as the movie stores them: blue and red exchanged.
QByteArray stored_pixels(const QByteArray& frame) {
    QByteArray pixels = frame.mid(54);
    for (int b = 0; b + 3 < pixels.size(); b += 4) std::swap(pixels.data()[b], pixels.data()[b + 2]);
    return pixels;
}

}  // namespace

// Frames that fail a check are left out while the header still counts them, and the header is
// the first frame's that passed.
TEST_F(VZFConversion, TheWriterSkipsFramesThatFailAndTakesTheHeaderOfTheFirstGoodOne) {
    BmpHeader good = frame_header(4, 2);
    BmpHeader marked = good;
    marked.biYPelsPerMeter = 77;   // told apart from the others in the movie's header
    const QByteArray short_file = write_bmp_header(good).left(20);
    struct Case {
        const char* name;
        std::vector<QByteArray> frames;
        std::vector<int> kept;   // indexes of the frames whose pixels the movie holds
        int errors;
        std::vector<const char*> said;
        uint32_t header_y;   // biYPelsPerMeter of the movie's header
    } cases[] = {
        {"one of other dimensions among good ones",
         {bmp_frame(good, 1), bmp_frame(frame_header(2, 4), 2), bmp_frame(good, 3)}, {0, 2}, 1,
         {"BMP has wrong dimensions"}, 0},
        {"a short file and a 16-bit frame before the first good one",
         {short_file, bmp_frame(frame_header(4, 2, 16), 5), bmp_frame(marked, 6), bmp_frame(good, 7)}, {2, 3}, 2,
         {"Failed to read BMP header", "BMP bit depth should be 24bit"}, 77},
        {"one longer and one shorter than its header says",
         {bmp_frame(good, 1) + "tail", bmp_frame(good, 2).chopped(8), bmp_frame(good, 3)}, {0, 1, 2}, 2,
         {"Reading data failed"}, 0},
        {"no frames at all", {}, {}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(data.path() + "/show/movies").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(data.path() + "/show/movies"));
        MediaLogCapture log;
        QString movie;
        {
            VZFMovieWriter writer({"clip.mov", 4, 2});
            ASSERT_FALSE(writer.tooLarge());
            QFile& out = writer.createOutputFile();
            ASSERT_TRUE(out.isOpen());
            movie = out.fileName();
            ASSERT_TRUE(writer.createTemporaryFolder());
            for (size_t i = 0; i < c.frames.size(); ++i) {
                QFile f(QDir(writer.temporaryFolder()).filePath(QString::asprintf("img%06d.bmp", int(i) + 1)));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(c.frames[i]);
            }
            std::vector<std::pair<int, int>> steps;
            EXPECT_EQ(writer.addFrames([&steps](int i, int n) { steps.emplace_back(i, n); }), c.errors);
            ASSERT_EQ(steps.size(), c.frames.size());
            for (size_t i = 0; i < steps.size(); ++i)
                EXPECT_EQ(steps[i], std::make_pair(int(i), int(c.frames.size())));
        }
        QFile file(movie);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const char* text : c.said) EXPECT_FALSE(log.matching(text).empty()) << text;
        if (c.frames.empty()) {
            EXPECT_TRUE(bytes.isEmpty()) << "an empty folder leaves an empty movie";
            continue;
        }
        QByteArray expected;
        // Each frame keeps its place and size: extra bytes are left out, missing ones are black.
        for (int k : c.kept)
            expected += stored_pixels(c.frames[size_t(k)].left(54 + int(good.biSizeImage)).leftJustified(54 + int(good.biSizeImage), '\0'));
        ASSERT_EQ(bytes.size(), 54 + expected.size());
        EXPECT_TRUE(bytes.mid(54) == expected);
        BmpHeader h;
        ASSERT_TRUE(read_bmp_header(bytes.left(54), &h));
        EXPECT_EQ(h.biXPelsPerMeter, uint32_t(c.frames.size())) << "every frame file counts";
        EXPECT_EQ(h.biYPelsPerMeter, c.header_y);
        EXPECT_EQ(h.biWidth, 4);
        EXPECT_EQ(h.biHeight, 2);
        VZFLayout layout;
        ASSERT_TRUE(read_vzf_layout(bytes.left(54), uint64_t(bytes.size()), &layout));
        EXPECT_EQ(layout.framesPresent, uint32_t(c.kept.size()));
    }
}

// With the first row of names taken the next file is movie002-001.vzf (000 is never used), and
// the frames' temporary folder goes with the writer while the system's stays.
TEST_F(VZFConversion, TheNextFreeNameFollowsAFullRowAndTheTemporaryFolderGoesWithTheWriter) {
    for (int m = 1; m <= 254; ++m) put(QString::asprintf("show/movies/movie001-%03d.vzf", m));
    QString work;
    {
        VZFMovieWriter writer({"clip.mov", 4, 2});
        QFile& out = writer.createOutputFile();
        ASSERT_TRUE(out.isOpen());
        EXPECT_EQ(QFileInfo(out.fileName()).fileName(), "movie002-001.vzf");
        ASSERT_TRUE(writer.createTemporaryFolder());
        work = writer.temporaryFolder();
        EXPECT_EQ(QFileInfo(work).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(work).fileName().startsWith("Corvane_VZF_"));
        QFile frame(work + "/img000001.bmp");
        ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
        frame.write(bmp_frame(frame_header(4, 2), 1));
    }
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_TRUE(QFileInfo::exists(QDir::tempPath()));
    { VZFMovieWriter never_made({"clip.mov", 4, 2}); }
    EXPECT_TRUE(QFileInfo::exists(QDir::tempPath()));
}

// A temporary folder that cannot be made is named in the log, and nothing is joined.
TEST_F(VZFConversion, ATemporaryFolderThatCannotBeMadeIsNamed) {
    MediaLogCapture log;
    const QByteArray old = qgetenv("TMPDIR");
    qputenv("TMPDIR", put("not_a_folder", "a file where the system's temporary folder should be").toUtf8());
    VZFMovieWriter writer({"clip.mov", 4, 2});
    const bool made = writer.createTemporaryFolder();
    qputenv("TMPDIR", old);
    EXPECT_FALSE(made);
    EXPECT_EQ(log.matching("Could not create temporary directory Corvane_VZF_").size(), 1u);
    EXPECT_TRUE(writer.temporaryFolder().isEmpty());
}

// A movie folder that takes no file is told once, not once for each of its 64,516 names.
TEST_F(VZFConversion, AFolderThatTakesNoFileIsToldOnce) {
    put("show/movies", "a file where the folder should be");
    MediaLogCapture log;
    VZFMovieWriter writer({"clip.mov", 4, 2});
    QFile& out = writer.createOutputFile();
    EXPECT_FALSE(out.isOpen());
    EXPECT_TRUE(out.fileName().isEmpty());
    EXPECT_EQ(log.matching("Creating file: ").size(), 1u);
    EXPECT_EQ(log.matching("Could not create ").size(), 1u);
}
