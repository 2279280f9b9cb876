// The pixel-map renderer in the engine step: shapes sampled over a grid of RGB heads, tiling,
// effects, strobe, pictures asked for beside the engine, and bounded grids.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core/engine/engine_command.h"
#include "core/engine/engine_hooks.h"
#include "core/engine/engine_fx.h"
#include "core/engine/engine_playback.h"
#include "core/engine/engine_state.h"
#include "core/engine/pixel_map_pictures.h"
#include "core/engine/pixel_map_render.h"
#include "core/engine/tests/pixel_map_fixture.h"

namespace engine_test {
namespace {

// White at tint 128 and intensity 255: tint 128 x 255 >> 8 = 127, 2 x 255 x 127 = 64770, whose
// high byte 253 is the cell's level.
constexpr uint8_t white_at_half_tint = 253;

struct PixelMapRender : PixelMapTest {
    std::set<int> lit(int width, int height) {
        std::set<int> columns;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (red(uint32_t(y * width + x)) != 0) columns.insert(x);
        return columns;
    }
    int picture_requests() {
        int n = 0;
        for (const EngineCommand& e : take_events())
            if (e.type == ev_picture_request && e.args[2] == picture_load) ++n;
        return n;
    }
};

TEST_F(PixelMapRender, WhiteShapeAtHalfTintPutsItsValueOnEveryCellAndIntensityZeroNothing) {
    make_grid(12, 4);
    patch_pixel_head();
    play_shape(255);
    steps(3);
    for (uint32_t i = 0; i < 48; ++i) {
        ASSERT_EQ(red(i), white_at_half_tint) << "cell " << i;
        ASSERT_EQ(green(i), white_at_half_tint) << "cell " << i;
        ASSERT_EQ(blue(i), white_at_half_tint) << "cell " << i;
    }
    set_param(0, 0);
    steps(3);
    for (uint32_t i = 0; i < 48; ++i) ASSERT_EQ(red(i) | green(i) | blue(i), 0) << "cell " << i;
}

TEST_F(PixelMapRender, TilingSplitsTheGridIntoTilesEachShowingTheWholeShape) {
    // Shape 1 is a vertical line at the tile's centre column (tile width - 1) / 2.
    struct Case {
        uint8_t tiling;
        std::set<int> columns;
    };
    for (const Case& c : {Case{0, {5}}, Case{18, {1, 5, 9}}, Case{17, {2, 8}}}) {
        SCOPED_TRACE(int(c.tiling));
        make_grid(12, 4);
        patch_pixel_head();
        play_shape(1);
        set_param(16, c.tiling);
        steps(3);
        EXPECT_EQ(lit(12, 4), c.columns);
    }
}

TEST_F(PixelMapRender, EffectOneAtParameter128MovesOneCellPerTick) {
    make_grid(12, 4);
    patch_pixel_head();
    play_shape(255);
    set_param(32, 1);     // bar chase along rows
    set_param(33, 128);   // one step per tick
    steps(3);
    std::set<int> before = lit(12, 4);
    ASSERT_EQ(before.size(), 1u);
    for (int tick = 0; tick < 14; ++tick) {
        steps(1);
        const std::set<int> now = lit(12, 4);
        ASSERT_EQ(now.size(), 1u);
        EXPECT_EQ(*now.begin(), (*before.begin() + 1) % 12) << "tick " << tick;
        before = now;
    }
}

TEST_F(PixelMapRender, StrobeAlternatesDarkAndLit) {
    make_grid(4, 1);
    patch_pixel_head();
    play_shape(255);
    set_param(30, 255);   // 256 - 255 = one tick each
    steps(2);
    uint8_t last = red(0);
    for (int i = 0; i < 6; ++i) {
        steps(1);
        EXPECT_NE(red(0), last) << "step " << i;
        last = red(0);
    }
}

TEST_F(PixelMapRender, AMissingPictureIsAskedForOncePerRetryIntervalAndTheRestOfTheStepRuns) {
    make_grid(4, 2);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 1);   // bank 1, number 5: picture 5
    set_param(18, 5);
    patch(300, 0);
    hold(300, 10, 200u << 16);   // a channel of a playback beside the map
    (void)take_events();
    steps(2 * picture_retry_ticks - 10);
    EXPECT_EQ(picture_requests(), 2);
    EXPECT_EQ(out(300), 200);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(red(i), 0);

    // A failure handed over changes nothing; a picture handed over is shown from the next step.
    hand_over_picture_failure(5);
    steps(2);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(red(i), 0);
    hand_over(5, 4, 2, std::vector<uint32_t>(8, 0x0000ff));   // red
    steps(2);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(red(i), white_at_half_tint);
        EXPECT_EQ(green(i), 0);
    }
}

// Another show: the pictures of the last one are dropped and asked for again at once.
TEST_F(PixelMapRender, AnotherShowsPicturesAreAskedForAfreshInsteadOfTheLastShowsBeingShown) {
    make_grid(4, 2);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 1);   // picture 5
    set_param(18, 5);
    hand_over(5, 4, 2, std::vector<uint32_t>(8, 0x0000ff));
    steps(2);
    ASSERT_EQ(red(0), white_at_half_tint);
    (void)take_events();
    forget_show_pictures();
    steps(2);
    EXPECT_EQ(red(0), 0);
    EXPECT_EQ(pixel_picture(5), nullptr);
    EXPECT_EQ(picture_requests(), 1);
    hand_over(5, 4, 2, std::vector<uint32_t>(8, 0x00ff00));   // the new show's, green
    steps(2);
    EXPECT_EQ(green(0), white_at_half_tint);
    EXPECT_EQ(red(0), 0);
}

TEST_F(PixelMapRender, LeavingAMovieNoOtherInstanceShowsFreesItOnce) {
    make_grid(4, 2);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 64);   // movie 1024
    set_param(18, 0);
    set_param(37, 128);
    hand_over(1024, 4, 2, std::vector<uint32_t>(16, 0x0000ff), 2);
    steps(3);
    EXPECT_EQ(red(0), white_at_half_tint);
    set_param(17, 1);   // picture 5
    set_param(18, 5);
    (void)take_events();
    steps(3);
    int frees = 0;
    for (const EngineCommand& e : take_events())
        if (e.type == ev_picture_request && e.args[2] == picture_free) {
            ++frees;
            EXPECT_EQ(e.args[0], 1024u);
        }
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(pixel_picture(1024), nullptr);
}

// A movie longer than its memory: the renderer asks for the half it left to be refilled ahead of
// it; with a GUI side that answers each ask, every movie frame is shown in turn.
TEST_F(PixelMapRender, AMovieLongerThanItsBufferPlaysThroughByRefillingTheHalfItLeft) {
    constexpr uint32_t movie_frames = 10, held = 4, half = held / 2;
    const auto frame_red = [](uint32_t f) { return 20 + 20 * f; };
    uint32_t halves[2] = {0, half};   // the movie frame each half starts at
    const auto hand_over_buffer = [&] {
        auto pic = std::make_unique<PixelPicture>();
        pic->index = 1024;
        pic->width = 1, pic->height = 1, pic->frame_count = movie_frames;
        pic->buffered_frames = held;
        pic->first_half_frame = halves[0], pic->second_half_frame = halves[1];
        for (uint32_t k = 0; k < held; ++k) pic->pixels.push_back(frame_red((halves[k / half] + k % half) % movie_frames));
        pic->frame_ms.assign(movie_frames, 30);   // one frame an engine step
        hand_over_picture(std::move(pic));
    };
    make_grid(1, 1);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 64);   // movie 1024
    set_param(18, 0);
    set_param(37, 128);
    hand_over_buffer();
    std::vector<uint32_t> shown;
    int refills = 0;
    for (int step = 0; step < 3 * int(movie_frames); ++step) {
        steps(1);
        for (uint32_t f = 0; f < movie_frames; ++f)
            if (red(0) == (2 * frame_red(f) * 127) >> 8) shown.push_back(f);
        for (const EngineCommand& e : take_events()) {
            if (e.type != ev_picture_request || e.args[2] != picture_load_frames) continue;
            ASSERT_EQ(e.args[0], 1024u);
            ASSERT_LT(e.args[3], movie_frames);
            halves[e.args[4] ? 1 : 0] = e.args[3];
            ++refills;
            hand_over_buffer();
        }
    }
    ASSERT_GE(shown.size(), size_t(2 * movie_frames));
    for (size_t i = 1; i < shown.size(); ++i) ASSERT_EQ(shown[i], (shown[i - 1] + 1) % movie_frames) << "step " << i;
    // Two halves a pass of the movie, no more: each is asked for once, when it was left.
    EXPECT_LE(refills, 3 * int(movie_frames / half) + 1);
    EXPECT_GE(refills, 2 * int(movie_frames / half));
}

// A bitmap movie steps by engine tick at its movie speed: 128 one frame a tick, above it faster,
// 0 frozen on its first frame, below 128 slower with crossfades into the frame shown last.
TEST_F(PixelMapRender, ABitmapMovieStepsByTickAtItsSpeedAndCrossfadesWhenSlow) {
    constexpr uint32_t frames = 10;
    const auto frame_red = [](uint32_t f) { return 20 + 20 * f; };
    const auto level = [](uint32_t red) { return (2 * red * 127) >> 8; };
    struct Case {
        uint16_t speed;
        int min_advance, max_advance;   // frames a tick when shown pure
        bool crossfades;
    };
    for (const Case& c : {Case{128, 1, 1, false}, Case{200, 3, 4, false}, Case{0, 0, 0, false}, Case{64, 0, 1, true}}) {
        SCOPED_TRACE(c.speed);
        make_grid(1, 1);
        patch_pixel_head();
        play_shape(0);
        set_param(17, 64);   // movie 1024
        set_param(18, 0);
        set_param(37, c.speed);
        auto pic = std::make_unique<PixelPicture>();
        pic->index = 1024;
        pic->width = 1, pic->height = 1, pic->frame_count = frames;
        for (uint32_t f = 0; f < frames; ++f) pic->pixels.push_back(frame_red(f));
        hand_over_picture(std::move(pic));
        steps(2);
        int last = -1, mixed = 0, pure = 0;
        for (int step = 0; step < 40; ++step) {
            steps(1);
            int shown = -1;
            for (uint32_t f = 0; f < frames; ++f)
                if (red(0) == level(frame_red(f))) shown = int(f);
            if (shown < 0) {
                ++mixed;
                ASSERT_GT(red(0), level(frame_red(0)));
                ASSERT_LT(red(0), level(frame_red(frames - 1)));
                continue;
            }
            ++pure;
            if (c.speed == 0) {
                EXPECT_EQ(shown, 0);
            }
            if (last >= 0 && c.speed != 64) {
                const int advance = (shown - last + int(frames)) % int(frames);
                EXPECT_GE(advance, c.min_advance) << "step " << step;
                EXPECT_LE(advance, c.max_advance) << "step " << step;
            }
            last = shown;
        }
        EXPECT_EQ(mixed > 0, c.crossfades);
        EXPECT_GT(pure, 0);
        reset_pixel_pictures();
    }
}

// The playback fader of a pixel-map head gives its instance an FX size and speed by the stack's
// options and fader function; the speed scales the head's movie.
TEST_F(PixelMapRender, AHeadsPlaybackFaderSetsItsInstancesSpeedAndSize) {
    make_grid(1, 1);
    patch_pixel_head();
    struct Case {
        uint32_t options;
        uint16_t function_code;
        uint16_t speed, size;
    };
    // level b 100, function level 200
    for (const Case& c : {Case{so_fader_fx_speed, 0, 100, 256}, Case{so_fader_fx_size, 0, 256, 100},
                          Case{0, 2, 200, 256}, Case{0, 3, 256, 200}, Case{0, 4, 200, 200},
                          Case{so_fader_fx_speed | so_fader_fx_size, 4, 100, 100}, Case{0, 0, 256, 256}}) {
        SCOPED_TRACE(c.options + c.function_code);
        EngineStack stack{};
        stack.options.option_a = c.options;
        stack.options.function_code = c.function_code;
        EnginePlayback playback{};
        playback.stack = &stack;
        playback.level_b = 100;
        playback.function_level = 200;
        apply_pixmap_fader(playback, es.live_channels[control + 33]);
        EXPECT_EQ(es.pixmap_live[0].scalers[pixmap_scaler_speed], c.speed);
        EXPECT_EQ(es.pixmap_live[0].scalers[pixmap_scaler_size], c.size);
        EXPECT_EQ(es.pixmap_preview[0].scalers[pixmap_scaler_speed], c.speed);
    }
    // Another channel of the head carries no instance: nothing changes.
    EngineStack stack{};
    stack.options.option_a = so_fader_fx_speed;
    EnginePlayback playback{};
    playback.stack = &stack;
    playback.level_b = 7;
    apply_pixmap_fader(playback, es.live_channels[control + 32]);
    EXPECT_EQ(es.pixmap_live[0].scalers[pixmap_scaler_speed], 256);

    // Half speed: a movie at speed 128 moves a frame every other tick or slower, not every tick.
    play_shape(0);
    set_param(17, 64);
    set_param(18, 0);
    set_param(37, 128);
    auto pic = std::make_unique<PixelPicture>();
    pic->index = 1024;
    pic->width = 1, pic->height = 1, pic->frame_count = 10;
    for (uint32_t f = 0; f < 10; ++f) pic->pixels.push_back(20 + 20 * f);
    hand_over_picture(std::move(pic));
    // Frames shown whole, each counted once: slow speeds crossfade between them.
    const auto frames_in = [&](int n) {
        int frames = 0, last = -1;
        for (int i = 0; i < n; ++i) {
            steps(1);
            for (uint32_t f = 0; f < 10; ++f)
                if (red(0) == (2 * (20 + 20 * f) * 127) >> 8 && int(f) != last) {
                    ++frames;
                    last = int(f);
                }
        }
        return frames;
    };
    steps(2);
    EXPECT_EQ(frames_in(8), 8);
    set_pixmap_instance_size_a(control + 33, 128);
    EXPECT_LE(frames_in(20), 5);
}

// A media item's icon in the instance's thumbnail picture: another item is asked for at once,
// within the retry interval of the last ask.
TEST_F(PixelMapRender, AnotherMediaItemIsAskedForAtOnceIntoTheSameThumbnailPicture) {
    make_grid(4, 2);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 128);
    set_param(18, 5);
    (void)take_events();
    const auto asks = [&] {
        std::vector<uint32_t> media;
        for (const EngineCommand& e : take_events())
            if (e.type == ev_picture_request && e.args[2] == picture_load) media.push_back(e.args[1]);
        return media;
    };
    steps(3);
    EXPECT_EQ(asks(), std::vector<uint32_t>{128u << 24 | 5});
    const uint32_t thumbnail = 2018;   // head slot 0's
    hand_over(thumbnail, 4, 2, std::vector<uint32_t>(8, 0x0000ff));
    steps(2);
    EXPECT_EQ(red(0), white_at_half_tint);
    EXPECT_TRUE(asks().empty());
    set_param(18, 6);
    steps(2);
    EXPECT_EQ(asks(), std::vector<uint32_t>{128u << 24 | 6});
}

TEST_F(PixelMapRender, OversizedPicturesAreRefusedBeforeAnythingIsSizedFromThem) {
    make_grid(4, 2);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 1);
    set_param(18, 6);
    hand_over(6, 60000, 60000, {});   // no pixels behind it
    steps(3);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(red(i), 0);
}

TEST_F(PixelMapRender, AGridLargerThanTheBuffersRendersNothingAndReadsNoCell) {
    make_grid(4, 2);
    patch_pixel_head();
    play_shape(255);
    grid.width = 4000;   // 4000 x 2000 cells: more than the universes hold
    grid.height = 2000;
    steps(3);
    grid.width = 4, grid.height = 2;
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(red(i), 0);
}

// The live source's side of the hook: a picture of the grid's size, red in bits 16-23.
struct LivePicture {
    static inline int asked_server = -1, handed = 0, done = 0;
    static inline std::vector<uint32_t> pixels;
    static uint32_t* give(int server, uint16_t* width, uint16_t* height) {
        asked_server = server;
        if (pixels.empty()) return nullptr;
        ++handed;
        pixels.assign(size_t(*width) * *height, 0xff0000u);   // red, handed afresh each step
        return pixels.data();
    }
    static void give_back() { ++done; }
};

TEST_F(PixelMapRender, AMediaServersLivePictureIsSampledAndGivenBackEachStep) {
    make_grid(4, 2);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 127);   // live images, number 8: the server table's third entry
    set_param(18, 8);
    engine_hooks().media_live_pixels = &LivePicture::give;
    engine_hooks().media_live_done = &LivePicture::give_back;
    LivePicture::pixels.clear();
    LivePicture::handed = LivePicture::done = 0;
    steps(3);
    EXPECT_EQ(LivePicture::asked_server, 2);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(red(i), 0) << "no picture yet";
    EXPECT_GE(LivePicture::done, 3);

    LivePicture::pixels.assign(1, 0);
    LivePicture::done = 0;
    steps(3);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(red(i), white_at_half_tint) << i;
        EXPECT_EQ(green(i), 0) << i;
        EXPECT_EQ(blue(i), 0) << i;
    }
    EXPECT_EQ(LivePicture::done, LivePicture::handed) << "every picture taken is given back";
    // Numbers past the table's 50 entries ask for nothing.
    set_param(18, 56);
    steps(2);
    LivePicture::asked_server = -1;
    steps(2);
    EXPECT_EQ(LivePicture::asked_server, -1);
}

// The network receiver's side: the slot asked for, and a picture of 4 x 2 pixels (red in bits
// 16-23) whose top row is red and bottom row blue, or none.
struct LiveFrame {
    static inline int asked_slot = -1;
    static inline std::vector<uint32_t> pixels;
    static const uint32_t* poll(int slot, uint16_t* width, uint16_t* height) {
        asked_slot = slot;
        if (pixels.empty()) return nullptr;
        *width = 4;
        *height = 2;
        return pixels.data();
    }
};

TEST_F(PixelMapRender, ALiveFrameOfTheNetworkReceiverIsSampledWithoutChangingIt) {
    make_grid(4, 2);
    patch_pixel_head();
    play_shape(0);
    set_param(17, 127);   // live images, number 3: the receiver's third slot
    set_param(18, 3);
    engine_hooks().poll_live_frames = &LiveFrame::poll;
    LiveFrame::pixels.clear();
    steps(3);
    EXPECT_EQ(LiveFrame::asked_slot, 2);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(red(i) | blue(i), 0) << "no frame yet";

    LiveFrame::pixels = {0xff0000u, 0xff0000u, 0xff0000u, 0xff0000u, 0x0000ffu, 0x0000ffu, 0x0000ffu, 0x0000ffu};
    const std::vector<uint32_t> sent = LiveFrame::pixels;
    steps(3);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(red(i), i < 4 ? white_at_half_tint : 0) << i;
        EXPECT_EQ(green(i), 0) << i;
        EXPECT_EQ(blue(i), i < 4 ? 0 : white_at_half_tint) << i;
    }
    EXPECT_EQ(LiveFrame::pixels, sent) << "the slot keeps its frame";
    // Number 6 and up are the media servers, not the receiver.
    set_param(18, 6);
    steps(2);
    LiveFrame::asked_slot = -1;
    steps(2);
    EXPECT_EQ(LiveFrame::asked_slot, -1);
}

TEST_F(PixelMapRender, AHeadWithoutPixelMapFlagsRendersNothing) {
    make_grid(4, 2);
    patch_pixel_head(0);
    play_shape(255);
    steps(3);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(red(i), 0);
}

}  // namespace
}  // namespace engine_test
