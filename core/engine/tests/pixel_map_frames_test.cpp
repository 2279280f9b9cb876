// A pixel map playing over a grid tick by tick: every output frame of the grid's channels is
// pinned, so a change to how the engine stores or walks its channels must give the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/engine/engine_levels.h"
#include "core/engine/engine_state.h"
#include "core/engine/tests/pixel_map_fixture.h"

namespace engine_test {
namespace {

struct PixelMapFrames : PixelMapTest {
    // The grid's 18 channels after each step as hex, one frame a word.
    std::string run(int n) {
        std::string s;
        for (int k = 0; k < n; ++k) {
            steps(1);
            if (!s.empty()) s += ' ';
            char hex[3];
            for (uint32_t c = 1; c <= 18; ++c) {
                std::snprintf(hex, sizeof hex, "%02x", out(c));
                s += hex;
            }
        }
        return s;
    }
};

// A bar chasing along the row while the map's intensity fades up and its red tint fades down;
// a playback holding one of the grid's channels meets the map's writes.
TEST_F(PixelMapFrames, AChasingBarUnderFadingParametersGivesThePinnedFrames) {
    make_grid(6, 1);
    patch_pixel_head();
    play_shape(255, 40);
    set_param(32, 1);     // bar chase along rows
    set_param(33, 128);   // one cell a tick
    es.current[control].source(0).increment = 0x80000;   // intensity up eight a tick
    es.current[control + 1].source(0).increment = -0x30000;
    patch(8, ch_intensity);
    hold(8, 1, 0x600000, 0x10000);
    EXPECT_EQ(run(14),
              "000000000000006100000000000000000000 0000002d2f2f006200000000000000000000 "
              "000000000000339a37000000000000000000 000000000000006400393f3f000000000000 "
              "0000000000000065000000003f4747000000 000000000000006600000000000000454f4f "
              "495757000000006700000000000000000000 0000004f5f5f006800000000000000000000 "
              "00000000000053d067000000000000000000 000000000000006a00576f6f000000000000 "
              "000000000000006b00000000597777000000 000000000000006c000000000000005d7f7f "
              "5f8787000000006d00000000000000000000 000000638f8f006e00000000000000000000");
}

}  // namespace
}  // namespace engine_test
