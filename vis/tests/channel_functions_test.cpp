// Element templates built from head types, and what their decoders make of DMX bytes.
#include <gtest/gtest.h>
#include <memory>

#include "vis/element_template.h"
#include "vis/tests/vis_test_support.h"

namespace {

using namespace Vis;

// Shared helpers for the template tests: make_head_type() describes a head, all_channels() builds
// its template, and decode() runs bytes through it. Each test then checks the fields of the
// returned state.
class Decoders : public VisShowTest {
protected:
    // The state comes in by value, so the caller's copy stays as it was and can start several
    // decodes. Without one, decoding starts from the default state: white, shutter open, iris 1.
    // No length goes to apply(), so `bytes` must reach the highest channel the template reads.
    static AttributeState decode(const ElementTemplate& t, std::vector<uint8_t> bytes, AttributeState s = {}) {
        t.apply(bytes.data(), s);
        return s;
    }
    // Lists every channel of the head in order, so byte i of a decode() call belongs to channel i.
    static ElementTemplate all_channels(const Personality* p) {
        std::vector<uint32_t> list;
        for (uint32_t i = 0; i < p->channel_count; ++i) list.push_back(i);
        return ElementTemplate(list, p, 0);
    }
};

// A coarse and a fine channel of one attribute merge into a single decoder, with the coarse byte
// first.
TEST_F(Decoders, PanAndTiltIn8And16Bits) {
    Personality* p = make_head_type("Pan16", {{4, channel_coarse}, {4, channel_fine}, {5}});
    ElementTemplate t = all_channels(p);
    EXPECT_EQ(t.decoderCount(), 2u);   // the pan pair and the plain tilt
    // Pan is 128 * 256 + 0 = 32768 out of 65535, just over a half; the divisor 65535 makes the
    // bytes 255, 255 come out as exactly 1.
    AttributeState s = decode(t, {128, 0, 255});
    EXPECT_FLOAT_EQ(s.pan, 32768.0f / 65535.0f);
    EXPECT_FLOAT_EQ(s.tilt, 1.0f);
    EXPECT_FLOAT_EQ(decode(t, {255, 255, 0}).pan, 1.0f);
}

// The iris runs between 0.1 and 1, so it does not close completely. The first channel's range
// falls from 1 at byte 10 to 0.1 at byte 110, while the second's rises over the whole byte.
TEST_F(Decoders, IrisRanges) {
    Personality* p = make_head_type("Iris", {{3}, {3}}, {{0, 10, 110, 0x3000, "Open to Closed"}, {1, 0, 255, 0x4000, "Closed to Open"}});
    // Each template takes one channel of the same head. `opening` reads channel 1, which is why
    // its bytes below carry a leading 0.
    ElementTemplate closing({0}, p, 0), opening({1}, p, 0);
    EXPECT_FLOAT_EQ(decode(closing, {10}).iris, 1.0f);
    EXPECT_FLOAT_EQ(decode(closing, {110}).iris, 0.1f);
    EXPECT_FLOAT_EQ(decode(closing, {200}).iris, 1.0f);   // no range: the resting value stays
    EXPECT_FLOAT_EQ(decode(opening, {0, 0}).iris, 0.1f);
    EXPECT_FLOAT_EQ(decode(opening, {0, 255}).iris, 1.0f);
}

// The pair sits on channels 3 and 4, behind three others, so this also checks that the channel
// numbers are kept. A fine channel without its coarse partner builds no decoder.
TEST_F(Decoders, AnIrisPairWithRangesBuildsOneDecoderOnBothChannels) {
    Personality* p = make_head_type("Iris16", {{0}, {0}, {0}, {3, channel_coarse}, {3, channel_fine}},
                                    {{3, 0, 255, 0x4000, "Closed to Open"}});
    ElementTemplate pair({3, 4}, p, 0), fine_alone({4}, p, 0);
    EXPECT_EQ(pair.decoderCount(), 1u);
    EXPECT_EQ(fine_alone.decoderCount(), 0u);
    // The pair reads 32768, so the iris is 0.1 + 0.9 * 0.500008, about 0.55.
    EXPECT_NEAR(decode(pair, {0, 0, 0, 128, 0}).iris, 0.1f + 0.9f * (32768.0f / 65535.0f), 1e-5);
}

// The range's two ends give the default limits, 0.2 at byte 64 and 20 at byte 95. Byte 10 lies in
// the closed range and shuts the shutter.
TEST_F(Decoders, StrobeFromSlowToFastWithTheDefaultLimits) {
    Personality* p = make_head_type("Strobe", {{2}}, {{0, 0, 31, 0x2000, "Closed"}, {0, 64, 95, 0x3000, "Strobe S>F"}});
    ElementTemplate t = all_channels(p);
    AttributeState slow = decode(t, {64}), fast = decode(t, {95}), closed = decode(t, {10});
    EXPECT_FLOAT_EQ(slow.strobeRate, 0.2f);
    EXPECT_FLOAT_EQ(fast.strobeRate, 20.0f);
    EXPECT_EQ(fast.shutterOpen, 1u);
    EXPECT_EQ(closed.shutterOpen, 0u);
    // A shutter channel without any ranges has nothing to decode and adds no decoder, unlike the
    // bare wheel in the colour wheel test below.
    Personality* plain = make_head_type("Shutter", {{2}});
    EXPECT_EQ(all_channels(plain).decoderCount(), 0u);
}

// A channel map writes the byte of the matching entry, or its default, at its own state position
// and nowhere else; its copy does the same.
TEST_F(Decoders, AChannelMapWritesItsByteAtItsStatePosition) {
    const ChannelMapFunction map(1, &AttributeState::word12, 3, {{10, 20, 7}, {15, 30, 9}});
    const std::unique_ptr<ChannelFunction> copy = map.clone();
    struct Case {
        uint8_t value;
        uint32_t written;
    };
    // Byte 15 lies in both entries, 10..20 and 15..30, and the first one wins with 7. Byte 25
    // matches only the second and gives 9; 9 and 31 fall just outside and give the default 3.
    for (const Case c : {Case{15, 7}, Case{25, 9}, Case{9, 3}, Case{31, 3}}) {
        const ChannelFunction* both[] = {&map, copy.get()};
        for (const ChannelFunction* f : both) {
            // The map reads channel 1. Reading channel 0 by mistake would find 0 and write 3,
            // failing the first two cases.
            const uint8_t head[2] = {0, c.value};
            AttributeState s;
            f->apply(head, s);
            EXPECT_EQ(s.word12, c.written) << int(c.value);
            EXPECT_EQ(s.shutterOpen, 1u) << "another field is left: " << int(c.value);
        }
    }
}

TEST_F(Decoders, ColourMixing) {
    // Without a mixing flag these three channels subtract: full cyan, magenta and yellow leave no
    // red, and magenta with yellow leaves pure red.
    Personality* cmy = make_head_type("CMY", {{16}, {17}, {18}});
    EXPECT_EQ(decode(all_channels(cmy), {255, 255, 255}).red, 0.0f);
    AttributeState c = decode(all_channels(cmy), {0, 255, 255});
    EXPECT_EQ(QVector3D(c.red, c.green, c.blue), QVector3D(1, 0, 0));
    // The channels are the same three as before; only the flag makes them add, so byte 255 now
    // means full red.
    Personality* rgb = make_head_type("RGB", {{16}, {17}, {18}}, {}, person_rgb_mixing);
    AttributeState r = decode(all_channels(rgb), {255, 0, 128});
    EXPECT_FLOAT_EQ(r.red, 1.0f);
    EXPECT_FLOAT_EQ(r.green, 0.0f);
    EXPECT_FLOAT_EQ(r.blue, 128.0f / 255.0f);
    // White alone at full gives 0.25 in each colour, its share as one of four sources. A full
    // colour therefore needs more than one channel up.
    Personality* rgbw = make_head_type("RGBW", {{16}, {17}, {18}, {19, 0, "White"}}, {}, person_rgb_mixing | person_white_mix);
    AttributeState w = decode(all_channels(rgbw), {0, 0, 0, 255});
    EXPECT_EQ(QVector3D(w.red, w.green, w.blue), QVector3D(0.25f, 0.25f, 0.25f));
    Personality* hsv = make_head_type("HSV", {{16}, {17}, {18}}, {}, person_hsi_mixing);
    AttributeState green = decode(all_channels(hsv), {85, 255, 255});   // a third of the way round
    EXPECT_NEAR(green.red, 0, 1e-2);
    EXPECT_NEAR(green.green, 1, 1e-6);
}

// Only a slot that finds an entry in the built-in colour table tints the beam. The open slot
// refers to none and the last slot's number lies beyond the table, so both leave the default
// white.
TEST_F(Decoders, AColourWheelFiltersByItsBuiltInColours) {
    Personality* p = make_head_type("Wheel", {{6}},
                                    {{0, 0, 9, 0x1000, "Open", 0}, {0, 10, 19, 0x1000, "Red", 0x6000002},
                                     {0, 20, 29, 0x1000, "Past the table", 0x6000048}});
    ElementTemplate t = all_channels(p);
    AttributeState red = decode(t, {15});
    EXPECT_EQ(QVector3D(red.red, red.green, red.blue), QVector3D(1, 0, 0));
    AttributeState open = decode(t, {5}), past = decode(t, {25});   // no entry: the colour stays
    EXPECT_EQ(QVector3D(open.red, open.green, open.blue), QVector3D(1, 1, 1));
    EXPECT_EQ(QVector3D(past.red, past.green, past.blue), QVector3D(1, 1, 1));
    // A wheel channel without ranges still gets its decoder.
    Personality* bare = make_head_type("Bare", {{7}});
    EXPECT_EQ(all_channels(bare).decoderCount(), 1u);
}

// The lens brings gobo 2 with it. A wheel standing open leaves that alone, and a wheel showing a
// gobo replaces it, but a second wheel does not replace the first one's.
TEST_F(Decoders, GobosKeepTheLensForOpenAndTheFirstWheelsGobo) {
    Personality* p = make_head_type("Gobos", {{8}, {9}},
                                    {{0, 0, 9, 0x1000, "Open", 0x3000001}, {0, 10, 19, 0x1000, "Dots", 0x3000002},
                                     {1, 0, 255, 0x1000, "Star", 0x3000003}});
    ElementTemplate t = all_channels(p);
    AttributeState lens;
    lens.gobo = 2;
    EXPECT_EQ(decode(t, {5, 0}, lens).gobo, 0x3000003u);    // wheel 1 open: wheel 2 shows
    EXPECT_EQ(decode(t, {15, 0}, lens).gobo, 0x3000002u);   // both show: the first stays
    // An open entry keeps the lens's gobo, whether it is named "Open" or "open".
    Personality* open_only = make_head_type("Open", {{8}}, {{0, 0, 255, 0x1000, "open", 0x3000001}});
    EXPECT_EQ(decode(all_channels(open_only), {100}, lens).gobo, 2u);
}

TEST_F(Decoders, ARotatingGoboTakesItsSpeedFromTheRotationChannel) {
    Personality* p = make_head_type("Rot", {{8}, {10}},
                                    {{0, 0, 255, 0x2000, "Rotate", 0x3000005}, {1, 0, 127, 0x4000, "CW S>F"},
                                     {1, 128, 255, 0x3000, "CCW S>F"}});
    // Set before the template is built, so the limits hold from the start. The clockwise range
    // then runs from 0.5 at byte 0 to 2.5 at byte 127, and the other direction starts at -0.5: the
    // sign carries the direction.
    p->rot_speed_slow = 0.5f;
    p->rot_speed_fast = 2.5f;
    ElementTemplate t = all_channels(p);
    EXPECT_FLOAT_EQ(decode(t, {0, 0}).goboSpeed, 0.5f);
    EXPECT_FLOAT_EQ(decode(t, {0, 127}).goboSpeed, 2.5f);
    EXPECT_FLOAT_EQ(decode(t, {0, 128}).goboSpeed, -0.5f);
}

// The decoders by themselves, on the edges of their tables and formulas.
TEST(DecoderFunctions, ColourEdges) {
    // The amber rows fit amber counted as (1, 0.5, 0) and divided by the number of sources: (0.25,
    // 0.125, 0) among four, (0.5, 0.25, 0) among two and (0.2, 0.1, 0) among five. In the hsv row
    // the saturation is 0, so hue 40 has no effect and the value alone gives a grey of 128/255.
    struct Case {
        MixerKind kind;
        std::vector<uint8_t> bytes;
        QVector3D factors;
    } cases[] = {
        {MixerKind::hue_sat, {255, 255}, {1, 0, 0}},              // hue 255 is red again
        {MixerKind::hue_sat, {100, 0}, {1, 1, 1}},                // no saturation: unchanged
        {MixerKind::hsv, {40, 0, 128}, QVector3D(1, 1, 1) * (128.0f / 255.0f)},
        {MixerKind::cmy, {0, 0, 0}, {1, 1, 1}},
        {MixerKind::rgba, {0, 0, 0, 255}, {0.25f, 0.125f, 0}},
        {MixerKind::amber_white, {255, 0}, {0.5f, 0.25f, 0}},
        {MixerKind::rgbaw, {0, 0, 0, 255, 0}, {0.2f, 0.1f, 0}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> channels;
        for (uint32_t i = 0; i < c.bytes.size(); ++i) channels.push_back(i);
        // A fresh state is white, so after apply() its colour equals the mixer's factors.
        AttributeState s;
        colour_mixer(c.kind, channels)->apply(c.bytes.data(), s);
        EXPECT_NEAR(s.red, c.factors.x(), 1e-5) << int(c.kind);
        EXPECT_NEAR(s.green, c.factors.y(), 1e-5) << int(c.kind);
        EXPECT_NEAR(s.blue, c.factors.z(), 1e-5) << int(c.kind);
    }
}

TEST(DecoderFunctions, RangesAndGoboEdges) {
    const uint8_t at100[] = {100}, at200[] = {200}, at0[] = {0};
    // With this falling entry the result is 0.1 plus a share of 0.8: the whole share at byte 100,
    // none at byte 200.
    auto falling = ranged_decoder8(0, &AttributeState::iris, 0.1f, 1.0f, 0.8f, {{100, 200, 3}});
    AttributeState s;
    falling->apply(at100, s);
    EXPECT_FLOAT_EQ(s.iris, 0.1f + 0.8f) << "kind 3 is at the top of its span at lo";
    falling->apply(at200, s);
    EXPECT_FLOAT_EQ(s.iris, 0.1f) << "and at the low value at hi";
    // Taken over 0..1, byte 0 is the start of a falling span, so the result is 0.2 + 1 * 1 = 1.2.
    auto zero_high = ranged_decoder8(0, &AttributeState::iris, 0.2f, 1, 1, {{0, 0, 3}});
    zero_high->apply(at0, s);
    EXPECT_FLOAT_EQ(s.iris, 0.2f + 1.0f) << "hi 0 counts as 0..1, never a division by 0";
    // `s` still holds 1.2 from the step before; a matching entry would have changed it, so the
    // same value shows that none matched.
    const uint8_t at1[] = {1};
    zero_high->apply(at1, s);
    EXPECT_FLOAT_EQ(s.iris, 1.2f) << "yet the entry is looked up by its own limits: 1 lies outside 0..0";

    // Byte 10 selects the entry for gobo 7, and 250 lies outside the only rotation range, 0..127.
    const uint8_t head[] = {10, 250};
    // A gobo entry holds its low and high byte, its kind and its gobo; a rotation entry holds the
    // first three. The last two arguments are the slowest speed and the span added to it, so the
    // top speed is 1 + 2 = 3.
    auto rotating = gobo_rotation_decoder(0, 1, no_decoder_channel, {{0, 9, 2, 0}, {10, 19, 2, 7}},
                                          {{0, 127, 2}}, 1.0f, 2.0f);
    AttributeState kept;
    kept.gobo = 31;
    rotating->apply(head, kept);
    EXPECT_EQ(kept.gobo, 31u) << "a gobo above 30 stays";
    EXPECT_FLOAT_EQ(kept.goboSpeed, 1e-8f) << "the rotation still applies: outside every range, no visible turn";
    // Byte 60 lies inside the rotation range, so the unchanged angle shows that an entry of gobo 0
    // stops the rotation as well.
    const uint8_t open[] = {5, 60};
    AttributeState untouched;
    untouched.goboAngle = 33;
    rotating->apply(open, untouched);
    EXPECT_EQ(untouched.gobo, 0u) << "an entry of gobo 0 changes nothing";
    EXPECT_FLOAT_EQ(untouched.goboAngle, 33.0f);
    auto copy = rotating->clone();
    // The original is destroyed before the copy is used, so a copy that borrowed its tables would
    // fail here.
    rotating.reset();
    AttributeState turned;
    // Byte 12 selects gobo 7, and 127 is the top of its range: 1 + 2 * 127/127 = 3.
    const uint8_t spin[] = {12, 127};
    copy->apply(spin, turned);
    EXPECT_EQ(turned.gobo, 7u) << "a clone keeps its own tables";
    EXPECT_FLOAT_EQ(turned.goboSpeed, 3.0f);

    // A rotation entry with hi 0 computes over 0..1: falling from the top of its span at 0.
    auto falling_spin = gobo_rotation_decoder(0, 1, no_decoder_channel, {{0, 255, 2, 4}}, {{0, 0, 3}}, 1.0f, 2.0f);
    AttributeState fast;
    // Byte 20 falls in the gobo entry 0..255 in both decoders that use this array; byte 0 is the
    // rotation.
    const uint8_t still[] = {20, 0};
    falling_spin->apply(still, fast);
    EXPECT_FLOAT_EQ(fast.goboSpeed, 3.0f);
    // A gobo entry of a kind beyond the four known ones selects its gobo and leaves the rotation.
    auto unknown = gobo_rotation_decoder(0, 1, no_decoder_channel, {{0, 255, 7, 4}}, {{0, 255, 2}}, 1.0f, 2.0f);
    // Starts from an angle and a speed the decoder would not produce itself: rotation byte 0 in
    // the rising range would give speed 1, so 0.5 can only be the value set here.
    AttributeState moving;
    moving.goboAngle = 45;
    moving.goboSpeed = 0.5f;
    unknown->apply(still, moving);
    EXPECT_EQ(moving.gobo, 4u);
    EXPECT_FLOAT_EQ(moving.goboAngle, 45.0f);
    EXPECT_FLOAT_EQ(moving.goboSpeed, 0.5f);
}

// The functions by their own classes, as a fixture's element template holds them.
TEST(ChannelFunctions, EachClassScalesOrWritesTheBeamState) {
    // One head serves every function below, and each picks its channels by the numbers given to
    // its constructor. Each check starts from a fresh white state, because the colour functions
    // scale what they find.
    const uint8_t head[] = {255, 0, 128, 64, 0};
    AttributeState white;
    RgbFunction(0, 1, 2).apply(head, white);
    EXPECT_FLOAT_EQ(white.red, 1.0f);
    EXPECT_FLOAT_EQ(white.green, 0.0f);
    EXPECT_FLOAT_EQ(white.blue, 128.0f / 255.0f);
    AttributeState cyan;
    CmyFunction(0, 1, 4).apply(head, cyan);
    EXPECT_FLOAT_EQ(cyan.red, 0.0f) << "cyan 255 takes all the red";
    AttributeState red;
    // Both channel numbers are 0, so the byte 255 is hue and saturation at once: the hue comes
    // round to red again, fully saturated.
    HueSaturationFunction(0, 0).apply(head, red);
    EXPECT_FLOAT_EQ(red.red, 1.0f);
    EXPECT_FLOAT_EQ(red.green, 0.0f);
    EXPECT_FLOAT_EQ(red.blue, 0.0f);
    AttributeState lerped;
    // The pair reads 128 * 256 + 64 = 32832, or 0.50098 of the range. Here the last two arguments
    // are the low and high ends, so the iris is 0.5 + 0.50098 * 0.5, about 0.7505.
    LerpFunction16(2, 3, &AttributeState::iris, 0.5f, 1.0f).apply(head, lerped);
    EXPECT_FLOAT_EQ(lerped.iris, 0.5f + (128 * 256 + 64) / 65535.0f * 0.5f);
    // The 16-bit indexed gobo turns to the pair's share of a full turn; its copy shares nothing.
    GoboRotationFunction16 indexed(0, 2, 3, {{0, 255, 1, 5}}, {}, 0, 0);
    std::unique_ptr<ChannelFunction> copy = indexed.clone();
    // Emptying the original's table leaves the copy's gobo 5 only if the clone holds its own.
    indexed.gobos.clear();
    AttributeState turned;
    copy->apply(head, turned);
    EXPECT_EQ(turned.gobo, 5u);
    // 0.50098 of 360 degrees is about 180.35.
    EXPECT_FLOAT_EQ(turned.goboAngle, (128 * 256 + 64) / 65535.0f * 360.0f);
    // The clone must keep its concrete class, not merely behave alike for these bytes.
    EXPECT_NE(dynamic_cast<GoboRotationFunction16*>(copy.get()), nullptr);
}

}  // namespace
