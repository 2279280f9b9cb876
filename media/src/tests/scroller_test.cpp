/*
 * Runs a scroller against a clock that moves when a test says so, and checks position, direction
 * and log lines at exact times. Each test sets extent, speed and direction, calls restart() to
 * start the run, then steps the time and reads what update() returns. The end of a run is acted on
 * inside update(), so looping, stopping and bouncing show at the update after the one that reached
 * the end. The sine curve behind eased moves is tested on its own at the end.
 */
#include "media/src/scroller.h"

#include "media/src/tests/media_log_capture.h"

#include <gtest/gtest.h>

namespace {

struct FakeTime : TimeSource {
    TimeMs now = 0;
    TimeMs timeMs() override { return now; }
};

struct ScrollerTest : ::testing::Test {
    MediaLogCapture log{LogCategory::T};
    FakeTime time;
    // The scroller is given the address of the member above, so the time has to stay declared
    // before it.
    Scroller scroller{&time};

    // Moves the clock in whole steps with one update() after each, and returns the last position.
    // A time that is no multiple of the step is rounded up: 250 ms in steps of 100 runs 300 ms.
    std::pair<double, double> after_ms(int ms, int step_ms = 100) {
        std::pair<double, double> at{};
        for (int t = 0; t < ms; t += step_ms) {
            time.now += step_ms;
            at = scroller.update();
        }
        return at;
    }
    // An extent of 30 at speed 10 makes a run of 3 seconds, the length the loop, stop and bounce
    // tests count on.
    void left_at_ten(int loop_mode) {
        scroller.setScrollExtent(30, 0);
        scroller.setSpeedAndDirection(10, SCROLL_LEFT);
        scroller.restart();   // starts the clock
        scroller.setLoopMode(loop_mode);
    }
};

TEST_F(ScrollerTest, StartsStill) {
    EXPECT_EQ(scroller.direction(), SCROLL_NONE);
    EXPECT_EQ(scroller.loopMode(), 0);
    EXPECT_EQ(after_ms(1000), std::make_pair(0.0, 0.0));
}

TEST_F(ScrollerTest, LeftAtTenOverThirtyTakesThreeSecondsThenLoops) {
    left_at_ten(0);
    EXPECT_NEAR(after_ms(1500).first, 15.0, 1e-4);
    // Landing exactly on 30 is still shown. The restart comes with the next update, which gives 0
    // and not 1, because the run is timed afresh from there.
    EXPECT_NEAR(after_ms(1500).first, 30.0, 1e-4);
    EXPECT_NEAR(after_ms(100).first, 0.0, 1e-4) << "the run starts again at 0";
    EXPECT_NEAR(after_ms(1000).first, 10.0, 1e-4);
    EXPECT_EQ(scroller.direction(), SCROLL_LEFT);
}

TEST_F(ScrollerTest, StopModeStaysAtTheEndAndStandsStill) {
    left_at_ten(1);
    EXPECT_NEAR(after_ms(3000).first, 30.0, 1e-4);
    EXPECT_NEAR(after_ms(1000).first, 30.0, 1e-4);
    EXPECT_EQ(scroller.direction(), SCROLL_NONE);
    scroller.setLoopMode(0);   // leaving Stop resumes the requested direction
    EXPECT_EQ(scroller.direction(), SCROLL_LEFT);
}

TEST_F(ScrollerTest, BounceRunsBackAsRightThenForwardAgain) {
    left_at_ten(2);
    after_ms(3000);
    after_ms(100);   // the end restarts the run reversed
    EXPECT_EQ(scroller.direction(), SCROLL_RIGHT);
    EXPECT_TRUE(scroller.reversed());
    // The wider tolerances leave room for the update spent on turning round.
    EXPECT_NEAR(after_ms(1500).first, 15.0, 0.5);
    EXPECT_NEAR(after_ms(1500).first, 0.0, 1.1);
    after_ms(300);
    EXPECT_EQ(scroller.direction(), SCROLL_LEFT);
    EXPECT_FALSE(scroller.reversed());
    EXPECT_EQ(log.matching("Scroller::restart() BOUNCE rev=true").size(), 1u);
}

TEST_F(ScrollerTest, NegativeSpeedScrollsTheOtherWay) {
    scroller.setScrollExtent(0, 20);
    scroller.setSpeedAndDirection(-5, SCROLL_UP);
    EXPECT_EQ(scroller.direction(), SCROLL_DOWN);
    scroller.restart();
    // Down starts at the extent of 20 and loses 5 a second, which leaves 15 after one second.
    EXPECT_NEAR(after_ms(1000).second, 15.0, 1e-4) << "Down runs from the extent to 0";
}

TEST_F(ScrollerTest, EasedMoveReachesItsTargetInTheRequestedTime) {
    scroller.changeDirection(SCROLL_TO_TARGET);
    scroller.scrollTo(12, 3, 2.0f);
    scroller.update();   // restarts the clock: the move is timed from here
    const auto half = after_ms(1000);
    // Half the time gives half the way, since the sine curve passes through 0.5 at 0.5.
    EXPECT_NEAR(half.first, 6.0, 1e-3);
    EXPECT_NEAR(half.second, 1.5, 1e-3);
    const auto done = after_ms(1000);
    EXPECT_NEAR(done.first, 12.0, 1e-4);
    EXPECT_NEAR(done.second, 3.0, 1e-4);
    scroller.scrollTo(0, 0, 0);
    scroller.update();
    const auto at = after_ms(1, 1);
    EXPECT_NEAR(at.first, 0.0, 1e-4) << "with no time the target is reached at the second update";
}

TEST_F(ScrollerTest, DiagonalWrapsBothAxes) {
    scroller.setSpeedAndDirection(-0.5f, 0.25f, SCROLL_DIAGONAL);
    scroller.restart();
    auto at = after_ms(1000);
    // A negative speed runs down from 1: 1 - 0.5 * 1 = 0.5 here, and after 2.5 seconds 1 - 1.25 =
    // -0.25, which wraps to 0.75. Y runs up from 0 and reaches 0.25 * 2.5 = 0.625 without
    // wrapping.
    EXPECT_NEAR(at.first, 0.5, 1e-4);
    EXPECT_NEAR(at.second, 0.25, 1e-4);
    at = after_ms(1500);   // X wrapped after 2 s
    EXPECT_NEAR(at.first, 0.75, 1e-4);
    EXPECT_NEAR(at.second, 0.625, 1e-4);
}

// A new diagonal motion replacing the old one still wraps, and leaving it for another motion
// stops the wrapping.
TEST_F(ScrollerTest, ChangingToDiagonalAgainKeepsTheWrapAndLeavingItEndsIt) {
    scroller.setSpeedAndDirection(0.5f, 0.5f, SCROLL_DIAGONAL);
    scroller.changeDirection(SCROLL_DIAGONAL);
    EXPECT_TRUE(scroller.axisX().wraps);
    scroller.changeDirection(SCROLL_LEFT);
    EXPECT_FALSE(scroller.axisX().wraps);
}

TEST_F(ScrollerTest, ZeroExtentNeverRestarts) {
    scroller.setScrollExtent(0, 0);
    scroller.setSpeedAndDirection(10, SCROLL_LEFT);
    scroller.restart();
    EXPECT_EQ(after_ms(2000).first, 0.0);
    // With no extent the start is also the end, so a scroller that restarted there would log a
    // line at each of the 20 updates.
    EXPECT_EQ(log.matching("Scroller::restart() LOOP").size(), 1u) << "only the owner's own restart";
}

TEST_F(ScrollerTest, UnknownDirectionStandsStill) {
    scroller.setScrollExtent(30, 30);
    scroller.setSpeedAndDirection(10, 7);
    set_media_log_category(LogCategory::D, true);
    scroller.changeDirection(9);
    EXPECT_EQ(log.matching("Unknown scroll direction 9").size(), 1u);
    scroller.restart();
    EXPECT_EQ(after_ms(1000), std::make_pair(0.0, 0.0));
}

TEST(SineCurve, EasesInAndOut) {
    EXPECT_FLOAT_EQ(sine_curve.forward(0), 0.0f);
    EXPECT_NEAR(sine_curve.forward(0.5f), 0.5f, 1e-6);
    EXPECT_NEAR(sine_curve.forward(1), 1.0f, 1e-6);
    EXPECT_LT(sine_curve.forward(0.1f), 0.1f);
    EXPECT_FLOAT_EQ(sine_curve.inverse(0), 0.0f);
}

// The ramp's table values, and an inverse that lands on table rows exactly and inverts between them.
TEST(SineCurve, TheRampAndItsInverseFollowTheTable) {
    // The value is (1 - cos(pi / 4)) / 2.
    EXPECT_NEAR(ease_sine(0.25f), 0.1464466f, 1e-6);
    EXPECT_EQ(ease_sine_inverse(0.5f), 0.5f);
    EXPECT_EQ(ease_sine_inverse(0.0f), 0.0f);
    for (float x : {0.013f, 0.25f, 0.5f, 0.777f, 0.99f}) EXPECT_NEAR(ease_sine_inverse(ease_sine(x)), x, 1e-5) << x;
}

}  // namespace
