/*
 * Feeds hand-written channel bytes to single DMX values and checks the numbers, texts and change
 * state that come out. Each update reads a value's channels and moves the cursor past them, so a
 * test sets the cursor back before it reads the same bytes again. Change state carries over from
 * one update to the next, which makes the order of calls matter.
 */
#include "media/src/dmx_values.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

template <typename T>
T decode(const DMXKind<T>& kind, std::vector<uint8_t> bytes) {
    // The range reaches the largest raw number three channels can hold, so the default never
    // replaces what the kind converts. The caller has to pass at least kind.width bytes.
    DMXValue<T> value(kind, "v", "", 0, 0, 0xFFFFFF);
    const uint8_t* cursor = bytes.data();
    value.update(cursor);
    EXPECT_EQ(cursor - bytes.data(), kind.width);
    return value.value();
}

// The middle is raw 128, or 0x8000 on two channels: 128 / 255 would be 0.502, yet a level of 128
// must give exactly 0.5. Scale changes slope there, with 0x4000 at 0.5, 0x8000 at 1 and the top at
// 10.
TEST(DMXValues, LinearKindsHitTheirEndsAndTheirMiddleExactly) {
    struct Case {
        const DMXKind<float>* kind;
        std::vector<uint8_t> bytes;
        float expected;
    } cases[] = {
        {&dmx_level, {0}, 0.0f},          {&dmx_level, {128}, 0.5f},          {&dmx_level, {255}, 1.0f},
        {&dmx_gain, {128}, 5.0f},         {&dmx_position, {0, 0}, -1.0f},     {&dmx_position, {0x80, 0}, 0.0f},
        {&dmx_position, {255, 255}, 1.0f}, {&dmx_scroll, {0x80, 0}, 227.5f},  {&dmx_rotation, {0, 0}, -180.0f},
        {&dmx_scale, {0, 0}, 0.0f},       {&dmx_scale, {0x40, 0}, 0.5f},      {&dmx_scale, {0x80, 0}, 1.0f},
        {&dmx_scale, {255, 255}, 10.0f},  {&dmx_border, {255}, 0.25f},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(*c.kind, c.bytes), c.expected) << c.kind << " " << int(c.bytes[0]);
    EXPECT_EQ(decode(dmx_integer24, {0x12, 0x34, 0x56}), 0x123456u);
}

TEST(DMXValues, FirstUpdateCountsAsAChangeThenFramesCountUp) {
    DMXValue<float> intensity(dmx_level, "Intensity", "", 0, 0, 255);
    bool group_flag = false;
    intensity.setChangedFlag(&group_flag);
    const uint8_t zero = 0;
    const uint8_t* cursor = &zero;
    intensity.update(cursor);
    EXPECT_TRUE(intensity.changed()) << "even the default value is news the first time";
    EXPECT_TRUE(group_flag);
    EXPECT_EQ(intensity.framesUnchanged(), 0u);
    intensity.clearChanged();
    for (int i = 0; i < 150; ++i) {
        cursor = &zero;
        intensity.update(cursor);
        if (i == 0) {
            EXPECT_FALSE(intensity.changed());
            EXPECT_EQ(intensity.framesUnchanged(), 1u);
        }
    }
    // The count stops at 100, although 150 equal frames followed the first.
    EXPECT_EQ(intensity.framesUnchanged(), 100u);
}

// The range applies to the raw number: 9 is above 7, so the value and its text come from the
// default 2 while dmxText keeps what was received. Validity is judged anew on each update, so 3
// restores it.
TEST(DMXValues, OutOfRangeGivesTheDefaultAndIsNotValid) {
    DMXValue<int> mode(dmx_play_mode, "Play mode", "", 2, 0, 7);
    const uint8_t nine = 9;
    const uint8_t* cursor = &nine;
    mode.update(cursor);
    EXPECT_FALSE(mode.valid());
    EXPECT_EQ(mode.value(), 2);
    EXPECT_EQ(mode.dmxText(), "9");
    EXPECT_EQ(mode.valueText(), "Loop");
    const uint8_t three = 3;
    cursor = &three;
    mode.update(cursor);
    EXPECT_TRUE(mode.valid());
    EXPECT_EQ(mode.valueText(), "Bounce");
}

struct Doubling : DMXValueTransform<float> {
    float convert(float v) const override { return v * 2; }
};

TEST(DMXValues, AlwaysNotifyPushesEveryFrame) {
    DMXValue<float> x(dmx_position, "Position X", "", 32768, 0, 65535);
    DMXValueBinding<float> binding;
    Doubling doubling;
    binding.transform = &doubling;
    x.setBinding(&binding);
    x.setAlwaysNotify(true);
    bool flag = false;
    x.setChangedFlag(&flag);
    const uint8_t bytes[] = {0xC0, 0x00};
    const uint8_t* cursor = bytes;
    x.update(cursor);
    // Raw 0xC000 is 49152, and (49152 - 32768) / 32767 is about 0.50002; doubled, that is just
    // over 1, hence the tolerance.
    EXPECT_NEAR(binding.value, 1.0, 1e-4);
    // With the binding and the flag cleared by hand, only the second update of the same bytes can
    // set them again.
    binding.value = 0;
    flag = false;
    cursor = bytes;
    x.update(cursor);
    EXPECT_TRUE(x.changed());
    EXPECT_TRUE(flag);
    EXPECT_NEAR(binding.value, 1.0, 1e-4);
    EXPECT_EQ(x.framesUnchanged(), 1u);
}

TEST(DMXValues, TextsOfTheKinds) {
    DMXValue<float> rotation(dmx_rotation, "Rotation", "", 32768, 0, 65535);
    const uint8_t middle[] = {0x80, 0};
    const uint8_t* cursor = middle;
    rotation.update(cursor);
    EXPECT_EQ(rotation.valueText(), QString("0.000") + QChar(0x00B0));
    DMXValue<uint8_t> mirror(dmx_mirror, "Mirror/flp", "", 0, 0, 255);
    const uint8_t code = 0x1A;
    cursor = &code;
    mirror.update(cursor);
    EXPECT_EQ(mirror.value(), 0x1A);
    EXPECT_EQ(mirror.valueText(), "V Mirror");
    EXPECT_EQ(mirror.minText(), "0");
    EXPECT_EQ(mirror.maxText(), "255");
    DMXValue<int> stretch(dmx_scale_mode, "Stretch", "strch", 0, 0, 255);
    // 12 is inside the range 0 to 255, so the value stays valid; it is the kind's conversion that
    // turns it into 0.
    const uint8_t twelve = 12;
    cursor = &twelve;
    stretch.update(cursor);
    EXPECT_TRUE(stretch.valid());
    EXPECT_EQ(stretch.value(), 0) << "beyond the known modes: the fallback";
    EXPECT_EQ(stretch.valueText(), "Fill Scrn");
}

TEST(DMXValues, ReservedChannelsAndRawBlocks) {
    DMXReservedValue reserved(4);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    const uint8_t* cursor = bytes;
    reserved.update(cursor);
    EXPECT_EQ(cursor, bytes + 4);
    EXPECT_EQ(reserved.channelCount(), 4);
    EXPECT_TRUE(reserved.reserved());
    EXPECT_FALSE(reserved.changed());
    EXPECT_EQ(reserved.framesUnchanged(), 100u);
    EXPECT_TRUE(reserved.valueText().isEmpty() && reserved.dmxText().isEmpty());

    DMXReservedValue three(3);
    DMXRawBlock block(three);
    // The cursor is not set back between the two updates: the first reads 1, 2, 3 and the second
    // 4, 5, 6, which moves the first three to previous.
    cursor = bytes;
    block.update(cursor);
    block.update(cursor);
    EXPECT_EQ(cursor, bytes + 6);
    EXPECT_EQ(block.current(), QByteArray("\x04\x05\x06", 3));
    EXPECT_EQ(block.previous(), QByteArray("\x01\x02\x03", 3));
    EXPECT_TRUE(block.changed());
}

}  // namespace
