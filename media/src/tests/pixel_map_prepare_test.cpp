// Pictures and GIFs of the show folder decoded beside the engine and played by a pixel-map head.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "core/engine/pixel_map_pictures.h"
#include "core/engine/tests/pixel_map_fixture.h"
#include "core/input/console_log.h"
#include "core/input/console_services.h"
#include "core/input/setup_options.h"
#include "core/services/data_paths.h"
// Last: Qt's keyword macros clash with the engine's field names.
#include "media/src/pixel_map_prepare.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace engine_test {
namespace {

bool on_path(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct PixelMapMedia : PixelMapTest {
    QTemporaryDir show;
    // GIF bank 68 number 3: picture 2048 + 3, file movies/gif001-003.gif.
    static constexpr uint32_t gif_index = 2048 + 3;

    void play_gif() {
        play_shape(0);
        set_param(17, 68);
        set_param(18, 3);
        set_param(37, 128);   // normal speed
    }
    // A two-frame GIF, red then blue, each shown for 90 ms; false when no tool can make it.
    bool make_two_frame_gif() {
        QDir(show.path()).mkpath("movies");
        const std::string out = (show.path() + "/movies/gif001-003.gif").toStdString();
        if (on_path("convert") &&
            std::system(("convert -delay 9 -size 8x4 xc:'#ff0000' xc:'#0000ff' -loop 0 '" + out + "' 2>/dev/null").c_str()) == 0)
            return true;
        return on_path("ffmpeg") &&
               std::system(("ffmpeg -y -loglevel error -f lavfi -i 'color=c=red:s=8x4:r=100:d=0.09' -f lavfi -i "
                            "'color=c=blue:s=8x4:r=100:d=0.09' -filter_complex '[0][1]concat=n=2,fps=100/9' '" +
                            out + "'").c_str()) == 0;
    }
};

TEST_F(PixelMapMedia, ATwoFrameGifAlternatesTheCellColoursAtItsFrameRate) {
    ASSERT_TRUE(show.isValid());
    if (!make_two_frame_gif()) GTEST_SKIP() << "neither ImageMagick convert nor ffmpeg is on the path";
    make_grid(4, 2);
    patch_pixel_head();
    play_gif();
    steps(3);   // the request goes out as event 144
    bool asked = false;
    for (const EngineCommand& e : take_events()) asked |= e.type == ev_picture_request && e.args[0] == gif_index;
    ASSERT_TRUE(asked);
    prepare_pixel_picture(show.path(), gif_index);

    // 90 ms frames at 30 ms steps: the colour changes every third step. (A GIF palette need not
    // keep pure blue, so a frame is told by which of red and blue is lit.)
    std::string seen;
    for (int i = 0; i < 31; ++i) {
        steps(1);
        ASSERT_TRUE((red(0) > 100 && blue(0) == 0) || (blue(0) > 100 && red(0) == 0)) << "step " << i << " " << int(red(0)) << " " << int(green(0)) << " " << int(blue(0));
        seen += red(0) > 100 ? 'r' : 'b';
    }
    int changes = 0;
    for (size_t i = 1; i < seen.size(); ++i) changes += seen[i] != seen[i - 1];
    EXPECT_EQ(changes, 10) << seen;
    for (uint32_t c = 1; c < 8; ++c) EXPECT_EQ(red(c), red(0));
}

TEST_F(PixelMapMedia, AMovieDecodedByTheMediaDecoderAlternatesAtItsFrameRate) {
    ASSERT_TRUE(show.isValid());
    if (!on_path("ffmpeg")) GTEST_SKIP() << "ffmpeg is not on the path";
    QDir(show.path()).mkpath("movies");
    // Four frames at 10 a second: red, blue, red, blue.
    const std::string out = (show.path() + "/movies/movie001-002.mp4").toStdString();
    ASSERT_EQ(std::system(("ffmpeg -y -loglevel error -f lavfi -i 'color=c=red:s=16x8:r=10:d=0.4' -vf "
                           "\"drawbox=c=blue:t=fill:enable='mod(n,2)'\" -c:v mpeg4 -q:v 2 '" + out + "'").c_str()),
              0);
    make_grid(4, 2);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 64);   // movie bank 64, number 2: picture 1026
    set_param(18, 2);
    set_param(37, 128);
    steps(3);
    prepare_pixel_picture(show.path(), 1024 + 2);
    std::string seen;
    for (int i = 0; i < 24; ++i) {
        steps(1);
        ASSERT_TRUE((red(0) > 100 && blue(0) < 40) || (blue(0) > 100 && red(0) < 40))
            << "step " << i << " " << int(red(0)) << " " << int(blue(0));
        seen += red(0) > 100 ? 'r' : 'b';
    }
    const PixelPicture* movie = pixel_picture(1024 + 2);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->frame_count, 4u);
    // 100 ms frames at 30 ms steps: a change every 3 or 4 steps.
    int changes = 0;
    for (size_t i = 1; i < seen.size(); ++i) changes += seen[i] != seen[i - 1];
    EXPECT_EQ(changes, 7) << seen;
}

// A bitmap movie longer than the buffer setting, played through the engine's requests as the
// console's event handling answers them: every frame is shown in turn, and leaving the movie frees
// the show's copy.
TEST_F(PixelMapMedia, ABitmapMovieLongerThanItsBufferPlaysEveryFrameAndIsFreedWhenLeft) {
    ASSERT_TRUE(show.isValid());
    constexpr uint32_t movie_frames = 10, index = 1024 + 2;
    const auto frame_red = [](uint32_t f) { return 20 + 20 * f; };
    QDir(show.path()).mkpath("movies");
    ASSERT_EQ(bitmap_movie_path(show.path(), index), show.path() + "/movies/movie001-002.vzf");
    QFile file(bitmap_movie_path(show.path(), index));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray header(54, '\0');
    const auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = char(v >> (8 * i));
    };
    put(18, 2), put(22, 1), put(38, movie_frames);
    file.write(header);
    for (uint32_t f = 0; f < movie_frames; ++f)
        for (int pixel = 0; pixel < 2; ++pixel) {
            const uint32_t word = frame_red(f);
            file.write(reinterpret_cast<const char*>(&word), 4);
        }
    file.close();
    set_setup_value(opt_movie_buffer_frames, 4);

    make_grid(2, 1);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 64);   // movie bank 64, number 2
    set_param(18, 2);
    set_param(37, 128);
    const auto answer_requests = [&] {
        for (const EngineCommand& e : take_events())
            if (e.type == ev_picture_request && e.args[0] == index) {
                ASSERT_TRUE(handle_bitmap_movie_request(show.path(), e.args[0], uint16_t(e.args[2]), e.args[3], e.args[4] != 0));
            }
    };
    std::vector<uint32_t> shown;
    for (int step = 0; step < 50; ++step) {
        steps(1);
        for (uint32_t f = 0; f < movie_frames; ++f)
            if (red(0) == (2 * frame_red(f) * 127) >> 8) shown.push_back(f);
        answer_requests();
    }
    ASSERT_NE(picture_table[index], nullptr);
    EXPECT_EQ(picture_table[index]->buffered_frames, 4u);
    const PixelPicture* movie = pixel_picture(index);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->frame_count, movie_frames);
    ASSERT_GE(shown.size(), 40u);
    std::set<uint32_t> frames_seen(shown.begin(), shown.end());
    EXPECT_EQ(frames_seen.size(), movie_frames);
    // 40 ms frames at 30 ms steps: a frame is shown once or twice, then the next.
    for (size_t i = 1; i < shown.size(); ++i)
        ASSERT_TRUE(shown[i] == shown[i - 1] || shown[i] == (shown[i - 1] + 1) % movie_frames) << "step " << i;

    set_param(17, 1);   // a still picture: nothing else shows the movie
    set_param(18, 5);
    steps(2);
    answer_requests();
    EXPECT_EQ(picture_table[index], nullptr);
    set_setup_value(opt_movie_buffer_frames, 0);
}

// A one-pixel GIF; screen_width and screen_height are its header's logical screen.
QByteArray one_pixel_gif(uint16_t screen_width, uint16_t screen_height) {
    QByteArray gif("GIF89a", 6);
    for (const uint16_t v : {screen_width, screen_height}) gif += char(v & 0xff), gif += char(v >> 8);
    gif += QByteArray("\x80\x00\x00\xff\x00\x00\x00\x00\xff", 9);                 // two colours
    gif += QByteArray("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);         // a 1x1 image
    gif += QByteArray("\x02\x02\x44\x01\x00\x3b", 6);
    return gif;
}

TEST_F(PixelMapMedia, AGifWhoseScreenPassesThePictureLimitIsRefusedBeforeItsCanvasIsMade) {
    ASSERT_TRUE(show.isValid());
    QDir(show.path()).mkpath("movies");
    const struct {
        uint16_t width, height;
        bool read;
    } cases[] = {{1, 1, true}, {25453, 8193, false}, {2049, 1, false}, {1, 2049, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        reset_pixel_pictures();
        QFile file(show.path() + "/movies/gif001-003.gif");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(one_pixel_gif(c.width, c.height));
        file.close();
        prepare_pixel_picture(show.path(), gif_index);
        take_prepared_pictures();
        EXPECT_EQ(pixel_picture(gif_index) != nullptr, c.read);
    }
    reset_pixel_pictures();
    free_retired_pictures();
}

TEST_F(PixelMapMedia, MissingAndDamagedFilesGiveNoPictureAreAskedForOncePerIntervalAndLoggedOnce) {
    ASSERT_TRUE(show.isValid());
    QDir(show.path()).mkpath("movies");
    QFile damaged(show.path() + "/movies/gif001-003.gif");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("GIF89a\x40\x00", 8);   // a header and nothing behind it
    damaged.close();
    make_grid(4, 2);
    patch_pixel_head();
    play_gif();
    // The console log of this run, in a data folder of the test's own.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    set_data_folder(data.path());
    set_log_options(true, true);
    ASSERT_TRUE(open_console_log(std::time_t(1797500000), nullptr));
    struct Case {
        const char* what;
        QString folder;
        const char* logged;
    };
    for (const Case& c : {Case{"damaged", show.path(), "Pixel map: cannot be read"},
                          Case{"missing", show.path() + "/none", "Pixel map: missing"}}) {
        SCOPED_TRACE(c.what);
        reset_pixel_pictures();
        (void)take_events();
        int asked = 0;
        for (uint32_t t = 0; t < 2 * picture_retry_ticks - 5; ++t) {
            steps(1);
            for (const EngineCommand& e : take_events())
                if (e.type == ev_picture_request && e.args[2] == picture_load) ++asked, prepare_pixel_picture(c.folder, e.args[0]);
        }
        EXPECT_EQ(asked, 2);
        for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(red(i) | green(i) | blue(i), 0);
        flush_console_log();
        QFile log(QString::fromUtf8(data_path_utf8(log_file_name())));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(log.readAll()).count(c.logged), 1);   // asked twice, logged once
    }
    close_console_log();
    set_data_folder(QString());
}

TEST_F(PixelMapMedia, PicturePathsFollowTheShowFolderLayout) {
    EXPECT_EQ(pixel_picture_path("/s", 2048 + 3), "/s/movies/gif001-003.gif");
    EXPECT_EQ(pixel_picture_path("/s", 2048 + 256 + 7), "/s/movies/gif002-007.gif");
    EXPECT_EQ(pixel_picture_path("/s", 256 + 9), "/s/bitmaps/bitmap002-009.jpg");   // no .bmp there
    EXPECT_EQ(pixel_picture_path("/s", 1024 + 256 + 4), "/s/movies/movie002-004.mp4");   // none there
    EXPECT_EQ(pixel_picture_path("/s", 2046), "/s/bitmaps/smalltext.bmp");
    EXPECT_EQ(pixel_picture_path("/s", 2048), "/s/bitmaps/courier11.bmp");
    EXPECT_EQ(pixel_picture_path("/s", 2048 + 4 * 256), "");
}

}  // namespace
}  // namespace engine_test
