/*
 * Tests the path from text typed on the command line to a value in the programmer, and the way
 * back from a stored value to displayed text. The type helper puts the text on the command line
 * and stores it into one head channel, after which the tests read the channel, the messages and
 * the leftover text. How a number is read and shown depends on the attribute, the personality of
 * the patched head and the opt_attribute_display setting. Shift and pan_tilt_fine add precision to
 * the display.
 */
#include "core/programmer/typed_attribute_entry.h"

#include <string>

#include "core/show/object_store.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/programmer_services.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/input/shell_state.h"
#include "core/show/display_times.h"
#include "core/show/selection.h"
#include "core/input/key_codes.h"

namespace {

class TypedAttributeEntry : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        reset_setup_values();
        build_dmx_percent_table();
        // A global that the display test switches on, so it is put back to a known state here.
        pan_tilt_fine = false;
        dimmer = make_type("Dim", {0});
        // Two channels of attribute 4, the second one fine, make a 16-bit pan; small_mover below
        // has the same 540 degree range in a single byte.
        mover = make_type("Mover", {4, 4}, 0, {0, channel_fine});
        mover->pan_range = 540;
        small_mover = make_type("Pan8", {4});
        small_mover->pan_range = 540;
        rgb = make_type("RGB", {16, 17, 18}, person_rgb_mixing);
    }
    void TearDown() override {
        // The display option is global too and the tests leave it at their last case, so it goes
        // back to 0.
        set_setup_value(opt_attribute_display, 0);
        ProgrammerTest::TearDown();
    }
    // Types text on the command line and stores it into the attribute of head channel ch.
    static int type(const char* text, uint32_t attribute, uint32_t ch) {
        set_command_line_text(text);
        return store_typed_attribute_value(attribute, ch);
    }
    static std::string last_message() {
        const auto list = recent_command_line_messages();
        return list.empty() ? std::string() : list.back().text;
    }
    // Works on the selected heads, so a test has to select the head before calling it.
    static uint32_t value16(uint32_t attribute) {
        uint32_t v = 0;
        int bytes = 0;
        get_selected_attribute_value16(attribute, &v, &bytes);
        return v;
    }
    static std::string shown(uint32_t value, int width, uint32_t attribute, uint32_t ch) {
        // The filler text makes a formatter that writes nothing fail the comparison instead of
        // leaving garbage to compare.
        char text[32] = "unchanged";
        EXPECT_EQ(format_attribute_value(text, sizeof text, value, width, attribute, ch), 1);
        return text;
    }
    Personality *dimmer = nullptr, *mover = nullptr, *small_mover = nullptr, *rgb = nullptr;
};

TEST_F(TypedAttributeEntry, TypedIntensityIsAPercentage) {
    patch(1, 1, dimmer);
    patch(2, 2, dimmer);
    // The inverted head stores the mirrored level: 50% is 127 on channel 1 and 255 - 127 = 128 on
    // channel 2.
    at(2).patch_flags |= patch_inverted;
    struct Case {
        uint32_t ch;
        const char* typed;
        int result;
        int level;   // the head's level afterwards (it starts at 10)
    };
    const Case cases[] = {
        {1, "50", 1, 127}, {2, "50", 1, 128}, {1, "100", 1, 255}, {1, "0", 1, 0},
        {1, "101", 0, 10}, {1, "-5", 0, 10}, {1, "-100", 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.ch << " typed " << c.typed);
        // Each case starts with only its own head selected, at level 10 and with no messages, so a
        // refused entry shows as an unchanged level and an empty message list.
        deselect_all_heads();
        select({c.ch});
        set_selected_heads_attribute(0, 10, nullptr, 1);
        clear_recent_command_line_messages();
        EXPECT_EQ(type(c.typed, 0, c.ch), c.result);
        EXPECT_EQ(at(c.ch).value, c.level);
        if (c.result) {
            EXPECT_EQ(last_message(), "Stored value to attribute");
        } else {
            EXPECT_TRUE(recent_command_line_messages().empty());
            EXPECT_STREQ(command_line_text, c.typed);   // kept for the operator to correct
        }
    }
}

TEST_F(TypedAttributeEntry, TypedPanIsDegreesFromTheCentre) {
    patch(1, 1, mover);
    patch(3, 2, small_mover);
    select({1});
    set_selected_heads_attribute(4, 0x8000, nullptr, 2);   // in the programmer: 16-bit
    EXPECT_EQ(type("90", 4, 1), 1);
    // 90 degrees is a sixth of the 540 degree range: 32768 + 65535 / 6 gives 43690. The ends lie
    // at 270 degrees either side, so 300 is held at the limit.
    EXPECT_EQ(value16(4), 43690u);
    EXPECT_EQ(type("-300", 4, 1), 1);   // beyond the left end: the bottom, not a wrapped value
    EXPECT_EQ(value16(4), 0u);
    EXPECT_EQ(type("300", 4, 1), 1);
    EXPECT_EQ(value16(4), 65535u);

    deselect_all_heads();
    select({3});
    EXPECT_EQ(type("90", 4, 3), 1);
    // The same angle in one byte: 128 + 255 / 6 gives 170.
    EXPECT_EQ(at(3).value, 170);
}

TEST_F(TypedAttributeEntry, TypedValuesOutsideTheAttributeAreRefused) {
    patch(1, 1, small_mover);
    select({1});
    set_selected_heads_attribute(4, 33, nullptr, 1);
    struct Case {
        uint32_t option;
        const char* typed;
        int result;
        int value;
    };
    // Options 2 and 4 take raw values and refuse what does not fit the byte. Option 1 takes a
    // percentage and holds it at 0 or 100 instead, still returning 1.
    const Case cases[] = {
        {2, "300", 0, 33}, {2, "-1", 0, 33}, {2, "200", 1, 200},
        {4, "256", 0, 33}, {4, "-1", 0, 33}, {4, "7", 1, 7},
        {1, "50", 1, 127}, {1, "150", 1, 255}, {1, "-20", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << " typed " << c.typed);
        // Puts 33 back so that a refused entry cannot pass on the value left by the case before.
        set_selected_heads_attribute(4, 33, nullptr, 1);
        set_setup_value(opt_attribute_display, c.option);
        EXPECT_EQ(type(c.typed, 4, 1), c.result);
        EXPECT_EQ(at(1).value, c.value);
    }
}

TEST_F(TypedAttributeEntry, TypedColourMixIsTurnedRoundOnceOnRgbHeads) {
    patch(1, 1, rgb);
    select({1});
    EXPECT_EQ(type("100", 16, 1), 1);   // full cyan: red off
    // Typed values are cyan, but the head mixes red, so 100% is stored as 0; reading the
    // programmer level turns it back to 255. Inverting a second time on the way in would leave 255
    // in the channel.
    EXPECT_EQ(at(1).value, 0);
    EXPECT_EQ(get_channel_programmer_level(1), 255);
    EXPECT_EQ(type("-10", 17, 1), 0);
}

TEST_F(TypedAttributeEntry, MinusAloneReversesOnlyRotations) {
    Personality* gobo = make_type("Gobo", {10, 4});
    gobo->ranges = new_attribute_ranges(2);
    gobo->range_count = 2;
    gobo->ranges[0] = AttributeRange{};
    gobo->ranges[1] = AttributeRange{};
    // Two ranges split the gobo channel into halves whose flags differ. The value 16 lies in the
    // lower one, and reversing must carry it into the upper one, from 128 on.
    gobo->ranges[0].low = 0, gobo->ranges[0].high = 127, gobo->ranges[0].range_flags = 0x20;
    gobo->ranges[1].low = 128, gobo->ranges[1].high = 255, gobo->ranges[1].range_flags = 0x30;
    gobo->channels[0].first_range = 0;
    gobo->channels[0].range_count = 2;
    patch(1, 1, gobo);
    select({1});
    set_selected_heads_attribute(10, 16, nullptr, 1);
    set_selected_heads_attribute(4, 40, nullptr, 1);
    EXPECT_EQ(type("-", 10, 1), 1);
    EXPECT_EQ(last_message(), "Reversed attribute");
    EXPECT_GE(at(1).value, 128);
    // Attribute 4 is given no ranges here, so a lone minus is accepted with the ordinary message
    // but leaves the value at 40.
    EXPECT_EQ(type("-", 4, 2), 1);
    EXPECT_EQ(last_message(), "Stored value to attribute");
    EXPECT_EQ(at(2).value, 40);
}

TEST_F(TypedAttributeEntry, ValuesShowInTheChosenUnits) {
    patch(1, 1, dimmer);
    patch(2, 2, small_mover);
    patch(3, 3, rgb);
    EXPECT_EQ(shown(127, 1, 0, 1), "50%");
    EXPECT_EQ(shown(255, 1, 0, 1), "100%");
    EXPECT_EQ(shown(0x8000, 2, 0, 1), "50%");   // coarse byte 128
    // Degrees count from the centre byte 128: (255 - 128) * 540 / 255 = 268.94, rounded to 269
    // unless Shift or pan_tilt_fine asks for decimals.
    EXPECT_EQ(shown(255, 1, 4, 2), "269");
    EXPECT_EQ(shown(128, 1, 4, 2), " 0");
    // 128 / 255 is 50.2%; the value is shown as passed in, since turning it round for the RGB head
    // would give 49.8%.
    EXPECT_EQ(shown(0x80, 1, 16, 3), "50.2%");
    EXPECT_EQ(shown(0x1234, 2, 7, 0), "018");       // unpatched: raw coarse byte
    set_key_down(key_shift, 1);
    // With Shift held, a 16-bit intensity shows its coarse and fine bytes, and attribute 7 the
    // whole number, 0x1234 = 4660.
    EXPECT_EQ(shown(0x8000, 2, 0, 1), "128-000");
    EXPECT_EQ(shown(255, 1, 4, 2), "268.94");
    EXPECT_EQ(shown(0x1234, 2, 7, 0), "4660");
    set_key_down(key_shift, 0);
    pan_tilt_fine = true;
    EXPECT_EQ(shown(255, 1, 4, 2), "268.94");
    // pan_tilt_fine affects the pan only; attribute 7 keeps its coarse byte, 0x12 = 18.
    EXPECT_EQ(shown(0x1234, 2, 7, 0), "018");
    pan_tilt_fine = false;

    struct Case {
        uint32_t option;
        uint32_t value;
        int width;
        uint32_t attribute;
        const char* text;
    };
    // Option 3 shows the pan as a percentage but leaves attribute 7 raw. Option 4 splits 16-bit
    // values into bytes: 0x12 and 0x34 become 018-052.
    const Case cases[] = {
        {1, 255, 1, 7, "100.0%"}, {1, 0x8000, 2, 7, "50.0%"}, {2, 0x1234, 2, 7, "4660"}, {2, 7, 1, 7, "007"},
        {3, 255, 1, 4, "100.0%"}, {3, 7, 1, 7, "007"}, {4, 0x1234, 2, 7, "018-052"}, {4, 7, 1, 7, "007"},
    };
    for (const Case& c : cases) {
        set_setup_value(opt_attribute_display, c.option);
        EXPECT_EQ(shown(c.value, c.width, c.attribute, 2), c.text) << "option " << c.option;
    }

    // Option 4 is still set from the last case, so the full text would be 018-052; four bytes hold
    // three characters and the terminator, and the call still returns 1.
    char small[4];
    EXPECT_EQ(format_attribute_value(small, sizeof small, 0x1234, 2, 7, 2), 1);
    EXPECT_STREQ(small, "018");
    EXPECT_EQ(format_attribute_value(nullptr, 8, 1, 1, 7, 2), 0);
}

}  // namespace
