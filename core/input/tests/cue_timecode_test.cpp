/*
 * Checks the arithmetic on cue ids and on timecodes packed into decimal numbers. A timecode's last
 * two digits are frames or hundredths and the digits above them are seconds. The frame rate comes
 * from the global formatting_settings, so tests that change it put the defaults back at the end.
 */
#include "core/input/cue_timecode.h"
#include "core/input/formatting_settings.h"

#include <gtest/gtest.h>

namespace {

TEST(CueIds, EqualityRoundingAndPacking) {
    // The tolerance lies between 0.004 and 0.006, so ids that agree to the hundredth count as
    // equal.
    EXPECT_EQ(cue_id_equal(1.004f, 1.0f), 1);
    EXPECT_EQ(cue_id_equal(1.006f, 1.0f), 0);
    EXPECT_FLOAT_EQ(round_cue_id(2.349f), 2.35f);
    // This is not rounding to the nearest, which would give 2.35: hundredths are cut off, and only
    // an id about a thousandth short of the next one moves up.
    EXPECT_FLOAT_EQ(round_cue_id(2.348f), 2.34f);
    EXPECT_FLOAT_EQ(round_cue_id(2.999f), 3.0f);
    // The whole part sits above the low eight bits and the hundredths within them: 12 * 256 + 50 =
    // 3122.
    EXPECT_EQ(pack_cue_id(12.5f), (12u << 8) | 50);
    EXPECT_FLOAT_EQ(unpack_cue_id((12u << 8) | 50), 12.5f);
    // Ids whose float is just below the typed value keep their hundredths.
    for (int h = 0; h < 100; ++h) {
        const float id = 7 + h / 100.0f;
        EXPECT_EQ(pack_cue_id(id), (7u << 8) | uint32_t(h)) << id;
        EXPECT_EQ(cue_id_equal(unpack_cue_id(pack_cue_id(id)), id), 1);
    }
}

TEST(Timecode, AddAndSubtractCarryFrames) {
    formatting_settings = FormattingSettings{};   // EBU 25
    EXPECT_EQ(timecode_add_sub(1020, 110, '+', false), 1205u);   // 10 s 20 f + 1 s 10 f
    EXPECT_EQ(timecode_add_sub(1010, 110, '+', false), 1120u);
    EXPECT_EQ(timecode_add_sub(1205, 110, '-', false), 1020u);
    // 5 frames less 20 borrows a second of 25 frames, leaving 10 s 10 f.
    EXPECT_EQ(timecode_add_sub(1205, 120, '-', false), 1010u);   // borrow
    // A result below zero stops at 0 and does not wrap.
    EXPECT_EQ(timecode_add_sub(100, 200, '-', false), 0u);
    EXPECT_EQ(timecode_add_sub(1, 2, '*', false), 2u);
    EXPECT_EQ(timecode_add_sub(1060, 150, '+', true), 1210u);    // hundredths
    formatting_settings.timecode_frame_type = 3;                 // Film 24
    // The same sum as the first, but 30 frames at 24 a second carry one second and leave 6.
    EXPECT_EQ(timecode_add_sub(1020, 110, '+', false), 1206u);
    EXPECT_EQ(frames_from_hundredths(1050), 1012u);
    EXPECT_EQ(hundredths_from_frames(1012), 1050u);
    formatting_settings = FormattingSettings{};
}

TEST(Timecode, FrameRateOfEachType) {
    struct Case { uint32_t type; uint32_t rate; };
    // Type 7 is not a known type and falls back to 25.
    for (const Case& c : {Case{0, 25}, Case{1, 30}, Case{2, 30}, Case{3, 24}, Case{7, 25}}) {
        formatting_settings.timecode_frame_type = c.type;
        EXPECT_EQ(timecode_frame_rate(), c.rate) << c.type;
    }
    formatting_settings = FormattingSettings{};
}

TEST(Timecode, DifferenceInTicks) {
    formatting_settings = FormattingSettings{};
    EXPECT_EQ(timecode_difference_ticks(500, 200, 4), 99);       // 3 s
    // 12 frames are 0.48 s, and 3.48 s at 33 ticks a second is 114.84, rounded to 115.
    EXPECT_EQ(timecode_difference_ticks(512, 200, 2), 115);      // 3 s 12 f at 25 fps: 3.48 s
    EXPECT_EQ(timecode_difference_ticks(500, 200, 0), 300);
}

}  // namespace
