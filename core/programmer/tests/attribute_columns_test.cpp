/*
 * Checks how a column number of the attribute display is turned into an attribute, a channel and a
 * short name. Columns below 64 follow the display order or the plain attribute number, depending
 * on the sizing option, while those from 64 on stand for the elements of a multi-cell head. The
 * fixture patches a spot, a plain dimmer, an LED with a linked virtual dimmer and a three-cell
 * bar; several tests change element numbers or links to move the columns.
 */
#include <cstdio>
#include <cstring>

#include "core/input/setup_options.h"
#include "core/programmer/attribute_columns.h"
#include "core/programmer/tests/programmer_fixture.h"

namespace {

// There must be no more names than the personality has channels, as the index is not checked.
// snprintf cuts a long name to the size of the field.
void name_channels(Personality* p, std::initializer_list<const char*> names) {
    int k = 0;
    for (const char* n : names) std::snprintf(p->channels[k++].name, sizeof p->channels[0].name, "%s", n);
}

class AttributeColumns : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        // Option value 0 is the setting under which columns follow the display order, which the
        // tests below rely on.
        set_setup_value(opt_column_sizing, 0);
        Personality* spot = make_type("Spot", {0, 2, 4, 5, 16});
        name_channels(spot, {"Dimmer", "Shutter", "Pan", "Tilt", "Cyan"});
        patch(1, 1, spot);
        patch(10, 2, make_type("Dimmer", {0}));
        Personality* led = make_type("Led", {16, 17, 18});
        patch(20, 3, led);
        Personality* vdim = make_type("VDim", {0});
        name_channels(vdim, {"Dimmer"});
        patch(30, 4, vdim);
        // A bar of three cells: its intensity, then red and magenta per cell.
        Personality* bar = make_type("Bar", {0, 16, 17, 16, 17, 16, 17}, person_repeat);
        name_channels(bar, {"Dimmer", "Red", "Magenta", "Red", "Magenta", "Red", "Magenta"});
        patch(40, 5, bar);
        const uint16_t elements[] = {0, 1, 1, 2, 2, 3, 3};
        for (uint32_t i = 0; i < 7; ++i) at(40 + i).element = elements[i];
        at(20).vdim_link = 30;   // the patch rebuild recomputes links: set after the last patch
    }
    void TearDown() override {
        set_setup_value(opt_column_sizing, 0);
        ProgrammerTest::TearDown();
    }
};

TEST_F(AttributeColumns, ColumnsFollowTheDisplayOrderOnlyWhenAutoSized) {
    struct Case {
        uint16_t sizing;
        uint32_t column, attribute;
    } cases[] = {{0, 2, 4}, {0, 12, 16}, {1, 2, 2}, {2, 12, 12}, {0, 70, 70}};
    for (const Case& c : cases) {
        set_setup_value(opt_column_sizing, c.sizing);
        EXPECT_EQ(map_attribute_column(c.column), c.attribute) << c.sizing << " " << c.column;
    }
    set_setup_value(opt_column_sizing, 0);
    // The column is both input and output: display column 2 goes in and attribute 4, pan, comes
    // back.
    uint32_t column = 2;
    EXPECT_EQ(find_attribute_channel(&at(1), &column), &at(3));   // Pan
    EXPECT_EQ(column, 4u);
}

TEST_F(AttributeColumns, TheNthAttributeOfAHeadCountsOnlyWhatItHas) {
    uint32_t a = 99;
    EXPECT_EQ(nth_head_attribute(&at(10), 0, &a), 1);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(nth_head_attribute(&at(10), 1, &a), 0);
    EXPECT_EQ(nth_head_attribute(&at(1), 2, &a), 1);
    EXPECT_EQ(a, 5u);   // intensity, pan, tilt: shutter comes after the colours
    EXPECT_EQ(nth_head_attribute(&at(1), 4, &a), 1);
    EXPECT_EQ(a, 2u);
    // Without a head nothing is skipped, so position 3 gives tilt, just as display column 3 does.
    EXPECT_EQ(nth_head_attribute(nullptr, 3, &a), 1);
    EXPECT_EQ(a, 5u);
}

TEST_F(AttributeColumns, TheIntensityColumnOfAHeadWithoutDimmerIsItsVirtualDimmer) {
    uint32_t column = 0;
    // The link is stored on channel 20, yet asking from channel 21 finds it too, so any channel of
    // the head will do.
    EXPECT_EQ(find_attribute_channel(&at(21), &column), &at(30));
    column = 0;
    EXPECT_EQ(find_attribute_channel(&at(1), &column), &at(1));
    column = 3;   // tilt: the spot has it, the led not
    EXPECT_EQ(find_attribute_channel(&at(20), &column), nullptr);
}

TEST_F(AttributeColumns, ElementColumnsNameTheirChannelAndElement) {
    // Channels 43 to 46 hold the red and magenta of cells 2 and 3, which gives columns 64 to 67.
    // Their names are up to four letters of the channel name plus the element number.
    EXPECT_EQ(count_head_element_columns(&at(40)), 4u);   // cells 2 and 3; cell 1 is the head's own
    const char* names[] = {"Red2", "Mage2", "Red3", "Mage3"};
    const uint32_t attributes[] = {16, 17, 16, 17};
    for (uint32_t k = 0; k < 4; ++k) {
        char text[16];
        EXPECT_EQ(format_attribute_short_name(text, sizeof text, &at(40), 64 + k), 1);
        EXPECT_STREQ(text, names[k]);
        uint32_t column = 64 + k;
        EXPECT_EQ(find_attribute_channel(&at(40), &column), &at(43 + k));
        EXPECT_EQ(column, attributes[k]);
    }
    char text[16];
    // Column 68 is one past the last element column.
    EXPECT_EQ(format_attribute_short_name(text, sizeof text, &at(40), 68), 0);
    EXPECT_EQ(format_attribute_short_name(text, sizeof text, &at(1), 0), 1);
    EXPECT_STREQ(text, "Dimm");
    EXPECT_EQ(format_attribute_short_name(text, sizeof text, &at(10), 0), 0);   // unnamed channel
}

TEST_F(AttributeColumns, CellOneGetsAColumnOnlyWhenTheHeadsOwnChannelIsNoElement) {
    // Channels 41 and 42 now belong to the head as a whole, so cell 1, moved to 43 and 44, needs
    // columns of its own. The count stays 4, now for cells 1 and 3.
    at(41).element = 0;   // the head's own red and magenta are no cell now
    at(42).element = 0;
    at(43).element = at(44).element = 1;
    EXPECT_EQ(count_head_element_columns(&at(40)), 4u);
    uint32_t column = 64;
    EXPECT_EQ(find_attribute_channel(&at(40), &column), &at(43));
    // A single head has no element columns.
    EXPECT_EQ(count_head_element_columns(&at(1)), 0u);
}

TEST_F(AttributeColumns, AnElementsVirtualDimmerComesFirst) {
    // Channel 30 acts as the dimmer of cell 2. It takes column 64 and reports attribute 0, which
    // pushes the cell's red on channel 43 to column 65 and raises the count from 4 to 5.
    at(30).element = 2;
    at(43).vdim_link = 30;
    uint32_t column = 64;
    EXPECT_EQ(find_attribute_channel(&at(40), &column), &at(30));
    EXPECT_EQ(column, 0u);
    char text[16];
    EXPECT_EQ(format_attribute_short_name(text, sizeof text, &at(40), 64), 1);
    EXPECT_STREQ(text, "Dim2");
    column = 65;
    EXPECT_EQ(find_attribute_channel(&at(40), &column), &at(43));
    EXPECT_EQ(count_head_element_columns(&at(40)), 5u);
}

}  // namespace
