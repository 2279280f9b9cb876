#include <utility>
#include <vector>

#include "core/programmer/attribute_values.h"
#include "core/programmer/clear_locate.h"
#include "core/show/object_store.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/input/shell_state.h"
#include "core/show/programmer_seam.h"
#include "core/input/key_codes.h"

namespace {

class AttributeValues : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        dimmer = make_type("Dim", {0});
        mover = make_type("Mover", {4, 4}, 0, {0, channel_fine});
        rgb = make_type("RGB", {16, 17, 18, 19}, person_rgb_mixing);
        cmy = make_type("CMY", {16, 17, 18});
    }
    // n one-channel dimmers at 1..n, all selected, intensity at 100.
    void dimmers(uint32_t n) {
        for (uint32_t h = 1; h <= n; ++h) patch(h, h, dimmer);
        for (uint32_t h = 1; h <= n; ++h) select({h});
        set_selected_heads_attribute(0, 100, nullptr, 1);
    }
    static std::vector<int> levels(uint32_t first, uint32_t n, uint32_t stride = 1) {
        std::vector<int> v;
        for (uint32_t i = 0; i < n; ++i) v.push_back(at(first + i * stride).value);
        return v;
    }
    Personality *dimmer = nullptr, *mover = nullptr, *rgb = nullptr, *cmy = nullptr;
};

TEST_F(AttributeValues, FanSpreadsAnEncoderStepOverTheSelection) {
    struct Case {
        uint32_t heads;
        uint16_t centre_mode;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {5, 0, {96, 98, 100, 102, 104}},
        {4, 0, {94, 98, 102, 106}},
        {4, 1, {102, 100, 100, 102}},
        {3, 1, {102, 100, 102}},
        {4, 2, {100, 102, 104, 106}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heads << " heads, centre mode " << c.centre_mode);
        TearDown();
        SetUp();
        dimmers(c.heads);
        programmer_fan.fan_mode_on = true;
        programmer_fan.fan_centre_mode = c.centre_mode;
        adjust_selected_heads_attribute(0, 2, nullptr, false);
        EXPECT_EQ(levels(1, c.heads), c.expected);
    }
}

TEST_F(AttributeValues, FanBlocksAndRepeatsShareOffsets) {
    dimmers(6);
    programmer_fan.fan_mode_on = true;
    programmer_fan.fan_block_size = 1;   // pairs: 3 positions over 6 heads
    adjust_selected_heads_attribute(0, 1, nullptr, false);
    EXPECT_EQ(levels(1, 6), std::vector<int>({99, 99, 100, 100, 101, 101}));
    programmer_fan.fan_block_size = 0;
    programmer_fan.fan_repeat = 1;   // positions 0 1 0 1 ...: offsets -1 and +1
    adjust_selected_heads_attribute(0, 1, nullptr, false);
    EXPECT_EQ(levels(1, 6), std::vector<int>({98, 100, 99, 101, 100, 102}));
}

TEST_F(AttributeValues, SixteenBitFanDividesTheCoarseStep) {
    for (uint32_t h = 0; h < 8; ++h) patch(1 + 2 * h, h + 1, mover);
    for (uint32_t h = 0; h < 8; ++h) select({1 + 2 * h});
    set_selected_heads_attribute(4, 0x8000, nullptr, 2);
    programmer_fan.fan_mode_on = true;
    adjust_selected_heads_attribute(4, 1, nullptr, false);
    // Offsets -7 .. 7 in twos, each 256 / (8 / 2) = 64 fine units.
    for (uint32_t h = 0; h < 8; ++h) {
        const int offset = 2 * static_cast<int>(h) - 7;
        const int v = at(1 + 2 * h).value << 8 | at(2 + 2 * h).value;
        EXPECT_EQ(v, 0x8000 + offset * 64) << "head " << h;
    }
    // Without FAN a coarse step moves each head by one coarse unit; with SHIFT by one fine unit.
    programmer_fan.fan_mode_on = false;
    adjust_selected_heads_attribute(4, -1, nullptr, false);
    EXPECT_EQ(at(1).value << 8 | at(2).value, 0x8000 - 448 - 256);
    set_key_down(key_shift, 1);
    adjust_selected_heads_attribute(4, 3, nullptr, false);
    EXPECT_EQ(at(1).value << 8 | at(2).value, 0x8000 - 448 - 256 + 3);
}

TEST_F(AttributeValues, ValuesSplitIntoCoarseAndFineBytes) {
    patch(1, 1, mover);
    select({1});
    struct Case {
        uint32_t value;
        int form;
        int coarse, fine;
    };
    const Case cases[] = {{0x1234, 2, 0x12, 0x34}, {255, 1, 255, 255}, {300, 1, 255, 0}, {254, 1, 254, 0},
                          {0x1ffff, 2, 255, 0xff}};
    for (const Case& c : cases) {
        set_selected_heads_attribute(4, c.value, nullptr, c.form);
        EXPECT_EQ(at(1).value, c.coarse) << c.value;
        EXPECT_EQ(at(2).value, c.fine) << c.value;
    }
    uint32_t v = 0;
    int bytes = 0;
    EXPECT_EQ(get_selected_attribute_value16(4, &v, &bytes), 1);
    EXPECT_EQ(bytes, 2);
    EXPECT_EQ(v, 0xffffu);
}

TEST_F(AttributeValues, SpreadTimesDividedAmongTheHeads) {
    dimmers(4);
    ProgrammerTimes t;
    t.delay = 40;
    t.spread = 1;
    t.divide = 1;
    set_selected_heads_attribute(0, 255, &t, 1);
    for (uint32_t h = 1; h <= 4; ++h) {
        EXPECT_EQ(at(h).fade_time, 10) << h;
        EXPECT_EQ(at(h).second_fade_time, 10 * (h - 1)) << h;
        EXPECT_TRUE(at(h).selection_flags & prog_own_times);
    }
    // A spread from a start fade to an end fade without divide reaches the end on the last head.
    ProgrammerTimes s;
    s.fade_start = 0;
    s.fade_time = 30;
    s.spread = s.spread_fade = 1;
    set_selected_heads_attribute(0, 10, &s, 1);
    EXPECT_EQ(levels(1, 4), std::vector<int>({10, 10, 10, 10}));
    std::vector<int> fades;
    for (uint32_t h = 1; h <= 4; ++h) fades.push_back(at(h).fade_time);
    EXPECT_EQ(fades, std::vector<int>({0, 10, 20, 30}));
}

TEST_F(AttributeValues, RgbHeadsStoreTheColourAttributesInverted) {
    patch(1, 1, rgb);
    select({1});
    set_selected_heads_attribute(16, 200, nullptr, 1);
    EXPECT_EQ(at(1).value, 55);
    EXPECT_EQ(get_channel_programmer_level(1), 200);
    // The encoder's invert flag keeps the visible direction on RGB heads.
    adjust_selected_heads_attribute(16, 5, nullptr, true);
    EXPECT_EQ(at(1).value, 50);
}

// Intensity set on a colour-mixing head without an intensity channel or virtual dimmer puts the
// head at its locate values first, whatever the locate filters say; a head with a virtual dimmer
// takes the level on its dimmer instead.
TEST_F(AttributeValues, IntensityOnAHeadWithoutIntensityLocatesItFirst) {
    patch(1, 1, cmy);
    for (uint32_t ch : {1u, 2u, 3u}) at(ch).locate_value = 0x100 | 10;
    locate_filters.locate_filter_pos = true;   // would keep colour from being located
    select({1});
    set_selected_heads_attribute(0, 200, nullptr, 1);
    for (uint32_t ch : {1u, 2u, 3u}) {
        EXPECT_TRUE(at(ch).selection_flags & prog_in_programmer) << ch;
        EXPECT_EQ(at(ch).value, 10) << ch;
    }
    EXPECT_TRUE(locate_filters.locate_filter_pos) << "the filters are the operator's again";
    locate_filters = LocateFilters{};
}

TEST_F(AttributeValues, HueShiftTurnsRedIntoGreenOnBothColourModels) {
    patch(1, 1, rgb);
    patch(10, 2, cmy);
    select({1, 10});
    // Red: RGB head red 255 (Cyan value 0), CMY head magenta and yellow full.
    const std::pair<uint32_t, uint8_t> start[] = {{1, 255}, {2, 0}, {3, 0}, {4, 40}, {10, 0}, {11, 255}, {12, 255}};
    for (auto [ch, v] : start) set_channel_programmer_value(ch, v, nullptr);
    adjust_selected_heads_colour_hsv(1.0f / 3.0f, 0, 0);
    EXPECT_EQ(levels(1, 3), std::vector<int>({0, 255, 0}));
    EXPECT_EQ(at(4).value, 0);   // white of the mixing head goes out
    EXPECT_TRUE(at(4).selection_flags & prog_in_programmer);
    EXPECT_EQ(levels(10, 3), std::vector<int>({255, 0, 255}));
}

TEST_F(AttributeValues, RotationStepsIntoTheOppositeRangeMirrored) {
    Personality* gobo = make_type("Gobo", {10});
    gobo->ranges = new_attribute_ranges(4);
    gobo->range_count = 4;
    const uint8_t bounds[4][2] = {{0, 63}, {64, 127}, {128, 191}, {192, 255}};
    const uint8_t types[4] = {0x20, 0x30, 0x40, 0x50};   // type codes 0x2000 .. 0x5000
    for (int i = 0; i < 4; ++i) {
        gobo->ranges[i].low = bounds[i][0];
        gobo->ranges[i].high = bounds[i][1];
        gobo->ranges[i].range_flags = types[i];
    }
    gobo->channels[0].first_range = 0;
    gobo->channels[0].range_count = 4;
    patch(1, 1, gobo);
    select({1});
    set_selected_heads_attribute(10, 16, nullptr, 1);
    step_selected_heads_rotation_range(10);   // 0x2000 -> 0x3000, mirrored
    EXPECT_EQ(at(1).value, 64 + (255 - 16 * 256 / 63) * 63 / 256);
    step_selected_heads_rotation_range(10);   // 0x3000 -> 0x2000, mirrored back to where it started
    EXPECT_EQ(at(1).value, 16);
    step_selected_heads_rotation_range(4);    // not a rotation attribute
    EXPECT_EQ(at(1).value, 16);
}

}  // namespace

namespace {

// A remote's channel level lands only on a patched intensity channel that is not excluded.
TEST_F(AttributeValues, ARemoteIntensityLevelTakesOnlyPatchedUnexcludedIntensityChannels) {
    patch(1, 1, dimmer);
    patch(10, 2, mover);
    patch(20, 3, dimmer);
    at(20).selection_flags |= SEL_EXCLUDED;
    struct Case {
        uint32_t channel;
        int result;
    };
    for (const Case& c : {Case{1, 1}, Case{10, 0}, Case{20, 0}, Case{30, 0}, Case{0, 0}, Case{100000, 0}}) {
        EXPECT_EQ(set_remote_channel_intensity(c.channel, 204), c.result) << c.channel;
        if (c.result) {
            EXPECT_EQ(at(c.channel).value, 204);
        }
    }
    EXPECT_EQ(at(10).value, 0);
    EXPECT_EQ(at(20).value, 0);
}

}  // namespace
