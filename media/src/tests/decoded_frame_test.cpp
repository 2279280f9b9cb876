/*
 * Checks how a decoded audio block keeps its reading position and how it is judged against a
 * picture's time span. A block gets its end time from its start, sample count and rate.
 * Classifying it sets a sync state and may mark it for discarding, and a separate call then takes
 * marked blocks out of the queue.
 */
#include "media/src/decoded_frame.h"

#include "media/src/tests/media_log_capture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// The samples and the start must be in place before the end is worked out. The end is the time of
// the last sample: 1001 samples at 1000 a second from 1 s end at 2 s.
Frame audio_block(int64_t start_us, int samples, int rate) {
    Frame f(AUDIO, 1);
    AVFrame* block = av_frame_alloc();
    block->nb_samples = samples;
    block->sample_rate = rate;
    f.setPicture(block);
    f.setStart(start_us);
    f.updateAudioEnd();
    return f;
}

TEST(DecodedFrame, AudioPositionMovesBySamples) {
    MediaLogCapture log;
    Frame f = audio_block(1'000'000, 1001, 1000);   // 1 s to 2 s
    EXPECT_EQ(f.endUs, 2'000'000);
    f.setPosition(250);
    // 250 samples at 1000 a second are 250,000 microseconds, added to the start at 1 s.
    EXPECT_EQ(f.positionUs, 1'250'000);
    f.setPosition(-1);
    EXPECT_EQ(f.samplesConsumed, 250);
    EXPECT_EQ(log.matching("Attempting to set -ve frame position").size(), 1u);
    f.jumpTo(1'100'000);   // before the read position: ignored
    EXPECT_EQ(f.samplesConsumed, 250);
    f.jumpTo(2'500'000);   // after the end: ignored
    EXPECT_EQ(f.samplesConsumed, 250);
    f.jumpTo(1'500'000);
    EXPECT_EQ(f.positionUs, 1'500'000);
    EXPECT_FALSE(f.isFinished());
    // Sample 1000 is the last of the 1001, and reaching it counts as finished.
    f.setPosition(1000);
    EXPECT_TRUE(f.isFinished());
}

TEST(DecodedFrame, AudioBeforeThePictureIsDiscarded) {
    Frame video(1, 0, CONTINUE, 1);
    video.setStart(3'000'000);
    video.endUs = 3'040'000;
    FrameQueue queue;
    queue.push_back(audio_block(1'000'000, 1001, 1000));   // ends at 2 s
    queue.push_back(audio_block(2'990'000, 101, 1000));    // spans the picture
    queue.push_back(audio_block(3'100'000, 101, 1000));    // begins after it
    for (Frame& a : queue) a.classify(video);
    EXPECT_EQ(queue[0].syncState, 1);
    EXPECT_TRUE(queue[0].discard);
    EXPECT_EQ(queue[1].syncState, 3);
    EXPECT_EQ(queue[2].syncState, 5);
    // Read past the picture although the block began before its end.
    Frame late = audio_block(3'000'000, 101, 1000);
    // Sixty samples move the reading position to 3.06 s, past the picture's end at 3.04 s.
    late.setPosition(60);
    late.classify(video);
    EXPECT_EQ(late.syncState, 4);
    remove_discarded_frames(queue);
    // The block that ended before the picture is gone, while the one that begins after it stays
    // for later.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0].startUs, 2'990'000);
}

TEST(DecodedFrame, RequestsAndNames) {
    const Frame request(5, 7, STOP, 0.0f);
    EXPECT_EQ(request.mediaSequence, 0);
    EXPECT_TRUE(request.needsDecoding()) << "a STOP frame is decoded even at level 0";
    EXPECT_FALSE(Frame(5, 7, CONTINUE, 0.0f).needsDecoding());
    EXPECT_EQ(Frame().mediaSequence, -1);
    EXPECT_STREQ(frame_type_name(VIDEO_MARKER), "VIDEO_MARKER");
    EXPECT_STREQ(frame_type_name(9), "Unknown type");
    EXPECT_STREQ(end_action_name(STOP_BLACK), "STOP_BLACK");
    EXPECT_STREQ(end_action_name(-1), "Unknown action");
    Frame old = request;
    old.discardIfOlder(6);
    EXPECT_TRUE(old.discard);
    old.discardIfOlder(1);
    EXPECT_TRUE(old.discard) << "never cleared";
}

}  // namespace
