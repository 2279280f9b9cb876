// The sound input's reads cut into frames: a read may end inside a frame, whose first bytes wait
// for the next read instead of being lost (which shifted every later frame's channels).
#include <gtest/gtest.h>

#include "media/src/sound_input_reader.h"

namespace {

QByteArray samples(std::initializer_list<int16_t> values) {
    QByteArray out;
    for (int16_t v : values) out.append(reinterpret_cast<const char*>(&v), sizeof v);
    return out;
}

TEST(SoundInputFrames, AFrameSplitAcrossReadsArrivesWholeAndInItsChannels) {
    struct Case {
        int channels;
        std::vector<int> cuts;          // byte positions where one read ends and the next begins
        std::vector<int16_t> expected;  // left/right pairs
    } cases[] = {
        {2, {3}, {1, 2, 3, 4, 5, 6}},          // inside the first frame's second sample
        {2, {1, 6}, {1, 2, 3, 4, 5, 6}},       // inside the first sample, then inside a frame
        {3, {5, 7}, {1, 2, 4, 5}},             // three channels: the first two of each frame
        {1, {1}, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}},   // mono feeds both sides
    };
    const QByteArray all = samples({1, 2, 3, 4, 5, 6});
    for (const Case& c : cases) {
        std::vector<int16_t> pending;
        QByteArray carry;
        int from = 0;
        for (int cut : c.cuts) {
            append_input_frames(pending, carry, all.mid(from, cut - from), c.channels);
            from = cut;
        }
        append_input_frames(pending, carry, all.mid(from), c.channels);
        EXPECT_EQ(pending, c.expected) << c.channels << " channels";
        EXPECT_TRUE(carry.isEmpty()) << c.channels << " channels";
    }
}

}  // namespace
