// The sound input's ring: reads of any length, also ending inside a frame, go in one after the
// other and wrap at the ring's end; the worker takes each channel from its own place in the frame
// and the frames from the oldest on, so a tone split over many reads still reads as one clean tone
// in its own channel.
#include <gtest/gtest.h>

#include <QMutex>

#include <cmath>
#include <vector>

#include "media/src/spectrum_analyser.h"

namespace {

// frames of interleaved 16-bit samples: a 1 kHz full-scale sine at 44100 Hz in channel `tone`, a
// 5 kHz one in channel `other` (when not -1), silence elsewhere.
QByteArray frames(int count, int channels, int tone, int other) {
    std::vector<int16_t> samples(size_t(count) * size_t(channels), 0);
    for (int i = 0; i < count; ++i) {
        samples[size_t(i * channels + tone)] = int16_t(std::lround(32767 * std::sin(2 * M_PI * 1000.0 * i / 44100.0)));
        if (other >= 0)
            samples[size_t(i * channels + other)] = int16_t(std::lround(32767 * std::sin(2 * M_PI * 5000.0 * i / 44100.0)));
    }
    return QByteArray(reinterpret_cast<const char*>(samples.data()), int(samples.size() * sizeof(int16_t)));
}

TEST(SoundInputFrames, AToneSplitOverReadsAndWrappedRingArrivesWholeAndInItsChannel) {
    struct Case {
        int channels, tone, other;
        int count;                 // frames written in all: more than 512 wraps the ring
        std::vector<int> cuts;     // byte positions where one read ends and the next begins
        bool right_tone;           // the second half of the levels shows the tone too
    } cases[] = {
        {2, 0, -1, 512, {3, 1001}, false},       // reads ending inside a sample and inside a frame
        {2, 0, -1, 700, {5, 2047, 2500}, false},  // wrapped: the oldest frame is in the middle
        {3, 0, 2, 600, {7, 1999}, false},         // three channels: only the first two are read
        {1, 0, -1, 777, {1, 513}, true},          // mono: both halves alike
    };
    for (const Case& c : cases) {
        const int frame_size = 2 * c.channels;
        QByteArray ring(frame_size * 512, '\0');
        int write = 0;
        qlonglong offset = 0;
        const QByteArray all = frames(c.count, c.channels, c.tone, c.other);
        int from = 0;
        for (int cut : c.cuts) {
            offset = write_sound_ring(ring, write, all.mid(from, cut - from), frame_size);
            from = cut;
        }
        offset = write_sound_ring(ring, write, all.mid(from), frame_size);
        EXPECT_EQ(write, (c.count * frame_size) % ring.size()) << c.channels << " channels";

        QMutex lock;
        SpectrumAnalyserThread worker(&lock);
        std::vector<FrequencySpectrum> got;
        QObject::connect(&worker, &SpectrumAnalyserThread::calculationComplete, [&](FrequencySpectrum s) { got.push_back(s); });
        worker.calculate(ring, 44100, frame_size, offset, uint(c.channels));
        ASSERT_EQ(got.size(), 1u);
        for (int b = 0; b < 14; ++b) {
            const bool lit = b == 3 || (c.right_tone && b == 10);
            if (lit) EXPECT_NEAR(got[0].levels[b], 100, 1) << c.channels << " channels, " << c.count << " frames, byte " << b;
            else EXPECT_EQ(got[0].levels[b], 0) << c.channels << " channels, " << c.count << " frames, byte " << b;
        }
    }
}

}  // namespace
