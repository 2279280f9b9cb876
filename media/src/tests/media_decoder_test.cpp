/*
 * Drives MediaDecoder through opening, seeking and decoding small clips, and checks what reaches a
 * recording listener and what is written to the log. The fixture gives each of its tests a new
 * decoder, already wired to the recorder, and a log capture. Apart from the test that moves the
 * decoder to another thread, calls run in the test's own thread and the recorder is read right
 * after them, so loops clear its vectors or count on their growth. Counted log lines show what the
 * delivered frames can't, such as how many seeks a run of requests took.
 */
#include "media/src/media_decoder.h"
#include "media/src/tests/decoder_events.h"

#include "media/src/tests/claimed_png.h"
#include "media/src/tests/media_log_capture.h"
#include "media/src/tests/test_media.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Keeps a copy of each delivery in order of arrival, so a test can compare an early picture with a
// later one. The vectors hold more than pictures and sound: for sound-only media the VIDEO_MARKER
// frames land in frames, and a JUMP lands in audio ahead of the blocks that follow a seek.
struct DecoderRecorder : DecoderListener {
    std::vector<Frame> frames, audio;
    std::vector<int> errors;
    std::vector<MediaMode> modes;
    int audio_opens = 0;
    void newFrame(const Frame& f) override { frames.push_back(f); }
    void newAudioFrame(const Frame& f) override { audio.push_back(f); }
    void error(int code) override { errors.push_back(code); }
    void opened(const QString&, MediaMode mode) override { modes.push_back(mode); }
    void audioOpen(const QString&, float, int, int, int) override { ++audio_opens; }
};

// Packs the planes with an alignment of 1, which drops the padding at the end of rows, so that two
// pictures compare equal whatever their line sizes. A 64x48 picture in yuv420p gives 64*48 +
// 2*32*24 = 4608 bytes. A frame without a picture gives an empty array, so two such frames compare
// equal as well.
QByteArray picture_bytes(const Frame& frame) {
    const AVFrame* p = frame.picture.get();
    if (!p) return {};
    const auto format = AVPixelFormat(p->format);
    QByteArray out(av_image_get_buffer_size(format, p->width, p->height, 1), 0);
    av_image_copy_to_buffer(reinterpret_cast<uint8_t*>(out.data()), out.size(), p->data, p->linesize, format, p->width,
                            p->height, 1);
    return out;
}

// Takes the index first, while Frame's constructor takes the sequence first. The level is 1
// because a request at level 0 comes back undecoded.
Frame request(FrameNumber index, SequenceNumber sequence = 1) { return Frame(sequence, index, CONTINUE, 1.0f); }

// The order of the members matters: log comes first so that it is in place while the decoder is
// built and destroyed, and events comes before decoder so that the listener outlives the object
// that calls it.
struct MediaDecoderTest : ::testing::Test {
    MediaLogCapture log{LogCategory::t, LogCategory::D};
    DecoderRecorder events;
    MediaDecoder decoder{media_layer_context(0)};
    MediaDecoderTest() { listen_to_decoder(decoder, &events); }
};

struct EveryFormat : MediaDecoderTest, ::testing::WithParamInterface<const char*> {};

TEST_P(EveryFormat, RateCountAndDurationAgreeWithFfprobe) {
    const QString file = test_clip(GetParam());
    ASSERT_TRUE(QFile::exists(file));
    const ProbedVideo probed = probe_video(file);
    ASSERT_TRUE(decoder.open(file, false, false));
    EXPECT_EQ(decoder.frameRateNumerator(), probed.rate_num);
    EXPECT_EQ(decoder.frameRateDenominator(), probed.rate_den);
    EXPECT_EQ(decoder.frameCount(), probed.frames);
    // The probe gives seconds and the decoder milliseconds; a difference of up to 1 ms is
    // accepted.
    EXPECT_NEAR(decoder.durationMs(), probed.duration_s * 1000, 1.0);
}

// Seeks land on the asked packet, so the picture is exact for media whose every frame is a key
// frame (what the library converts everything to).
struct EveryIntraFormat : MediaDecoderTest, ::testing::WithParamInterface<const char*> {};

TEST_P(EveryIntraFormat, FrameAfterASeekEqualsFfmpegsFrameByteForByte) {
    const QString file = test_clip(GetParam());
    ASSERT_TRUE(decoder.open(file, false, false));
    // The reference is asked for in the decoder's own pixel format, since bytes in two different
    // formats could not be compared.
    const char* format = av_get_pix_fmt_name(decoder.videoCodec()->pix_fmt);
    ASSERT_NE(format, nullptr);
    // With 25 frames the targets are 17, 5 and 24. A still has one frame, so last is 0 and
    // std::min turns all three targets into frame 0.
    const int last = int(decoder.frameCount()) - 1;
    // Forwards past a key frame, backwards, then the last frame.
    for (int n : {std::min(17, last), std::min(5, last), last}) {
        SCOPED_TRACE(n);
        events.frames.clear();
        // The sequence differs from the index (117 for frame 17), so a mix-up of the two would
        // show in the checks below.
        decoder.seekToAndGet(request(FrameNumber(n), SequenceNumber(100 + n)));
        ASSERT_EQ(events.frames.size(), 1u);
        const Frame& got = events.frames[0];
        EXPECT_EQ(got.index, FrameNumber(n));
        EXPECT_EQ(got.sequence, SequenceNumber(100 + n));
        EXPECT_EQ(got.type, VIDEO);
        const QByteArray expected = reference_frame(file, n, format);
        ASSERT_FALSE(expected.isEmpty());
        // Compared inside EXPECT_TRUE, so a failure does not print both pictures byte by byte.
        EXPECT_TRUE(picture_bytes(got) == expected);
    }
}

// Clips with frames between their key frames may stand here, as these checks do not seek.
INSTANTIATE_TEST_SUITE_P(Clips, EveryFormat,
                         ::testing::Values("mjpeg.avi", "h264_intra.mp4", "h264_gop.mp4", "still.png", "qtrle.mov",
                                           "pcm.mov", "aac.mp4"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // Test names may hold letters, digits and underscores, so mjpeg.avi
                             // becomes mjpeg_avi.
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });
// Shorter than the list above: a clip belongs here if each of its frames is a key frame, otherwise
// the comparison after a seek does not hold.
INSTANTIATE_TEST_SUITE_P(Clips, EveryIntraFormat,
                         ::testing::Values("mjpeg.avi", "h264_intra.mp4", "still.png", "pcm.mov", "aac.mp4"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

// Key frames two seconds apart: each seek, forwards past a key frame, back, and on again, lands on
// the asked frame with one picture decoded, none decoded forward from an earlier key frame.
TEST_F(MediaDecoderTest, ASeekLandsOnItsFrameWithoutDecodingFromTheKeyFrameBefore) {
    // Four seconds at 25 frames a second make 100 frames, with key frames at 0 and 50 (-g 50).
    // Without B-frames (-bf 0) packets are stored in the order they are shown.
    const QString file = test_media().make(
        "gop50.avi", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "4", "-c:v", "mpeg4", "-g", "50", "-bf", "0"});
    ASSERT_TRUE(decoder.open(file, false, false));
    ASSERT_EQ(decoder.frameCount(), 100);
    // The length of one frame in the stream's time base, which turns a pts into a frame number: in
    // a time base of 1/100 it would be 4, and a pts of 148 would be frame 37.
    const int64_t ticks = av_rescale_q(1, AVRational{1, 25}, decoder.videoCodec()->pkt_timebase);
    // Zero ticks would make the division below invalid.
    ASSERT_GT(ticks, 0);
    // 37 lies well after key frame 0, 10 goes back, 63 passes key frame 50, and 99 is the last
    // frame.
    for (FrameNumber n : {37u, 10u, 63u, 99u}) {
        SCOPED_TRACE(n);
        events.frames.clear();
        const int64_t before = decoder.decodedPictures();
        decoder.seekToAndGet(request(n, SequenceNumber(200 + n)));
        ASSERT_EQ(events.frames.size(), 1u);
        const Frame& got = events.frames[0];
        EXPECT_EQ(got.index, n);
        ASSERT_TRUE(got.picture);
        EXPECT_EQ(got.picture->pts / ticks, int64_t(n)) << "the picture is the one asked for";
        // Decoding up to frame 37 from key frame 0 would add 38 here.
        EXPECT_EQ(decoder.decodedPictures() - before, 1) << "one picture decoded";
    }
}

// A header can claim any size: a picture beyond what the output can show is refused before its
// pixels are allocated (16000 x 16000 would take a gigabyte), with the reason in the log. The
// output lowers the limit to its largest texture, never raises it past the cap.
TEST_F(MediaDecoderTest, PicturesLargerThanTheOutputCanShowAreRefused) {
    QTemporaryDir dir;
    struct Case {
        uint32_t width, height;
        int texture;   // the output's largest texture; 0 for none known
        const char* logged;   // null: the picture opens
    };
    // The limit in force is the smaller of the texture size and 8192, with 0 leaving it at 8192.
    // So 9000 is refused even with a texture of 16384, 2000 is refused at 1024 while 1000 opens,
    // and 8192 itself is still allowed. A size refused as a whole is logged in other words than a
    // single side that is too long.
    const Case cases[] = {
        {16000, 16000, 0, "has no picture size the output can show (8192x8192 at most)"},
        {100000, 100000, 0, "has no picture size the output can show (8192x8192 at most)"},
        {20000, 8, 0, "is 20000x8: larger than the output can show (8192x8192 at most)"},
        {9000, 8, 16384, "is 9000x8: larger than the output can show (8192x8192 at most)"},
        {2000, 8, 1024, "is 2000x8: larger than the output can show (1024x1024 at most)"},
        {1000, 8, 1024, nullptr},
        {8192, 8, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Each row gets a file name of its own, because the log keeps the lines of earlier rows
        // and is searched by this name.
        const QString name = QString("%1x%2_on_%3.png").arg(c.width).arg(c.height).arg(c.texture);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(write_png_claiming(dir.filePath(name), c.width, c.height));
        // Has to come before open(), which is where the size is judged.
        set_output_texture_limit(c.texture);
        EXPECT_EQ(decoder.open(dir.filePath(name), true, false), c.logged == nullptr);
        if (c.logged) {
            EXPECT_EQ(log.matching(name.toStdString() + "' " + c.logged).size(), 1u);
        }
        // Also reached after a refused open, so close() has to accept a decoder that holds no
        // file.
        decoder.close();
    }
    // The limit is set by a free function and not on the decoder, so it would otherwise carry over
    // into later tests in the same process.
    set_output_texture_limit(0);
}

TEST_F(MediaDecoderTest, ConsecutiveRequestsSeekOnce) {
    ASSERT_TRUE(decoder.open(test_clip("mjpeg.avi"), false, false));
    // The first request seeks to frame 3; the others each ask for the frame that comes next, so
    // reading on is enough.
    for (FrameNumber n : {3u, 4u, 5u, 6u}) decoder.seekToAndGet(request(n));
    EXPECT_EQ(log.matching("MediaDecoder::seekToFrame() ts = ").size(), 1u);
    ASSERT_EQ(events.frames.size(), 4u);
    EXPECT_EQ(events.frames[3].index, 6u);
    // The decoder now stands after frame 6, so asking for 6 once more means going back: a second
    // seek.
    decoder.seekToAndGet(request(6));   // the frame just decoded again
    EXPECT_EQ(log.matching("MediaDecoder::seekToFrame() ts = ").size(), 2u);
    EXPECT_TRUE(picture_bytes(events.frames[4]) == picture_bytes(events.frames[3]));
}

// A layer's playback asks for frames on the decoder's own signal from the clock's thread; the
// request is served in the decoder's thread, where the picture is delivered.
TEST_F(MediaDecoderTest, ARequestSignalledFromAnotherThreadIsServedInTheDecodersThread) {
    // QCoreApplication keeps references to argc and argv, so both are declared ahead of app and
    // outlive it. An application that exists already is used as it is.
    int argc = 1;
    char name[] = "media_decoder_test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    ASSERT_TRUE(decoder.open(test_clip("mjpeg.avi"), false, false));
    QThread video;
    std::atomic<QThread*> delivered_on{nullptr};
    std::atomic<FrameNumber> index{9999};
    // Connected without a receiver object, the lambda runs in whichever thread emits the signal,
    // which is what makes currentThread() a valid answer here.
    QObject::connect(&decoder, &MediaDecoder::newFrame, [&](const Frame& f) {
        // Stored before delivered_on: the waiting loop stops on delivered_on, and by then the
        // index must be in place.
        index = f.index;
        delivered_on = QThread::currentThread();
    });
    // An object can be moved away only from the thread it lives in, so this call belongs in the
    // test's thread.
    decoder.moveToThread(&video);
    video.start();
    emit decoder.seekToAndGetFrameRequest(request(3));
    // Sleeps in steps of 1 ms, 5000 at most, so a lost request fails the test instead of hanging
    // it.
    for (int i = 0; i < 5000 && !delivered_on; ++i) QThread::msleep(1);
    // The decoder has to be sent back from the video thread itself, and while that thread's event
    // loop still runs: after quit() nothing would execute the call, and the blocking wait would
    // not end. Back in the application's thread, the decoder can be destroyed with the fixture.
    QMetaObject::invokeMethod(&decoder, [&decoder = decoder] { decoder.moveToThread(QCoreApplication::instance()->thread()); },
                              Qt::BlockingQueuedConnection);
    video.quit();
    video.wait();
    // Checked after the thread has ended, because a failed ASSERT leaves the test at once and
    // would destroy a running QThread.
    ASSERT_NE(delivered_on.load(), nullptr) << "waited 5 s for the requested frame";
    EXPECT_EQ(delivered_on.load(), &video);
    EXPECT_EQ(index.load(), 3u);
}

TEST_F(MediaDecoderTest, FrameOneRightAfterFrameZeroIsFrameOne) {
    const QString file = test_clip("mjpeg.avi");
    ASSERT_TRUE(decoder.open(file, false, false));
    const char* format = av_get_pix_fmt_name(decoder.videoCodec()->pix_fmt);
    decoder.seekToAndGet(request(0));
    decoder.seekToAndGet(request(1));
    ASSERT_EQ(events.frames.size(), 2u);
    EXPECT_TRUE(picture_bytes(events.frames[0]) == reference_frame(file, 0, format));
    EXPECT_TRUE(picture_bytes(events.frames[1]) == reference_frame(file, 1, format));
    // Frame 0 takes the one seek; frame 1 is read on from there.
    EXPECT_EQ(log.matching("MediaDecoder::seekToFrame() ts = ").size(), 1u);
}

// One decoder opens four files in turn with no close() between them, so open() also has to replace
// a medium that is still open. The rules seen here: sound that can't be used is dropped if there
// is a picture to show, and is fatal if there is none.
TEST_F(MediaDecoderTest, AudioRulesDecideWhichStreamsOpen) {
    ASSERT_TRUE(decoder.open(test_clip("pcm.mov"), false, false));
    EXPECT_EQ(events.modes.back(), VIDEO_AND_AUDIO);
    EXPECT_EQ(events.audio_opens, 1);
    for (FrameNumber n : {0u, 1u, 2u, 3u}) decoder.seekToAndGet(request(n));
    EXPECT_FALSE(events.audio.empty()) << "audio blocks come out on the way to the pictures";

    // The refused sound is logged as an error, yet the open succeeds, since the video stream
    // remains.
    ASSERT_TRUE(decoder.open(test_clip("aac.mp4"), false, false));
    EXPECT_EQ(events.modes.back(), VIDEO_ONLY);
    const auto refused = log.matching("Unsupported audio codec (aac) in ");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(MediaLogCapture::letter(refused[0]), 'E');
    EXPECT_NE(refused[0].find("aac.mp4'"), std::string::npos);

    ASSERT_TRUE(decoder.open(test_clip("cover.mp3"), false, false));
    EXPECT_EQ(events.modes.back(), AUDIO_ONLY);
    EXPECT_EQ(log.matching("contains an attached picture that won't be displayed.").size(), 1u);
    // The cover picture does not count as video, so there is no video rate to go by and sound is
    // paced at 25 frames a second.
    EXPECT_EQ(decoder.frameRate(), 25.0);

    // The comparison below wants exactly one error, so whatever the earlier opens reported is
    // cleared first.
    events.errors.clear();
    EXPECT_FALSE(decoder.open(test_clip("vorbis.ogg"), false, false));
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_EQ(events.errors, std::vector<int>{-1});
    EXPECT_EQ(log.matching("vorbis.ogg', Unsupported audio codec: ").size(), 1u);
}

TEST_F(MediaDecoderTest, AudioOnlyMediaArePacedByMarkers) {
    ASSERT_TRUE(decoder.open(test_clip("cover.mp3"), false, false));
    // The step from 2 to 4 is the point: the marker for 3 has to arrive ahead of the one for 4, as
    // the entry before the last.
    for (FrameNumber n : {0u, 1u, 2u, 4u}) decoder.seekToAndGet(request(n, 10 + n));
    ASSERT_GE(events.frames.size(), 4u);
    for (const Frame& f : events.frames) EXPECT_EQ(f.type, VIDEO_MARKER);
    EXPECT_FALSE(events.audio.empty());
    // Frame 3 was skipped: its marker comes instead of a seek.
    EXPECT_EQ(events.frames[events.frames.size() - 2].index, 3u);
    const Frame block = decoder.getAudioFrame();
    EXPECT_EQ(block.type, AUDIO);
}

// The frame count itself is still within bounds (whatever the demuxer then finds there, the
// decoder stays open); one past it is out of bounds and closes.
TEST_F(MediaDecoderTest, SeekPastTheEndIsOutOfBoundsAndCloses) {
    ASSERT_TRUE(decoder.open(test_clip("mjpeg.avi"), false, false));
    const int count = int(decoder.frameCount());
    Frame at_end = request(FrameNumber(count));
    decoder.seekToFrame(at_end, true);
    EXPECT_TRUE(decoder.isOpen());
    EXPECT_TRUE(events.errors.empty());
    EXPECT_TRUE(log.matching("out of bounds").empty());
    // For a clip of 25 frames, 25 was accepted above, while 26 is refused with "frame (26) out of
    // bounds [0-25]".
    decoder.seekToAndGet(request(FrameNumber(count + 1)));
    EXPECT_TRUE(events.frames.empty());
    EXPECT_EQ(events.errors, std::vector<int>{-1});
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_EQ(log.matching(QString("frame (%1) out of bounds [0-%2]").arg(count + 1).arg(count).toStdString()).size(), 1u);
    EXPECT_FALSE(decoder.reopen()) << "the closed decoder forgot its file";
}

TEST_F(MediaDecoderTest, FileThatClaimsMoreFramesEndsCleanlyAtItsRealEnd) {
    const QString whole = test_clip("mjpeg.avi");
    const QString cut = test_media().dir().filePath("cut.avi");
    {
        // The inner scope closes the output file, so its bytes are on disk before the decoder
        // opens it.
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // An AVI file has its header at the front, so the first half still claims the full number
        // of frames.
        out.write(bytes.left(bytes.size() / 2));
    }
    ASSERT_TRUE(decoder.open(cut, false, false));
    const int64_t claimed = decoder.frameCount();
    // Stops as soon as the decoder closes itself, which happens before the claimed count is
    // reached.
    for (FrameNumber n = 0; n < FrameNumber(claimed) && decoder.isOpen(); ++n) decoder.seekToAndGet(request(n));
    EXPECT_FALSE(decoder.isOpen());
    ASSERT_FALSE(events.errors.empty());
    EXPECT_LT(int64_t(events.frames.size()), claimed);
    EXPECT_EQ(log.matching("out of bounds").size(), 1u);
    // The frames that did come out must run from 0 without a gap or a repeat.
    for (size_t i = 0; i < events.frames.size(); ++i) EXPECT_EQ(events.frames[i].index, FrameNumber(i));
}

TEST_F(MediaDecoderTest, ElevenFailuresInARowGiveUp) {
    ASSERT_TRUE(decoder.open(test_clip("mjpeg.avi"), false, false));
    const FrameNumber last = FrameNumber(decoder.frameCount() - 1);
    // Decoding the last frame leaves nothing to read, so each getFrame() below fails.
    decoder.seekToAndGet(request(last));
    ASSERT_EQ(events.frames.size(), 1u);
    for (int i = 0; i < 10; ++i) {
        Frame next = request(last + 1);
        decoder.getFrame(next, false);
    }
    // Ten failures are tolerated and logged one by one; the eleventh, below, closes the decoder
    // with a fatal message.
    EXPECT_TRUE(decoder.isOpen());
    EXPECT_EQ(log.matching("mjpeg.avi' in avcodec_decode_video2()").size(), 10u);
    Frame next = request(last + 1);
    decoder.getFrame(next, false);
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_EQ(log.matching("mjpeg.avi' More than 10 errors: giving up").size(), 1u);
    EXPECT_EQ(MediaLogCapture::letter(log.matching("More than 10 errors")[0]), 'F');
}

TEST_F(MediaDecoderTest, LevelZeroRequestComesBackUndecoded) {
    ASSERT_TRUE(decoder.open(test_clip("mjpeg.avi"), false, false));
    // Sequence 7, frame 3, level 0. The request is still answered, with its sequence kept and no
    // picture, so a caller waiting for sequence 7 is not left without a reply.
    decoder.seekToAndGet(Frame(7, 3, CONTINUE, 0.0f));
    ASSERT_EQ(events.frames.size(), 1u);
    EXPECT_FALSE(events.frames[0].picture);
    EXPECT_EQ(events.frames[0].sequence, 7u);
    EXPECT_TRUE(log.matching("MediaDecoder::seekToFrame() ts = ").empty());
}

TEST_F(MediaDecoderTest, OneFrameMediumGivesItsPictureWithoutSeeking) {
    ASSERT_TRUE(decoder.open(test_clip("still.png"), false, false));
    EXPECT_EQ(decoder.frameCount(), 1);
    Frame any = request(0);
    EXPECT_TRUE(decoder.seekToFrame(any, true));
    // Matched without "ts = ", so any message from seekToFrame() would count, not just that of an
    // actual seek.
    EXPECT_TRUE(log.matching("MediaDecoder::seekToFrame(").empty());
    // Asked again and again (a still on a layer), it gives the same picture each time, without
    // going back to the demuxer, whose file has ended.
    for (SequenceNumber s : {5u, 6u, 7u}) decoder.seekToAndGet(request(0, s));
    ASSERT_EQ(events.frames.size(), 3u);
    const QByteArray first = picture_bytes(events.frames[0]);
    EXPECT_FALSE(first.isEmpty());
    for (const Frame& f : events.frames) {
        EXPECT_EQ(f.index, 0u);
        EXPECT_TRUE(picture_bytes(f) == first);
    }
    // The picture is the same each time, but the sequence must be that of the latest request.
    EXPECT_EQ(events.frames[2].sequence, 7u);
    EXPECT_TRUE(decoder.isOpen());
    EXPECT_TRUE(events.errors.empty());
    EXPECT_TRUE(log.matching("End of file").empty());
    EXPECT_TRUE(log.matching("MediaDecoder::seekToFrame(").empty());
}

// Sound without pictures: a jump forward lands on the first block at or after the asked frame
// (not on one before it), a jump back on the last block at or before it.
TEST_F(MediaDecoderTest, AudioOnlySeeksLandForwardOrBackOnTheAskedFrame) {
    const QString file = test_media().make(
        "tone4s.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=4:sample_rate=44100", "-c:a", "libmp3lame"});
    ASSERT_TRUE(decoder.open(file, false, false));
    ASSERT_EQ(events.modes.back(), AUDIO_ONLY);
    // Gives the decoder a known position, so that the first row below is a true jump forward.
    decoder.seekToAndGet(request(0, 1));
    // Each row starts where the one before it ended (0 to 50, 50 to 10, 10 to 80, 80 to 30), so
    // forward depends on the order of the rows.
    struct Case {
        FrameNumber to;
        bool forward;
    } cases[] = {{50, true}, {10, false}, {80, true}, {30, false}};
    SequenceNumber seq = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        events.audio.clear();
        decoder.seekToAndGet(request(c.to, seq++));
        // JUMP marks the break in the sound. Blocks are looked for from there on, since one ahead
        // of it would belong to the old position.
        auto jump = std::find_if(events.audio.begin(), events.audio.end(), [](const Frame& f) { return f.type == JUMP; });
        ASSERT_NE(jump, events.audio.end());
        auto block = std::find_if(jump, events.audio.end(), [](const Frame& f) { return f.type == AUDIO; });
        ASSERT_NE(block, events.audio.end());
        // At 25 frames a second a frame lasts 40000 microseconds, so frame 50 starts at 2000000.
        const int64_t target_us = int64_t(c.to) * 40000;
        if (c.forward)
            EXPECT_GE(block->startUs, target_us) << "no block from before the asked frame";
        else
            EXPECT_LE(block->startUs, target_us) << "the block that holds the asked frame";
        // An MP3 block of 1152 samples at 44100 Hz lasts about 26 ms, so the nearest block on
        // either side starts less than one frame from the target.
        EXPECT_LT(std::abs(block->startUs - target_us), 40000) << "on the asked frame";
    }
}

// A stream that does not say how many frames it holds: the count comes from the stream's
// duration, else the container's, else it is 1; the log says which was used.
TEST_F(MediaDecoderTest, AFrameCountNobodyGivesIsWorkedOut) {
    const QStringList source{"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"};
    // A null from means that the file gives its own count and nothing is logged. The others hold
    // one second at 25 frames a second, hence 25; no_duration.mjpeg has no duration to multiply,
    // and ends at 1 while the log still names the format.
    struct Case {
        const char* name;
        QStringList codec;
        const char* from;
        int64_t count;
    } cases[] = {
        {"counted.avi", {"-c:v", "mjpeg"}, nullptr, 25},
        {"stream_duration.ogv", {"-c:v", "libtheora"}, "stream", 25},
        {"format_duration.mkv", {"-c:v", "mjpeg"}, "format", 25},
        {"no_duration.mjpeg", {"-c:v", "mjpeg"}, "format", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must match the logged text letter for letter, its spelling included.
        const char* const claim = "Format claims 0 frames. Calulated from ";
        // The log gathers lines over all rows, so each row compares with the count before its own
        // open.
        const size_t before = log.matching(claim).size();
        ASSERT_TRUE(decoder.open(test_media().make(c.name, source + c.codec), false, false));
        EXPECT_EQ(decoder.frameCount(), c.count);
        const auto said = log.matching(claim);
        if (!c.from) {
            EXPECT_EQ(said.size(), before);
            continue;
        }
        ASSERT_EQ(said.size(), before + 1);
        EXPECT_NE(said.back().find(std::string("from ") + c.from + " duration"), std::string::npos) << said.back();
        EXPECT_EQ(MediaLogCapture::letter(said.back()), 'D');
    }
}

// Neither pictures nor sound (a subtitle file): the open fails on the missing sound and says so.
TEST_F(MediaDecoderTest, AFileWithNeitherStreamFailsForWantOfSound) {
    const QString file = test_media().dir().filePath("words.srt");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("1\n00:00:00,000 --> 00:00:01,000\nhello\n");
    }
    EXPECT_FALSE(decoder.open(file, false, false));
    EXPECT_FALSE(decoder.isOpen());
    // A failed open reports one error and does not call opened(), so modes stays empty.
    EXPECT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(log.matching("words.srt', Couldn't find an audio stream: ").size(), 1u);
    EXPECT_TRUE(events.modes.empty());
}

// Sound blocks are pulled only from sound-only media: a movie's decoder answers END at once.
TEST_F(MediaDecoderTest, AudioBlocksArePulledFromSoundOnlyMedia) {
    ASSERT_TRUE(decoder.open(test_clip("pcm.mov"), false, false));
    EXPECT_EQ(decoder.getAudioFrame().type, END);
    Frame first = request(0);
    decoder.seekToAndGet(first);
    ASSERT_EQ(events.frames.size(), 1u);
    // Had the refused pull above consumed packets, the first picture would no longer be frame 0.
    EXPECT_EQ(events.frames[0].index, 0u) << "nothing was read ahead";
    // With the third argument true the same movie is opened for its sound alone, and blocks can
    // now be pulled.
    ASSERT_TRUE(decoder.open(test_clip("pcm.mov"), false, true));
    const Frame block = decoder.getAudioFrame();
    EXPECT_EQ(block.type, AUDIO);
    // A sound block carries its samples in the same picture member that holds a video frame.
    EXPECT_TRUE(block.picture);
}

// The base rate steps in when the average has a zero denominator: 25/0 with 24/1 gives 24/1. An
// average of 0/1 or -5/1 does not fall back to the base but becomes 25/1 with replaced set. The
// base in those rows is 25/1 too, so the flag alone tells the two outcomes apart.
TEST(FrameRateChoice, UnusableRatesBecomeTwentyFive) {
    struct Case {
        int avg_num, avg_den, base_num, base_den;
        int num, den;
        bool replaced;
    } cases[] = {
        {30000, 1001, 25, 1, 30000, 1001, false}, {25, 0, 24, 1, 24, 1, false}, {0, 0, 0, 0, 25, 1, true},
        {0, 1, 25, 1, 25, 1, true},               {25, 0, 30, 0, 25, 1, true},  {-5, 1, 25, 1, 25, 1, true},
    };
    for (const Case& c : cases) {
        bool replaced = false;
        const FrameRate rate = usable_frame_rate(c.avg_num, c.avg_den, c.base_num, c.base_den, &replaced);
        EXPECT_EQ(rate.num, c.num);
        EXPECT_EQ(rate.den, c.den);
        EXPECT_EQ(replaced, c.replaced);
    }
}

}  // namespace
