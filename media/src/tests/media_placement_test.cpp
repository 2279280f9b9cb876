// Where a picture is drawn: the aspect correction of the stretch modes, and moving values carried
// on between DMX reads at their estimated rate.
#include "media/src/media_placement.h"

#include <gtest/gtest.h>

TEST(MediaPlacement, FillScreenPillarBoxesANarrowerPicture) {
    MediaPlacement p(MediaPlacement::SCREEN, 0);
    p.setScreenSize({1920, 1080});
    p.setMediaSize({1440, 1080});
    p.matrix();
    EXPECT_NEAR(p.scaleX(), 0.75, 1e-9);
    EXPECT_NEAR(p.scaleY(), 1.0, 1e-9);
    p.setStretchMode(1);   // fill the width: top and bottom cut
    p.matrix();
    EXPECT_NEAR(p.scaleX(), 1.0, 1e-9);
    EXPECT_NEAR(p.scaleY(), 4.0 / 3.0, 1e-6);
}

TEST(MediaPlacement, ALayerCannotTakeItsOwnScaleButAnothersIt) {
    MediaPlacement two(MediaPlacement::SCREEN, 2), zero(MediaPlacement::SCREEN, 0);
    for (MediaPlacement* p : {&two, &zero}) {
        p->setScreenSize({1920, 1080});
        p->setLayerPlacement(2, &two);
    }
    two.setMediaSize({1440, 1080});
    zero.setMediaSize({1920, 1080});
    two.setStretchMode(4 + 2);   // its own layer: treated as Fill Scrn
    two.matrix();
    EXPECT_NEAR(two.scaleX(), 0.75, 1e-9);
    zero.setStretchMode(4 + 2);
    zero.matrix();
    EXPECT_NEAR(zero.scaleX(), 0.75, 1e-9);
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
    p.set(0.1f, 0, 1, 1, 0, 0);
    p.set(0.102f, 0, 1, 1, 0, 40);
    p.set(0.104f, 0, 1, 1, 0, 80);
    EXPECT_NE(p.motion(0).averageRate, 0.0);
    p.setScreenSize({800, 600});
    p.set(0.106f, 0, 1, 1, 0, 120);
    EXPECT_EQ(p.motion(0).averageRate, 0.0);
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
    double sx = 7, sy = 7;
    reader.layerScale(2, sx, sy);   // not linked yet
    EXPECT_EQ(sx, 7.0);
    EXPECT_EQ(sy, 7.0);
    reader.setLayerPlacement(2, &source);
    reader.layerScale(2, sx, sy);
    EXPECT_NEAR(sx, 0.75, 1e-9);
    EXPECT_NEAR(sy, 1.0, 1e-9);
}

TEST(MediaPlacement, ResetClocksStartsTheEstimateAgain) {
    MediaPlacement p(MediaPlacement::SCREEN, 0);
    p.set(0.1f, 0, 1, 1, 0, 0);
    p.set(0.102f, 0, 1, 1, 0, 40);
    p.set(0.104f, 0, 1, 1, 0, 80);
    ASSERT_NE(p.motion(0).averageRate, 0.0);
    p.resetClocks();
    p.set(0.106f, 0, 1, 1, 0, 120);
    EXPECT_EQ(p.motion(0).averageRate, 0.0);
}
