#include "core/input/console_services.h"
#include "core/services/vzf_format.h"
#include "core/input/setup_options.h"

#include <QTemporaryDir>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

TEST(ConsoleServices, ModelNames) {
    EXPECT_STREQ(console_model_name(0), "Vantor");
    EXPECT_STREQ(console_model_name(29), "PC");
    EXPECT_STREQ(console_model_name(11), "Unknown");
}

TEST(ConsoleServices, ParseDmxAddress) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"1-2-3", 0x123}, {"128-0-0", -1}, {"15-15", 255}, {"16-0", -1}, {"40000", -1},
                 {"32767", 32767}, {"70000", -1}, {"abc", -1}, {"", -1}, {"0", 0}, {"1-16-0", -1}};
    for (const Case& c : cases) EXPECT_EQ(parse_dmx_address(c.text), c.expected) << c.text;
    EXPECT_EQ(parse_dmx_address(nullptr), -1);
}

TEST(ConsoleServices, FormatDmxAddressAndIp) {
    char text[24];
    format_dmx_address(291, text);
    EXPECT_STREQ(text, "291 (1-2-3)");
    format_dmx_address(18, text);
    EXPECT_STREQ(text, "18 (1-2)");
    format_dmx_address(5, text);
    EXPECT_STREQ(text, "5");
    format_ipv4(text, 127, 0, 0, 1);
    EXPECT_STREQ(text, "127.0.0.1");
}

TEST(ConsoleServices, RunProcessTakesAnArgumentListNotAShell) {
    EXPECT_EQ(run_process("/bin/sh", {"-c", "exit 3"}), 3);
    // A shell metacharacter in an argument stays a plain argument.
    EXPECT_EQ(run_process("/bin/test", {"a;b", "=", "a;b"}), 0);
    EXPECT_LT(run_process("/no/such/program", {}), 0);
}

TEST(ConsoleServices, WingFittedFlagsFollowDetection) {
    for (int i = 0; i < 8; ++i) wing_detected_state[i] = wing_setup_word[i] = 0;
    wing_detected_state[0] = 0x1 | 0x4;
    wing_setup_word[0] = 0x40;              // a Wexley wing
    wing_setup_word[1] = 0x80 | 0x2;        // its top, not detected itself
    wing_detected_state[2] = 0x20;
    update_wing_fitted_flags();
    EXPECT_EQ(wing_setup_word[0], 0x40u | 0x2 | 0x20);
    EXPECT_EQ(wing_setup_word[1] & 0x2, 0x2u);   // fitted because its wing is
    EXPECT_EQ(wing_setup_word[2], 0x400u);
    wing_detected_state[0] = 0;
    update_wing_fitted_flags();
    EXPECT_EQ(wing_setup_word[1] & 0x2, 0u);
}

namespace {

// A movie file; without pixels its frames are a hole of the right size (no disc space), with
// data_frames only that many frames follow the header whatever it claims.
std::string write_movie(const QTemporaryDir& dir, uint32_t w, uint32_t h, uint32_t frames, bool pixels = true,
                        int64_t data_frames = -1) {
    std::string path = dir.path().toStdString() + "/m.bmv";
    FILE* f = std::fopen(path.c_str(), "wb");
    unsigned char header[54] = {};
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
    };
    put(18, w);
    put(22, h);
    put(38, frames);
    std::fwrite(header, 1, sizeof header, f);
    const uint64_t held = data_frames < 0 ? frames : uint64_t(data_frames);
    if (pixels)
        for (uint64_t i = 0; i < uint64_t(w) * h * held; ++i) std::fwrite(&i, 4, 1, f);
    std::fclose(f);
    if (!pixels) std::filesystem::resize_file(path, sizeof header + uint64_t(w) * h * 4 * held);
    return path;
}

}  // namespace

TEST(ConsoleServices, BitmapMovieBufferSizes) {
    QTemporaryDir dir;
    std::string big = write_movie(dir, 640, 480, 500, false);
    struct Case {
        uint32_t setting, buffered;
    } cases[] = {{200, 8}, {0, 128}, {100, 100}};
    for (const Case& c : cases) {
        set_setup_value(opt_movie_buffer_frames, c.setting);
        ShowBitmap* b = load_bitmap_movie(big.c_str(), 1);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->buffered_frames, c.buffered) << c.setting;
        EXPECT_EQ(b->second_half_frame, c.buffered / 2);
    }
    set_setup_value(opt_movie_buffer_frames, 0);
    free_picture_table();
}

TEST(ConsoleServices, BitmapMovieFramesAndRejects) {
    QTemporaryDir dir;
    std::string path = write_movie(dir, 2, 2, 10);
    set_setup_value(opt_movie_buffer_frames, 4);
    ShowBitmap* b = load_bitmap_movie(path.c_str(), 2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pixels[5], 5u);
    EXPECT_EQ(load_bitmap_movie_frames(path.c_str(), 2, 6, true), 1);
    EXPECT_EQ(b->pixels[8], 24u);   // frame 6 starts at pixel 24 and fills the second half
    EXPECT_EQ(b->second_half_frame, 6u);
    EXPECT_EQ(load_bitmap_movie_frames(path.c_str(), 2, 10, false), 0);
    EXPECT_EQ(load_bitmap_movie_frames(path.c_str(), 3, 0, false), 0);
    EXPECT_EQ(load_bitmap_movie(write_movie(dir, 0, 2, 10).c_str(), 4), nullptr);
    EXPECT_EQ(load_bitmap_movie(write_movie(dir, 2, 2, 0).c_str(), 4), nullptr);
    EXPECT_EQ(load_bitmap_movie(write_movie(dir, 2048, 2, 1, false).c_str(), 4), nullptr);
    EXPECT_EQ(load_bitmap_movie((dir.path().toStdString() + "/none").c_str(), 4), nullptr);
    // A header claiming more than the file holds: the buffer is sized by the frames there, and a
    // header alone (2047 x 2047 x 128 frames would be 2 GB) is refused.
    set_setup_value(opt_movie_buffer_frames, 0);
    const ShowBitmap* cut = load_bitmap_movie(write_movie(dir, 4, 4, 128, true, 3).c_str(), 4);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->buffered_frames, 3u);
    EXPECT_EQ(load_bitmap_movie(write_movie(dir, 2047, 2047, 128, true, 0).c_str(), 5), nullptr);
    set_setup_value(opt_movie_buffer_frames, 0);
    free_picture_table();
}

// A movie whose info header is longer than 40 bytes, as the converter copies it from its frames:
// the frames start after the extra bytes, and a file that became a movie of another size is
// refused rather than read at the wrong stride.
TEST(ConsoleServices, BitmapMovieFramesStartAfterALongerInfoHeader) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/movie001-002.vzf";
    BmpHeader h;
    h.biSize = 44;
    h.biWidth = 2;
    h.biHeight = 1;
    h.biBitCount = 32;
    h.biSizeImage = 8;
    h.biXPelsPerMeter = 3;
    uint8_t header[bmp_header_size];
    write_bmp_header(h, header);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(header, 1, sizeof header, f);
    const uint32_t extra = 0xdeadbeef;
    std::fwrite(&extra, 4, 1, f);
    for (uint32_t i = 100; i < 106; ++i) std::fwrite(&i, 4, 1, f);
    std::fclose(f);
    set_setup_value(opt_movie_buffer_frames, 2);
    ShowBitmap* b = load_bitmap_movie(path.c_str(), 6);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->pixels[0], 100u);
    EXPECT_EQ(load_bitmap_movie_frames(path.c_str(), 6, 2, true), 1);
    EXPECT_EQ(b->pixels[2], 104u);
    ASSERT_EQ(std::rename(write_movie(dir, 3, 1, 3).c_str(), path.c_str()), 0);   // another movie under the name
    EXPECT_EQ(load_bitmap_movie_frames(path.c_str(), 6, 1, false), 0);
    set_setup_value(opt_movie_buffer_frames, 0);
    free_picture_table();
}

TEST(ConsoleServices, BitmapMovieBufferFitsTheBitmapFrameCount) {
    // A tiny frame with the largest buffer setting: the bitmap's 16-bit frame count holds it all.
    QTemporaryDir dir;
    std::string path = write_movie(dir, 1, 1, 70000);
    set_setup_value(opt_movie_buffer_frames, 0xffff);
    ShowBitmap* b = load_bitmap_movie(path.c_str(), 5);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->buffered_frames, 0xffffu);
    EXPECT_EQ(b->pixels[0xfffe], 0xfffeu);   // the last buffered frame is read in full
    EXPECT_EQ(load_bitmap_movie_frames(path.c_str(), 5, 69000, true), 1);
    EXPECT_EQ(b->pixels[0xffff / 2], 69000u);
    set_setup_value(opt_movie_buffer_frames, 0);
    free_picture_table();
}
