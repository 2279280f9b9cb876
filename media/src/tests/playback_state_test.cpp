/*
 * Checks how a clip's frame position moves and how a playback turns that into decoder requests and
 * clock periods. The first tests drive a FrameStepper by hand, reading the end action of the
 * current frame before advancing. The later ones drive a Playback over a real clip: prepareFrame()
 * issues a request, renderedFrame() reports one as shown, and the resulting signals and requests
 * collect in a shared recorder. In those tests the decoder must be open before the Playback is
 * built, and the recorder must be connected before start() or the first period is missed.
 */
#include "media/src/playback_state.h"

#include "media/src/media_decoder.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/tests/test_media.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// With the default count of 10 the valid frames are 0 to 9.
FrameStepper stepper(PlayMode mode, uint32_t start, uint32_t end, float speed, uint32_t count = 10) {
    FrameStepper s;
    s.init(count, mode, start, end, speed);
    return s;
}

// The frames and end actions of the next n requests.
std::vector<std::pair<uint32_t, EndAction>> run(FrameStepper& s, int n) {
    std::vector<std::pair<uint32_t, EndAction>> out;
    for (int i = 0; i < n; ++i) {
        // Read before advance(), because the action belongs to the frame being requested and not
        // to the one after it.
        const EndAction action = s.endAction();
        out.push_back({s.currentFrame, action});
        // The stepper only reports REVERSE; its caller has to flip the sign of the speed, or a
        // bounce would not turn round.
        if (action == REVERSE) s.setSpeed(-s.speed);
        // The stopping frame is already recorded, so the result can be shorter than n and its last
        // entry carries the stop.
        if (action == STOP || action == STOP_BLACK) break;
        s.advance();
    }
    return out;
}

TEST(FrameStepper, InitClampsTheRange) {
    // A count of 0 is treated as one frame, which pulls both start 5 and end 3 down to 0.
    FrameStepper s = stepper(LOOP_MODE, 5, 3, 1, 0);
    EXPECT_EQ(s.frameCount, 1u);
    EXPECT_EQ(s.startFrame, 0u);
    EXPECT_EQ(s.endFrame, 0u);
    // An end below the start is raised to it, so 5 to 3 becomes the single frame 5.
    s = stepper(LOOP_MODE, 5, 3, 1, 10);
    EXPECT_EQ(s.startFrame, 5u);
    EXPECT_EQ(s.endFrame, 5u);
    s = stepper(LOOP_MODE, 2, UINT32_MAX, -1, 10);
    EXPECT_EQ(s.endFrame, 9u);
    EXPECT_EQ(s.currentFrame, 9u) << "backwards starts at the end";
}

TEST(FrameStepper, LoopRestartsAtTheStart) {
    FrameStepper s = stepper(LOOP_MODE, 0, 9, 1);
    const auto frames = run(s, 12);
    EXPECT_EQ(frames[9], std::make_pair(9u, RESTART));
    EXPECT_EQ(frames[10], std::make_pair(0u, CONTINUE));
    EXPECT_EQ(frames[11].first, 1u);
    // At speed 3 from frame 8 the step jumps over the end: frame 0 carries the restart.
    s = stepper(LOOP_MODE, 0, 9, 3);
    s.currentFrame = 8;
    s.advance();
    EXPECT_EQ(s.currentFrame, 0u);
    EXPECT_EQ(s.endAction(), RESTART);
    // Backwards from 0 comes 9.
    s = stepper(LOOP_MODE, 0, 9, -1);
    s.currentFrame = 0;
    EXPECT_EQ(s.nextFrame(), 9u);
}

TEST(FrameStepper, BounceReversesAtTheEnd) {
    // The end frame is requested once: the sequence runs 0 to 9, then 8 and 7.
    FrameStepper s = stepper(BOUNCE, 0, 9, 1);
    const auto frames = run(s, 12);
    EXPECT_EQ(frames[9], std::make_pair(9u, REVERSE));
    EXPECT_EQ(frames[10].first, 8u);
    EXPECT_EQ(frames[11].first, 7u);
}

TEST(FrameStepper, OnceStopsAndOnceBlackStopsBlack) {
    FrameStepper s = stepper(ONCE, 0, 9, 1);
    auto frames = run(s, 20);
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(frames.back(), std::make_pair(9u, STOP));
    s = stepper(ONCE_BLACK, 0, 9, 1);
    frames = run(s, 20);
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(frames.back(), std::make_pair(9u, STOP_BLACK));
}

TEST(FrameStepper, NonRunningModesPinTheFrameAndStop) {
    // Each case enters its mode from a loop over frames 2 to 8. FIRST_FRAME takes 6 to 2 and
    // LAST_FRAME takes 3 to 8, while NEXT_FRAME takes 5 to 6 but stays at 8 because the range ends
    // there.
    struct Case {
        PlayMode mode;
        uint32_t current, expected;
    } cases[] = {{FIRST_FRAME, 6, 2}, {LAST_FRAME, 3, 8}, {PAUSE, 5, 5}, {NEXT_FRAME, 5, 6}, {NEXT_FRAME, 8, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(play_mode_name(c.mode));
        FrameStepper s = stepper(LOOP_MODE, 2, 8, 1);
        s.currentFrame = c.current;
        s.setMode(c.mode);
        EXPECT_EQ(s.currentFrame, c.expected);
        EXPECT_EQ(s.endAction(), STOP);
        s.advance();
        EXPECT_EQ(s.currentFrame, c.expected);
    }
}

TEST(FrameStepper, FastSpeedsStepByWholeFramesAndKeepTheRemainderForThePeriod) {
    // Speed 2.5 gives a step of 2, and the 0.5 left over makes the rate factor 1.5. Below speed 1
    // the step stays 1 and the factor is the speed itself.
    FrameStepper s = stepper(LOOP_MODE, 0, 9, 2.5f);
    EXPECT_EQ(s.step, 2u);
    EXPECT_FLOAT_EQ(s.rateFactor(), 1.5f);
    s.advance();
    EXPECT_EQ(s.currentFrame, 2u);
    s.setSpeed(0.5f);
    EXPECT_EQ(s.step, 1u);
    EXPECT_FLOAT_EQ(s.rateFactor(), 0.5f);
    s.setSpeed(0);
    EXPECT_EQ(s.step, 0u);
    EXPECT_EQ(s.endAction(), STOP);
}

TEST(FrameStepper, EndBelowTheCurrentFrameMovesIt) {
    FrameStepper s = stepper(ONCE, 0, 9, 1);
    s.currentFrame = 7;
    // True tells the caller that the run needs attention: here the current frame 7 lay past the
    // new end and was pulled back to 4.
    EXPECT_TRUE(s.setEndFrame(4));
    EXPECT_EQ(s.currentFrame, 4u);
    EXPECT_TRUE(s.setEndFrame(6)) << "a Once run that stopped at its end resumes";
    EXPECT_EQ(s.currentFrame, 4u);
    s.currentFrame = 2;
    EXPECT_FALSE(s.setEndFrame(8)) << "a larger end leaves a frame inside the range alone";
}

// The lambdas capture this recorder and are connected without a context object, so it must outlive
// the playback it follows. In the fixture it does, since each test's Playback is a local.
struct PlaybackRecorder {
    std::vector<float> periods;
    std::vector<bool> directions;
    std::vector<Frame> requests;
    void follow(Playback& p) {
        QObject::connect(&p, &Playback::speedChange, [this](const LayerContext&, float period) { periods.push_back(period); });
        QObject::connect(&p, &Playback::directionChange, [this](bool forward) { directions.push_back(forward); });
    }
};

// Members are destroyed in reverse order, so the decoder goes before the recorder that its request
// lambda writes to.
struct PlaybackTest : ::testing::Test {
    MediaLogCapture log{LogCategory::V};
    PlaybackRecorder events;
    EnableableFlag layer;
    MediaDecoder decoder{media_layer_context(0)};
    // The requests the playback sends the decoder are recorded, not served.
    PlaybackTest() {
        QObject::disconnect(&decoder, &MediaDecoder::seekToAndGetFrameRequest, &decoder, &MediaDecoder::seekToAndGet);
        QObject::connect(&decoder, &MediaDecoder::seekToAndGetFrameRequest,
                         [this](const Frame& f) { events.requests.push_back(f); });
    }
};

TEST_F(PlaybackTest, SpeedSetsTheLayersPeriod) {
    ASSERT_TRUE(decoder.open(test_clip("mjpeg.avi"), false, false));
    Playback playback(&layer, media_layer_context(0), &decoder, 0, UINT32_MAX, LOOP_MODE, 2.5f);
    events.follow(playback);
    playback.start();
    ASSERT_EQ(events.periods.size(), 1u);
    // 26.667 is 40 / 1.5, the clip's frame period divided by the rate factor of speed 2.5.
    EXPECT_NEAR(events.periods[0], 26.667f, 0.001f);
    // Each call requests the current frame and then advances by the step, hence indexes 0 and 2.
    playback.prepareFrame(1, 0, 1.0f);
    playback.prepareFrame(2, 0, 1.0f);
    ASSERT_EQ(events.requests.size(), 2u);
    EXPECT_EQ(events.requests[0].index, 0u);
    EXPECT_EQ(events.requests[1].index, 2u);
    playback.setSpeed(0);
    EXPECT_EQ(events.periods.back(), 0.0f);
    EXPECT_FALSE(playback.playing());
}

TEST_F(PlaybackTest, BounceTellsTheAudioTheDirection) {
    ASSERT_TRUE(decoder.open(test_clip("mjpeg.avi"), false, false));
    Playback playback(&layer, media_layer_context(0), &decoder, 0, 9, BOUNCE, 1.0f);
    events.follow(playback);
    playback.start();
    // Eleven calls cover frames 0 to 9 and the first one after the turn, frame 8.
    for (int i = 0; i < 11; ++i) playback.prepareFrame(SequenceNumber(i), 0, 1.0f);
    EXPECT_EQ(events.requests[9].index, 9u);
    EXPECT_EQ(events.requests[9].action, REVERSE);
    EXPECT_EQ(events.requests[10].index, 8u);
    EXPECT_FALSE(events.directions.back());
    EXPECT_TRUE(playback.reversed());
    EXPECT_FLOAT_EQ(playback.stepper().speed, -1.0f);
}

TEST_F(PlaybackTest, OnceStopsTheClockWhenItsLastFrameIsShown) {
    ASSERT_TRUE(decoder.open(test_clip("mjpeg.avi"), false, false));
    Playback playback(&layer, media_layer_context(0), &decoder, 0, 3, ONCE, 1.0f);
    events.follow(playback);
    playback.start();
    // Six calls yield four requests, frames 0 to 3: once STOP has been sent, further calls request
    // nothing.
    for (int i = 0; i < 6; ++i) playback.prepareFrame(SequenceNumber(i), 0, 1.0f);
    ASSERT_EQ(events.requests.size(), 4u);
    EXPECT_EQ(events.requests.back().action, STOP);
    playback.renderedFrame(events.requests[0]);   // clears the pending restart
    // The clock stops when the STOP frame is shown, not when it is requested, so the last frame
    // still gets its turn on screen.
    playback.renderedFrame(events.requests.back());
    EXPECT_EQ(events.periods.back(), 0.0f);
}

TEST_F(PlaybackTest, StopFrameOfTheRunBeforeARestartIsIgnored) {
    ASSERT_TRUE(decoder.open(test_clip("mjpeg.avi"), false, false));
    Playback playback(&layer, media_layer_context(0), &decoder, 0, 1, ONCE, 1.0f);
    events.follow(playback);
    playback.start();
    playback.prepareFrame(1, 0, 1.0f);
    playback.prepareFrame(2, 0, 1.0f);   // frame 1 carries STOP: the run has ended
    ASSERT_EQ(events.requests.back().action, STOP);
    EXPECT_FALSE(playback.playing());
    playback.setEndFrame(5);   // the stopped run resumes and restarts
    EXPECT_TRUE(playback.playing());
    // Counted after the resume, so that only a period sent by the late frame could change it.
    const size_t periods = events.periods.size();
    playback.renderedFrame(events.requests.back());   // the old run's STOP frame arrives late
    EXPECT_EQ(events.periods.size(), periods) << "the layer's clock keeps running";
    EXPECT_EQ(log.matching("Playback::renderedFrame() ignoring STOP : restarting").size(), 1u);
}

TEST_F(PlaybackTest, DecoderErrorAbortsAndShutsTheDecoder) {
    ASSERT_TRUE(decoder.open(test_clip("mjpeg.avi"), false, false));
    Playback playback(&layer, media_layer_context(0), &decoder, 0, 9, LOOP_MODE, 1.0f);
    events.follow(playback);
    playback.start();
    EXPECT_TRUE(layer.isEnabled()) << "playing switches the layer on";
    // QCoreApplication keeps references to argc and argv, so they are declared before it and
    // outlive it. Only one instance may exist, hence the check before creating one.
    int argc = 1;
    char name[] = "playback_state_test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    // The abort is logged during the emit, but closing the decoder is deferred, so isOpen() is
    // tested on both sides of processEvents().
    emit decoder.error(-5);
    EXPECT_EQ(log.matching("Aborting from stream error (-5): Loop, x1.000000, 0->1").size(), 1u);
    EXPECT_TRUE(decoder.isOpen()) << "the shut-down waits for the playback's next event-loop pass";
    QCoreApplication::processEvents();
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_EQ(events.periods.back(), 0.0f);
    EXPECT_EQ(log.matching("shutdown for '").size(), 1u);
}

}  // namespace
