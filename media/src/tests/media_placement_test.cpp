// Where a picture is drawn: the aspect correction of the stretch modes, and moving values carried
// on between DMX reads at their estimated rate.
#include "media/src/media_placement.h"

#include "media/src/dmx_personality.h"

#include "media/src/tests/media_log_capture.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

void push_stretch(MediaPlacement& p, int mode) { p.stretchMode().set(&mode); }

void push_offset(MediaPlacement& p, float x, TimeSource::TimeMs now) { p.offsetX().set(x, now); }

}  // namespace

TEST(MediaPlacement, FillScreenPillarBoxesANarrowerPicture) {
    MediaPlacement p(MediaPlacement::SCREEN, 0);
    p.setScreenSize({1920, 1080});
    p.setMediaSize({1440, 1080});
    p.matrix();
    EXPECT_NEAR(p.scale().first, 0.75, 1e-9);
    EXPECT_NEAR(p.scale().second, 1.0, 1e-9);
    push_stretch(p, 1);   // fill the width: top and bottom cut
    p.matrix();
    EXPECT_NEAR(p.scale().first, 1.0, 1e-9);
    EXPECT_NEAR(p.scale().second, 4.0 / 3.0, 1e-6);
}

TEST(MediaPlacement, ALayerCannotTakeItsOwnScaleButAnothersIt) {
    MediaPlacement two(MediaPlacement::SCREEN, 2), zero(MediaPlacement::SCREEN, 0);
    for (MediaPlacement* p : {&two, &zero}) {
        p->setScreenSize({1920, 1080});
        p->setLayerPlacement(2, &two);
    }
    two.setMediaSize({1440, 1080});
    zero.setMediaSize({1920, 1080});
    push_stretch(two, 4 + 2);   // its own layer: treated as Fill Scrn
    two.matrix();
    EXPECT_NEAR(two.scale().first, 0.75, 1e-9);
    push_stretch(zero, 4 + 2);
    zero.matrix();
    EXPECT_NEAR(zero.scale().first, 0.75, 1e-9);
}

TEST(MediaPlacement, MovingValuesAreCarriedOnAtTheirAverageRateAndAJumpStartsAgain) {
    MotionBinding v;
    v.set(100, 0);
    v.set(101, 40);
    v.set(102, 80);
    EXPECT_NEAR(v.averageRate, 0.025, 1e-7);
    EXPECT_NEAR(v.averageValue, 101.5, 1e-5);
    EXPECT_NEAR(v.at(100), 102.5, 1e-4);
    v.set(150, 120);   // more than a tenth above the average
    EXPECT_EQ(v.averageRate, 0.0);
    EXPECT_EQ(v.at(200), 150.0f);
}

TEST(MediaPlacement, ASizeChangeRestartsTheEstimate) {
    MediaPlacement p(MediaPlacement::SCREEN, 0);
    push_offset(p, 0.1f, 0);
    push_offset(p, 0.102f, 40);
    push_offset(p, 0.104f, 80);
    EXPECT_NE(p.offsetX().averageRate, 0.0);
    p.setScreenSize({800, 600});
    push_offset(p, 0.106f, 120);
    EXPECT_EQ(p.offsetX().averageRate, 0.0);
}

TEST(MediaPlacement, TheGuardRefusesOnlyTheOwnLayerAndLinkedScalesAreRead) {
    const StretchModeGuard two(2), none(9999);
    EXPECT_EQ(two.validate(4 + 2), 0);   // "Layer 3" on layer index 2
    EXPECT_EQ(two.validate(4), 4);
    EXPECT_EQ(two.validate(3), 3);
    EXPECT_EQ(none.validate(4 + 2), 4 + 2);

    MediaPlacement source(MediaPlacement::SCREEN, 2), reader(MediaPlacement::SCREEN, 0);
    source.setScreenSize({1920, 1080});
    source.setMediaSize({1440, 1080});
    source.matrix();
    float sx = 7, sy = 7;
    reader.layerScale(2, sx, sy);   // not linked yet
    EXPECT_EQ(sx, 7.0f);
    EXPECT_EQ(sy, 7.0f);
    reader.setLayerPlacement(2, &source);
    reader.layerScale(2, sx, sy);
    EXPECT_NEAR(sx, 0.75, 1e-6);
    EXPECT_NEAR(sy, 1.0, 1e-6);
}

TEST(MediaPlacement, ResetClocksStartsTheEstimateAgain) {
    MediaPlacement p(MediaPlacement::SCREEN, 0);
    push_offset(p, 0.1f, 0);
    push_offset(p, 0.102f, 40);
    push_offset(p, 0.104f, 80);
    ASSERT_NE(p.offsetX().averageRate, 0.0);
    p.resetClocks();
    push_offset(p, 0.106f, 120);
    EXPECT_EQ(p.offsetX().averageRate, 0.0);
}

TEST(MediaPlacement, ANamedPlacementLogsItsLinesAndAnUnnamedOneNone) {
    MediaLogCapture log;
    MediaPlacement p(MediaPlacement::SCREEN, 0);
    p.setScreenSize({1920, 1080});
    p.setMediaSize({1440, 1080});
    p.matrix();
    EXPECT_TRUE(log.matching(" media   : ").empty());
    p.name = "layer 1 media";
    uint8_t mirror = 3;
    p.mirror().set(&mirror);
    p.matrix();
    for (const char* line : {"layer 1 media", " media   : 1440 x 1080 -> 1.333333",
                             " screen  : 1920 x 1080 -> 1.777778", " R       : 1.333333", " space   : SCREEN \tstretch : Fill Scrn\tmirror  : H+V Flip",
                             " offset  : 0.000000,0.000000\tzoom    : 1.000000 x 1.000000\trotateZ : 0.000000"})
        EXPECT_EQ(log.matching(line).size(), 1u) << line;
    MediaPlacement mask(MediaPlacement::TEXTURE, 9999);
    mask.name = "mask";
    mask.matrix();
    EXPECT_EQ(log.matching(" space   : TEXTURE\tstretch : Fill Scrn\tmirror  : None").size(), 1u);
    EXPECT_TRUE(log.matching(" screen  : 0 x 0").empty()) << "no sizes, no aspect lines";
}

TEST(MediaPlacement, TheNinthLinkIsKept) {
    MediaPlacement text(MediaPlacement::SCREEN, 8), reader(MediaPlacement::SCREEN, 0);
    text.setScreenSize({1920, 1080});
    text.setMediaSize({1440, 1080});
    text.matrix();
    reader.setLayerPlacement(8, &text);
    float sx = 7, sy = 7;
    reader.layerScale(8, sx, sy);
    EXPECT_NEAR(sx, 0.75, 1e-6);
    EXPECT_NEAR(sy, 1.0, 1e-6);
}

// A Position group bound to a placement delivers into it as it decodes: the five moving values on
// every read, mirror and stretch (through the placement's guard) when they change.
TEST(MediaPlacement, ABoundPositionGroupDeliversIntoThePlacement) {
    struct Read {
        std::vector<uint8_t> bytes;   // the group's 13 channels
        float x, scaleX;
        uint8_t mirror;
        int stretch;
    };
    // Position X 128/0 is the centre; Scale X 255/255 is tenfold; stretch 6 names layer 3, which
    // is this placement's own layer (index 2), so the guard gives Fill Scrn.
    const Read reads[] = {
        {{128, 0, 128, 0, 255, 255, 128, 0, 128, 0, 3, 1}, 0.0f, 10.0f, 3, 1},
        {{255, 255, 128, 0, 128, 0, 128, 0, 128, 0, 20, 6}, 1.0f, 1.0f, 20, 0},
    };
    PositionGroup group(0);
    MediaPlacement placement(MediaPlacement::SCREEN, 2);
    bind_position_group(group, placement);
    for (const Read& r : reads) {
        const IDMXValue::channel* cursor = r.bytes.data();
        group.update(cursor);
        group.clearChanged();
        EXPECT_NEAR(placement.offsetX().value, r.x, 1e-6);
        EXPECT_NEAR(placement.zoomX().value, r.scaleX, 1e-4);
        EXPECT_EQ(placement.mirror().value, r.mirror);
        EXPECT_EQ(placement.stretchMode().value, r.stretch);
    }
}
